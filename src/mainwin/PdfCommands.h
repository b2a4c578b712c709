#pragma once

#include <functional>

namespace qfm {

struct AppState;
class IProgressWindow;
class MainMenus;
class ShelfTree;

/// The main window's PDF commands on the node selected in the bookshelf
/// tree: the PDF of a whole shelf (`qframes.pdf`, with the shelf commands'
/// progress window) and the PDF of one book (`qframe.pdf`).
class PdfCommands {
public:
    /// Gives the progress window when a shelf PDF starts.
    using ProgressSource = std::function<IProgressWindow &()>;

    PdfCommands(AppState &app, ShelfTree &tree, ProgressSource progress);

    /// Registers the commands with the menus.
    void wire(MainMenus &menus);

    /// `mnuRegenBookshelfPDF`: the PDF of the selected shelf.
    void exportBookshelfPDF();
    /// `mnuRegenPDF`: the PDF of the selected book, with the busy pointer.
    void mnuRegenPDF();

private:
    AppState &m_app;
    ShelfTree &m_tree;
    ProgressSource m_progress;
};

} // namespace qfm
