/*
 * A widget showing picture files as captioned thumbnails in an icon-mode list that always fills
 * the widget. addPicture reads each file's header first, then decodes the picture scaled to the
 * icon size and appends it. resizeEvent keeps the list's geometry equal to the widget's rect.
 */
#include "core/windows/BrowseForm.h"

#include "platform/picture/PictureReading.h"

#include <QFileInfo>
#include <QPixmap>

namespace qfm {

BrowseForm::BrowseForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("BrowseForm"));
    LEADImgList1 = new QListWidget(this);
    LEADImgList1->setObjectName(QStringLiteral("LEADImgList1"));
    LEADImgList1->setViewMode(QListView::IconMode);
    LEADImgList1->setIconSize(QSize(96, 96));
    LEADImgList1->setResizeMode(QListView::Adjust);
    // Only the position is set here; the size comes from resizeEvent.
    LEADImgList1->move(0, 0);
    HiddenList = new QListWidget(this);
    HiddenList->setObjectName(QStringLiteral("HiddenList"));
    HiddenList->hide();
    resize(480, 360);
}

bool BrowseForm::addPicture(const QString &file)
{
    // Read by the program's one rule for pictures, at the icon's size
    // where the format allows.
    PictureReading::Header header;
    if (!PictureReading::readHeader(file, header))
        return false;
    PictureReading::Options options;
    // Fits inside 96 x 96 keeping proportions: a 1920 x 1080 picture asks for 96 x 54.
    options.scaledTo = header.size.scaled(LEADImgList1->iconSize(), Qt::KeepAspectRatio);
    QImage image;
    if (!PictureReading::read(file, image, options) || image.isNull())
        return false;
    LEADImgList1->addItem(new QListWidgetItem(QIcon(QPixmap::fromImage(image)), QFileInfo(file).fileName()));
    return true;
}

void BrowseForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    LEADImgList1->setGeometry(rect());
}

} // namespace qfm
