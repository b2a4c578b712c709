/*
 * Connects the bookshelf tree widget to the main window. An event filter on the widget and its
 * viewport turns mouse presses, key presses and drops into calls, and a click on a node goes to
 * tvTreeView_NodeClick. That handler gathers the node's facts and the app state into
 * NodeClickFacts and lets pageForNode decide what to do. It then carries the decision out through
 * the host: menus, the browser, the page shown, the address list and the slide count. NavMode is
 * shared state that mouse-down and keys set before showTreePopup or the click handler read it: 1
 * for a left click or Enter, 2 for a right click on a node or Esc, 5 for a right click on empty
 * space.
 */
#include "mainwin/ShelfTreeController.h"

#include "mainwin/NodePage.h"
#include "mainwin/ShelfTree.h"
#include "platform/base/WebAddress.h"
#include "platform/fs/FileSys.h"
#include "platform/xml/XmlDocument.h"

#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTreeWidget>
#include <QUrl>

#include <algorithm>
#include <cstdint>

namespace qfm {

ShelfTreeController::ShelfTreeController(AppState &app, ShelfTree &tree, IShelfTreeHost &host,
                                         QObject *parent)
    : QObject(parent), m_app(app), m_tree(tree), m_host(host)
{
    QTreeWidget *widget = m_tree.widget();
    // The filter sits on both objects because key presses reach the widget while mouse and drag
    // events reach its viewport; eventFilter tells them apart by `watched`.
    widget->installEventFilter(this);
    widget->viewport()->installEventFilter(this);
    // The tree's own menus come from the mouse-down handler; the window
    // behind it must not add one of its own.
    widget->setContextMenuPolicy(Qt::PreventContextMenu);
    // Drops are delivered to the viewport, so it must accept them as well as the widget.
    widget->setAcceptDrops(true);
    widget->viewport()->setAcceptDrops(true);
    connect(widget, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { tvTreeView_NodeClick(item); });
}

QString ShelfTreeController::blankPage() const
{
    // An empty ShelfFilesPath falls back to the "bookshelf_files" folder inside the program
    // folder.
    const QString shelfFiles =
        m_app.ShelfFilesPath.isEmpty()
            ? FileSys::join(m_app.ProgramFolder, QStringLiteral("bookshelf_files"))
            : m_app.ShelfFilesPath;
    return FileSys::join(shelfFiles, QStringLiteral("blank.htm"));
}

void ShelfTreeController::tvTreeView_NodeClick(ShelfNode node)
{
    if (!node)
        return;
    NodeClickFacts facts;
    facts.key = node.key();
    facts.text = node.text();
    facts.tag = node.tag();
    facts.image = node.image();
    facts.hasChildren = node.hasChildren();
    facts.navMode = m_app.NavMode;
    facts.pageView = m_app.PageView;
    facts.homeText = m_app.GetLangText(QStringLiteral("home"));
    facts.siteAddress = m_app.IsOnline ? m_app.settings.siteURL : QString();
    facts.blankPage = blankPage();
    facts.shownAddress = m_host.shownAddress();
    // The disk is inspected only for a local folder node on a left click or Enter (NavMode 1); web
    // nodes and popups skip the look-up.
    if (ShelfNode::isFolderNodeKey(facts.key) && !ShelfNode::isWebNodeKey(facts.key) &&
        facts.navMode == 1)
        facts.folder = inspectBookFolder(facts.tag);

    const NodePage page = pageForNode(facts);
    if (page.enableBookshelfMenu)
        m_host.setMenuItemEnabled(QStringLiteral("mnuBookshelf"), true);
    // The count is clamped to 32767 so the narrowing to int16_t cannot wrap; for example 40000
    // becomes 32767.
    if (page.slidePageCount)
        m_app.SlidePageCount = std::int16_t(std::min(*page.slidePageCount, 32767));
    if (page.showBrowser)
        m_host.showBrowser();
    // existingPage picks what is shown from page.address and the blank page; an empty result shows
    // nothing.
    const QString shown = existingPage(page.address, facts.blankPage);
    if (!shown.isEmpty())
        m_host.showPage(shown);
    // The blank page is never added to the address list, nor an address needsAddressEntry finds
    // already there.
    if (page.rememberAddress && shown != facts.blankPage &&
        needsAddressEntry(m_host.addressEntries(), shown))
        m_host.addAddressEntry(shown);
    if (page.enablePrint)
        m_host.setMenuItemEnabled(QStringLiteral("mnuPrint"), true);
    // This runs last, so a web book's page count replaces any count set above; it fetches the book
    // over the network.
    if (!page.webBookXml.isEmpty())
        m_app.SlidePageCount = std::int16_t(std::min(countWebBookPages(page.webBookXml), 32767));
}

int ShelfTreeController::countWebBookPages(const QString &address)
{
    // A book that cannot be read counts no pages; its first slide is on
    // screen all the same.
    QByteArray bytes;
    XmlDocument book;
    // A failed fetch and bytes that do not parse both give 0.
    if (!m_fetcher.get(address, bytes) || !book.loadBytes(bytes))
        return 0;
    return int(book.selectElements(QStringLiteral("//page")).size());
}

void ShelfTreeController::showTreePopup(const QPoint &globalPos)
{
    // Only NavMode 2 shows a menu, so a left click (1) or a right click on empty space (5) shows
    // none.
    if (m_app.NavMode != 2)
        return;
    const ShelfNode selected = m_tree.selectedNode();
    if (!selected)
        return;
    const QString image = selected.image();
    // The menu follows the node's picture; any other picture, such as the root's "home", gets no
    // menu.
    if (image == QLatin1String("books")) {
        m_host.popupMenu(QStringLiteral("mnuBookshelf2"), globalPos);
    } else if (image == QLatin1String("cfolder")) {
        if (!isWebAddress(selected.tag())) // web folders offer no commands
            m_host.popupMenu(QStringLiteral("mnuAction3"), globalPos);
    } else if (image == QLatin1String("book1")) {
        m_host.popupMenu(QStringLiteral("mnuAction2"), globalPos);
    } else if (image == QLatin1String("lab")) {
        // These items are hidden only while the lab menu is open and shown again once popupMenu
        // returns, so the shared "mnuAction2" looks as usual for books.
        static const QStringList hidden{QStringLiteral("mnuExit"), QStringLiteral("mnuNewTutorial"),
                                        QStringLiteral("mnuFind")};
        for (const QString &key : hidden)
            m_host.setMenuItemVisible(key, false);
        m_host.popupMenu(QStringLiteral("mnuAction2"), globalPos);
        for (const QString &key : hidden)
            m_host.setMenuItemVisible(key, true);
    }
}

void ShelfTreeController::mouseDown(Qt::MouseButton button, const QPoint &pos)
{
    QTreeWidget *widget = m_tree.widget();
    // Only the node's picture and caption count as a hit, not the expand
    // mark beside it.
    QTreeWidgetItem *hit = widget->itemAt(pos);
    if (hit && !widget->visualItemRect(hit).contains(pos))
        hit = nullptr;
    if (hit) {
        widget->setCurrentItem(hit);
        widget->setFocus(Qt::MouseFocusReason); // Esc and Delete act on it next
    }
    widget->viewport()->update();
    if (button == Qt::LeftButton)
        m_app.NavMode = 1;
    else if (button == Qt::RightButton)
        m_app.NavMode = hit ? 2 : 5;
    // Only a right click on a node gets a menu here, since showTreePopup returns for NavMode 1 and
    // 5.
    showTreePopup(widget->viewport()->mapToGlobal(pos));
}

QPoint ShelfTreeController::popupPosition() const
{
    QTreeWidget *widget = m_tree.widget();
    const ShelfNode selected = m_tree.selectedNode();
    // With no selection, or an invalid item rectangle, the menu opens at the viewport's top-left
    // corner.
    const QRect rect = selected ? widget->visualItemRect(selected.item()) : QRect();
    return widget->viewport()->mapToGlobal(rect.isValid() ? rect.bottomLeft() : QPoint(0, 0));
}

bool ShelfTreeController::keyDown(int key)
{
    switch (key) {
    case Qt::Key_Delete:
        if (m_host.isMenuItemEnabled(QStringLiteral("mnuDelete")))
            m_host.deleteSelected();
        // Delete is consumed even when the menu item is disabled, so the view never acts on it
        // itself.
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        m_app.NavMode = 1;
        tvTreeView_NodeClick(m_tree.selectedNode());
        return true;
    case Qt::Key_Escape:
        m_app.NavMode = 2;
        showTreePopup(popupPosition());
        return true;
    default:
        // Returning false lets the widget handle other keys, such as arrow navigation.
        return false;
    }
}

void ShelfTreeController::dropped(const QMimeData *data)
{
    if (!data || !data->hasUrls() || data->urls().isEmpty())
        return;
    // Only the first of several dropped URLs is taken; a non-local URL gives an empty path and is
    // ignored.
    const QString file = data->urls().first().toLocalFile();
    if (file.isEmpty())
        return;
    // Any file not ending in ".zip" (any case) is refused with a warning from language text "3013"
    // naming it.
    if (!file.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive)) {
        m_app.reporter->show(m_app.LangTexts.formatLangText(QStringLiteral("3013"), file),
                             MessageReporter::Kind::Warning);
        return;
    }
    m_host.importZip(file);
}

bool ShelfTreeController::eventFilter(QObject *watched, QEvent *event)
{
    QTreeWidget *widget = m_tree.widget();
    if (watched == widget->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            mouseDown(mouse->button(), mouse->position().toPoint());
            // The context menu has had its turn; the view's own handling of a
            // right press would only select again.
            return mouse->button() == Qt::RightButton;
        }
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto *drag = static_cast<QDropEvent *>(event);
            // Only drags carrying URLs are accepted; the event is consumed either way, so the
            // view's own drag handling never runs.
            if (drag->mimeData()->hasUrls())
                drag->acceptProposedAction();
            else
                drag->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            // The drop is accepted before dropped() checks its data, so a refused file still ends
            // as an accepted drop.
            drop->acceptProposedAction();
            dropped(drop->mimeData());
            return true;
        }
        default:
            break;
        }
    } else if (watched == widget && event->type() == QEvent::KeyPress) {
        return keyDown(static_cast<QKeyEvent *>(event)->key());
    }
    return QObject::eventFilter(watched, event);
}

} // namespace qfm
