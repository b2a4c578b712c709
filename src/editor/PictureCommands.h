#pragma once

#include "capture/IResizeDialog.h"
#include "capture/VideoMedia.h"
#include "overlays/IOverlayHost.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace qfm {

struct AppState;
class EditorToolbar;
class ICaptureService;
class IFilePicker;
class IImagingWindow;
class IPageEditorHost;
class clsLab;

/// What the picture commands work with: the editor (its book, the page
/// display, the undo command's state), the imaging window and the capture
/// service it shares its pictures with, and the dialogs they ask through.
struct PictureCommandContext {
    AppState &app;
    IPageEditorHost &editor;
    IImagingWindow &imaging;
    ICaptureService &capture;
    IFilePicker &files;
    IResizeDialog &resizeDialog;
    /// The video link dialog, opened for the page's picture field: the
    /// provider and video id chosen, or nothing when it was cancelled.
    std::function<std::optional<MediaDescriptor>(const QString &pictureField)> chooseVideoLink;
};

/// The page editor's commands that put a picture or a video file on the
/// current page, place arrows and numbered markers on the screen, undo the
/// last picture edit, arm the crop tool and resize the page picture. They
/// own the numbering of the markers, so they are the markers' host.
class PictureCommands : public IOverlayHost {
public:
    /// Markers from the tenth on show "1"; the count stops there.
    static constexpr int kLastNumberedMarker = 9;

    explicit PictureCommands(const PictureCommandContext &context);

    /// Registers the commands on the editor's toolbar keys: "photo",
    /// "video", "videolink", "arrow", "numarrow" and the drop-down entries "undo",
    /// "crop" and "resize". After the video and the video link commands the
    /// page is shown again.
    void registerOn(EditorToolbar &toolbar);

    /// A .jpg or .png file chosen by the user becomes the current page's
    /// JPEG picture, fitted into the size limits, stamped and saved. An
    /// unreadable file is reported ("Load Error: ...") and changes nothing.
    void mnuGetPic_Click();
    /// A video file chosen by the user (of a type with a player in
    /// `embeddedvideo.xml`) is copied into the book folder and becomes the
    /// page's medium. Names of the book's own files are refused; an existing
    /// file of that name is replaced only when the user agrees.
    void mnuGetVid_Click();
    /// A provider's video chosen in the video link dialog becomes the page's
    /// medium, with the page's own size. A cancelled dialog or an empty id
    /// stores nothing; a provider not in the list or an id that is not one
    /// plain name is refused. The page is not shown again here (the toolbar
    /// key does it).
    void mnuVideoLink_Click();
    /// A new arrow pointing left near the middle of the screen.
    void mnuFloatArrow_Click();
    /// A new numbered marker: 1 to 9 in the order they are made, "1" from
    /// the tenth on; close all starts again at 1.
    void mnuFloatNumArrow_Click();
    /// The picture before the last edit back, saved; the undo command is
    /// disabled afterwards.
    void mnuUndo_Click();
    /// Arms the crop tool on the shown picture (afresh, with a new undo copy).
    void mnuCrop_Click();
    /// Resizes the selected region, or the whole picture and stores the
    /// page picture by its kind. A cancelled dialog writes nothing.
    void mnuResize_Click();
    // Undo, crop and resize refuse, with a message, on a page without a
    // picture (a video page, none taken yet, one that does not read).

    /// Markers made since the window opened or the last close all (it stops
    /// at the tenth).
    int NumberCount() const { return m_numberCount; }

    // IOverlayHost
    void Unload_Arrows() override;
    void resetNumberCount() override { m_numberCount = 0; }

    /// The filters of the video file dialog: one entry for every type with a
    /// player, all of them first.
    static QStringList videoFilters(const QStringList &types);
    /// Names of files the book itself keeps in its folder (its book files,
    /// page pictures, generated pages, the video page), compared ignoring
    /// letter case: a copied video must not take one of them.
    static bool isReservedBookFileName(const QString &name);

private:
    /// True when the page shows a picture to edit; otherwise `refusal` is
    /// shown.
    bool pageHasPicture(const QString &refusal);
    /// A confirmed size of at least one pixel each way; a zero size is
    /// reported.
    bool usable(const IResizeDialog::Result &chosen) const;
    void resizeRegion(const QRect &region);
    void resizeWholePicture();

    PictureCommandContext m_context;
    int m_numberCount = 0;
};

} // namespace qfm
