#pragma once

#include "core/CellEditStart.h"

#include <QModelIndex>
#include <QObject>

#include <functional>

class QAbstractItemView;

namespace qfm {

/// Starts the edits of a grid's cells as the grids of the program always
/// did: a character typed on a cell starts the edit with that character
/// before the cell's text, Space, F2 and a double-click with the cell's
/// text alone (`cellEditStart`). Nothing is selected in the editor, so the
/// first key never replaces the cell's text. Keys with Ctrl, Alt or Meta
/// are commands and left to the grid. Owned by the grid.
class GridTyping : public QObject {
    Q_OBJECT
  public:
    /// Asked before an edit starts on a cell; false refuses it (and tells
    /// the user why).
    using Gate = std::function<bool(const QModelIndex &cell)>;

    explicit GridTyping(QAbstractItemView *grid, Gate mayEdit = {});

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    /// True when the event is dealt with: the edit started or was refused.
    bool startEdit(const QModelIndex &cell, const CellEditStart &start);

    QAbstractItemView *m_grid;
    Gate m_mayEdit;
};

} // namespace qfm
