#pragma once

#include <QListWidget>
#include <QWidget>

namespace qfm {

/// A picture browser: the pictures as icons filling the window, and a
/// hidden list beside them.
class BrowseForm : public QWidget {
    Q_OBJECT
public:
    explicit BrowseForm(QWidget *parent = nullptr);

    /// Adds a picture file as an icon captioned with its file name; false
    /// when the file is not a picture that can be read.
    bool addPicture(const QString &file);

    QListWidget *pictures() const { return LEADImgList1; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QListWidget *LEADImgList1 = nullptr;
    QListWidget *HiddenList = nullptr;
};

} // namespace qfm
