/*
 * Carries out the fake window's procedures as plain state changes: show, hide and unload set the
 * visibility flags, move and resize edit the stored frame, and the two panel switches set the
 * video, browser and picture flags together. Of the procedures defined here, unload, clearFlags,
 * loadPicture and dropFile append to `calls`.
 */
#include "capture/FakeImagingWindow.h"

namespace qfm {

void FakeImagingWindow::showWindow()
{
    visible = true;
    // Showing clears `unloaded`, so a test can tell whether the window was shown again after an
    // unload.
    unloaded = false;
}

void FakeImagingWindow::hideWindow()
{
    visible = false;
}

void FakeImagingWindow::moveWindow(const QPoint &topLeft)
{
    windowFrame.moveTopLeft(topLeft);
}

void FakeImagingWindow::resizeWindow(const QSize &size)
{
    windowFrame.setSize(size);
}

void FakeImagingWindow::unload()
{
    calls.append(QStringLiteral("unload"));
    imagingFlags.unhookFlag = false;
    visible = false;
    unloaded = true;
}

void FakeImagingWindow::showVideoPanel(const QString &width, const QString &height)
{
    videoPanelVisible = true;
    // The video panel shows the browser and hides the picture; showPictureArea reverses all three
    // flags.
    browserVisible = true;
    pictureVisible = false;
    videoWidth = width;
    videoHeight = height;
}

void FakeImagingWindow::showPictureArea()
{
    videoPanelVisible = false;
    browserVisible = false;
    pictureVisible = true;
}

void FakeImagingWindow::clearFlags()
{
    calls.append(QStringLiteral("clearFlags"));
    imagingFlags.Redeye = false;
    imagingFlags.Cropping = false;
}

Status FakeImagingWindow::loadPicture(const QString &file)
{
    calls.append(QStringLiteral("loadPicture:") + file);
    return pagePictures.LEAD1.load(file);
}

void FakeImagingWindow::dropFile(const QString &file)
{
    calls.append(QStringLiteral("dropFile:") + file);
}

} // namespace qfm
