#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

namespace qfm {

/// The picture of a tree node kind ("home", "books", "webbooks",
/// "bookshelf2", "cfolder", "ofolder", "book1", "lab"); a null icon for
/// any other name.
QIcon treeIcon(const QString &image);

/// Every image name that has a picture.
const QStringList &treeImageNames();

} // namespace qfm
