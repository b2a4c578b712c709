#include "core/windows/BrowseForm.h"

#include <QFileInfo>
#include <QImageReader>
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
    LEADImgList1->move(0, 0);
    HiddenList = new QListWidget(this);
    HiddenList->setObjectName(QStringLiteral("HiddenList"));
    HiddenList->hide();
    resize(480, 360);
}

bool BrowseForm::addPicture(const QString &file)
{
    QImageReader reader(file);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid())
        reader.setScaledSize(size.scaled(LEADImgList1->iconSize(), Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (image.isNull())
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
