#pragma once

#include "book/ShelfOptionValue.h"
#include "platform/base/Status.h"

#include <QString>

#include <cstdint>

namespace qfm {

/// Where the book model and publishing read a bookshelf's options file
/// (`options.xml` of the shelf folder, its name matched ignoring case). The
/// file belongs to the publishing layer, which implements this; readers only
/// ask for single values.
class IShelfOptions {
public:
    virtual ~IShelfOptions() = default;

    /// The option `key` of the shelf folder `folder`: a child of the file's
    /// `options` root, read as `ShelfOptionValue::fromFileText` does. False
    /// for a web address, a missing folder, file or key, and a file that does
    /// not parse or whose root is not `options`.
    virtual ShelfOptionValue value(const QString &folder, const QString &key) const = 0;

    /// The text of the first element named `name` anywhere in the folder's
    /// options file, whatever its root; empty when there is none. The shelf's
    /// facts for its PDF and the addresses its pages link are read this way.
    virtual QString elementText(const QString &folder, const QString &name) const = 0;

    /// `value` as the book model reads it: False as an empty text, anything
    /// else ("True" or the text) as it stands.
    QString GetShelfOption(const QString &folder, const QString &key) const;

    /// An option's value as a 16-bit integer: empty or "False" gives 0,
    /// "True" gives -1, a number is rounded to the nearest integer (halves
    /// to even). Fails on any other text and on a number out of range.
    static Status toInteger(const QString &value, std::int16_t &result);
};

} // namespace qfm
