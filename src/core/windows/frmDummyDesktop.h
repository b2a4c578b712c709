#pragma once

#include <QWidget>

namespace qfm {

/// An empty window.
class frmDummyDesktop : public QWidget {
    Q_OBJECT
public:
    explicit frmDummyDesktop(QWidget *parent = nullptr);
};

} // namespace qfm
