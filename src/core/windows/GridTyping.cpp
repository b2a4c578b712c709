/*
 * Starts cell edits in an item view from the keyboard and from double-clicks, in place of the
 * view's own edit triggers. The constructor turns those triggers off and filters events on both
 * the view and its viewport, because key presses reach the view while mouse double-clicks reach
 * the viewport. Each event becomes a CellEditStart through cellEditStart. startEdit then asks the
 * optional gate, opens the editor, and writes the start's text and caret into it.
 */
#include "core/windows/GridTyping.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace qfm {

GridTyping::GridTyping(QAbstractItemView *grid, Gate mayEdit)
    : QObject(grid), m_grid(grid), m_mayEdit(std::move(mayEdit))
{
    // The view's own triggers open the editor with its text selected, so
    // the first key typed would replace it; every edit starts here instead.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->installEventFilter(this);
    m_grid->viewport()->installEventFilter(this);
}

bool GridTyping::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        const QModelIndex cell = m_grid->currentIndex();
        if (!cell.isValid())
            return false;
        const QString text = cell.data(Qt::EditRole).toString();
        // F2 is passed as a space, so it starts the edit as Space does. An empty optional returns
        // false, and the key goes on to the view.
        const std::optional<CellEditStart> start = key->key() == Qt::Key_F2
                                                       ? cellEditStart(QStringLiteral(" "), text)
                                                       : cellEditStart(key->text(), text);
        return start && startEdit(cell, *start);
    }
    if (watched == m_grid->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QModelIndex cell = m_grid->indexAt(mouse->position().toPoint());
        if (mouse->button() != Qt::LeftButton || !cell.isValid())
            return false;
        // The clicked cell becomes current first, so the edit opens on the cell under the pointer.
        m_grid->setCurrentIndex(cell);
        return startEdit(cell,
                         *cellEditStart(QStringLiteral(" "), cell.data(Qt::EditRole).toString()));
    }
    return false;
}

bool GridTyping::startEdit(const QModelIndex &cell, const CellEditStart &start)
{
    // A refused edit still returns true, so the key or click is swallowed instead of reaching the
    // view.
    if (m_mayEdit && !m_mayEdit(cell))
        return true;
    if (!(cell.flags() & Qt::ItemIsEditable))
        return false;
    m_grid->edit(cell);
    QWidget *editor = m_grid->indexWidget(cell);
    // The editor may hand its focus to an inner widget; following the proxy chain reaches the
    // widget that takes the text.
    while (editor && editor->focusProxy())
        editor = editor->focusProxy();
    if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        // The start's text replaces what the delegate put into a line edit, and the caret goes
        // where cellEditStart put it. Other editor types keep their own contents.
        line->setText(start.text);
        line->setCursorPosition(int(start.caret));
    }
    return true;
}

} // namespace qfm
