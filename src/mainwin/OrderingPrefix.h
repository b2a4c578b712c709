#pragma once

#include <QString>

namespace qfm {

/// True when a folder or book name starts with an ordering prefix: a
/// character from "A" to "z" (codes 65 to 122, so "[" and "_" count too), a
/// digit and a blank, as in "A1 Getting started". Authors use it to sort
/// folders; it is not part of the title.
bool hasOrderingPrefix(const QString &name);

/// The name without its ordering prefix (the first three characters);
/// unchanged when it has none.
QString withoutOrderingPrefix(const QString &name);

} // namespace qfm
