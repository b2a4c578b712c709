#include "mainwin/TreeIcons.h"

#include <QHash>

// The pictures live in a resource file compiled into this static library;
// the linker keeps its registration only when something calls it.
static void registerTreePictures()
{
    Q_INIT_RESOURCE(icons);
}

namespace qfm {

const QStringList &treeImageNames()
{
    static const QStringList names{
        QStringLiteral("home"),       QStringLiteral("books"),   QStringLiteral("webbooks"),
        QStringLiteral("bookshelf2"), QStringLiteral("cfolder"), QStringLiteral("ofolder"),
        QStringLiteral("book1"),      QStringLiteral("lab"),
    };
    return names;
}

QIcon treeIcon(const QString &image)
{
    static const QHash<QString, QIcon> icons = [] {
        registerTreePictures();
        QHash<QString, QIcon> loaded;
        for (const QString &name : treeImageNames())
            loaded.insert(name, QIcon(QStringLiteral(":/icons/%1.svg").arg(name)));
        return loaded;
    }();
    return icons.value(image);
}

} // namespace qfm
