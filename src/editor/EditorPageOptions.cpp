/*
 * Gathers the HTML editor's page options for a shelf: the style list from qfstyles.xml and the
 * content CSS from qframe1.css. Each file is taken from the shelf folder when it is there,
 * otherwise from the program's shelf-files folder. readEditorStyles turns each `style` child of
 * the XML root into a JSON entry with a title and an inline or block element. When a file is found
 * in neither place, its part of the options stays empty.
 */
#include "editor/EditorPageOptions.h"

#include "core/AppState.h"
#include "platform/fs/FileSys.h"
#include "platform/text/CharsetConverter.h"
#include "platform/xml/XmlDocument.h"

#include <QFileInfo>
#include <QJsonObject>

namespace qfm {

namespace {

// The shelf's own file when it has one, else the default template's.
QString shelfOrDefault(const AppState &app, const QString &shelfFolder, const QString &name)
{
    // An empty shelf folder goes straight to the program's default.
    if (!shelfFolder.isEmpty()) {
        const QString own = FileSys::resolveName(shelfFolder, name);
        if (QFileInfo(own).isFile())
            return own;
    }
    const QString fallback =
        FileSys::resolveName(FileSys::join(app.ProgramFolder, app.ShelfFilesFolderName.isEmpty()
                                                                   ? QStringLiteral("bookshelf_files")
                                                                   : app.ShelfFilesFolderName),
                             name);
    // Empty when neither file exists; both callers treat an empty name as no file.
    return QFileInfo(fallback).isFile() ? fallback : QString();
}

} // namespace

QJsonArray readEditorStyles(const QString &file)
{
    QJsonArray styles;
    XmlDocument doc;
    if (file.isEmpty() || !doc.load(file) || !doc.hasRoot())
        return styles;
    for (const XmlElement &style : doc.root().childElements(QStringLiteral("style"))) {
        const QString name = style.attribute(QStringLiteral("name")).trimmed();
        const QString element = style.attribute(QStringLiteral("element")).trimmed();
        // Entries without a name or element are skipped.
        if (name.isEmpty() || element.isEmpty())
            continue;
        QJsonObject entry;
        entry.insert(QStringLiteral("title"), name);
        // Only the exact type `inline` makes an inline style; any other or missing type gives a
        // block style, so `<style name="Note" element="p"/>` becomes {title: Note, block: p}.
        const bool inlineStyle = style.attribute(QStringLiteral("type")) == QLatin1String("inline");
        entry.insert(inlineStyle ? QStringLiteral("inline") : QStringLiteral("block"), element);
        const QString classes = style.attribute(QStringLiteral("class")).trimmed();
        if (!classes.isEmpty())
            entry.insert(QStringLiteral("classes"), classes);
        styles.append(entry);
    }
    return styles;
}

IHtmlEditor::PageOptions editorPageOptions(const AppState &app, const QString &shelfFolder)
{
    IHtmlEditor::PageOptions options;
    options.styles = readEditorStyles(shelfOrDefault(app, shelfFolder, QStringLiteral("qfstyles.xml")));
    const QString css = shelfOrDefault(app, shelfFolder, QStringLiteral("qframe1.css"));
    if (!css.isEmpty())
        CharsetConverter::readTextFile(css, options.contentStyle);
    return options;
}

} // namespace qfm
