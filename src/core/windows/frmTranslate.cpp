/*
 * Shows each text element of a book's qframe.xml as one row of a single-column grid, in document
 * order, with GridTyping attached to the grid. A file that fails to load is reported through the
 * app's reporter and leaves the grid with no rows, though the dialog is still built.
 */
#include "core/windows/frmTranslate.h"

#include "core/windows/FormTranslator.h"
#include "core/windows/GridTyping.h"
#include "platform/fs/FileSys.h"
#include "platform/xml/XmlDocument.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

namespace qfm {

frmTranslate::frmTranslate(AppState &app, const QString &bookFolder, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmTranslate"));
    setWindowTitle(QStringLiteral("trans"));
    fg2 = new QTableWidget(0, 1, this);
    fg2->setObjectName(QStringLiteral("fg2"));
    fg2->horizontalHeader()->setStretchLastSection(true);
    fg2->horizontalHeader()->hide();
    fg2->setWordWrap(true);
    // No pointer to the GridTyping is kept; it is given the grid when it is created.
    new GridTyping(fg2);
    Command1 = new QPushButton(QStringLiteral("cancel"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    btnOK = new QPushButton(QStringLiteral("ok"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(Command1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(fg2, 1);
    layout->addLayout(buttons);
    resize(640, 480);
    // Translated before the grid is filled, so the book's texts are never looked up as ids.
    TranslateForm(this, app.LangTexts);

    XmlDocument book;
    const Status loaded = book.load(FileSys::resolveName(bookFolder, QStringLiteral("qframe.xml")));
    if (!loaded) {
        app.reporter->show(QStringLiteral("Error in translate: ") + loaded.message(),
                           MessageReporter::Kind::Error);
        // Returning here leaves the grid with zero rows.
        return;
    }
    // "//text" selects every text element at any depth, in document order.
    const QList<XmlElement> texts = book.selectElements(QStringLiteral("//text"));
    fg2->setRowCount(int(texts.size()));
    for (int i = 0; i < texts.size(); ++i)
        fg2->setItem(i, 0, new QTableWidgetItem(texts[i].text()));
    // Row heights grow to fit the wrapped texts.
    fg2->resizeRowsToContents();
}

} // namespace qfm
