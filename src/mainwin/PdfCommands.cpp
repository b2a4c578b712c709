#include "mainwin/PdfCommands.h"

#include "book/clsLab.h"
#include "core/AppState.h"
#include "mainwin/MainMenus.h"
#include "mainwin/OutputCommands.h"
#include "mainwin/ShelfTree.h"
#include "platform/base/CommandWait.h"
#include "publish/BookPdf.h"
#include "publish/BookRunner.h"
#include "publish/ShelfOptions.h"
#include "publish/ShelfPdf.h"

namespace qfm {

PdfCommands::PdfCommands(AppState &app, ShelfTree &tree, ProgressSource progress)
    : m_app(app), m_tree(tree), m_progress(std::move(progress))
{
}

void PdfCommands::wire(MainMenus &menus)
{
    menus.setHandler(QStringLiteral("mnuRegenBookshelfPDF"), [this] { exportBookshelfPDF(); });
    menus.setHandler(QStringLiteral("mnuRegenPDF"), [this] { mnuRegenPDF(); });
}

void PdfCommands::exportBookshelfPDF()
{
    const ShelfNode shelf = m_tree.selectedNode();
    if (!shelf)
        return;
    // One read of the shelf's options serves its facts and every book.
    const ShelfOptionsSnapshot options;
    qfm::exportBookshelfPDF(m_app, OutputCommands::exportTree(shelf), m_progress(), options);
}

void PdfCommands::mnuRegenPDF()
{
    const ShelfNode node = m_tree.selectedNode();
    if (!node)
        return;
    const ShelfOptionsSnapshot options;
    clsLab book(m_app, &options);
    book.CurrentFormat = QStringLiteral("Book");
    // A node that is no book has been reported; there is no book folder to
    // write into.
    if (!book.SetLabels(OutputCommands::bookTreeNode(node)))
        return;
    // A book file that does not read would give a PDF of the title page
    // alone in place of the book's.
    if (const Status read = book.readLabFile(); !read) {
        m_app.reporter->show(QStringLiteral("Create PDF: ") + read.message(),
                             MessageReporter::Kind::Error);
        return;
    }
    yieldInCommand();
    {
        const BusyPointer busy(m_app.MainForm);
        // A long book's PDF takes long: it is made on a thread of its own
        // while the window keeps painting, and what it has to say is shown
        // once it is made. The book is not touched meanwhile.
        AppState pdfApp(static_cast<const BookState &>(m_app));
        BookMessages messages;
        pdfApp.reporter = &messages;
        pdfApp.MainForm = nullptr;
        runInCommand([&] { MakeBookPDF(pdfApp, book); });
        messages.replay(*m_app.reporter);
    }
    yieldInCommand();
}

} // namespace qfm
