#pragma once

#include "book/IShelfOptions.h"

namespace qfm {

/// The book model's view of a shelf's options file: `GetShelfOption` with
/// False as an empty text. Hand one to every `clsLab` that works on a shelf.
class ShelfOptionsReader : public IShelfOptions {
  public:
    QString GetShelfOption(const QString &folder, const QString &key) const override;
};

} // namespace qfm
