#pragma once

#include "platform/base/Status.h"

#include <QString>

#include <cstdint>

namespace qfm {

/// Where the book model reads a bookshelf's options. The shelf's options
/// file belongs to the publishing layer, which implements this; the book
/// model only asks for single values.
class IShelfOptions {
public:
    virtual ~IShelfOptions() = default;

    /// The option `key` of the shelf folder `folder` (given with its final
    /// "/") as its options file
    /// holds it: "True", or any other text unchanged. An empty text stands
    /// for False: a missing folder, file or key, the text "False" or an
    /// empty element.
    virtual QString GetShelfOption(const QString &folder, const QString &key) const = 0;

    /// An option's value as a 16-bit integer: empty or "False" gives 0,
    /// "True" gives -1, a number is rounded to the nearest integer (halves
    /// to even). Fails on any other text and on a number out of range.
    static Status toInteger(const QString &value, std::int16_t &result);
};

} // namespace qfm
