#pragma once

#include "capture/IVideoPreview.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QGroupBox;
class QLineEdit;

namespace qfm {

struct AppState;

/// The video link dialog: a provider from the list, the provider's id of
/// the video and a preview. OK keeps the values; Cancel gives back those the
/// dialog opened with for the page.
class frmVideoLinkSelect : public QDialog {
    Q_OBJECT
public:
    /// `pictureField` is the page's picture field, read for a video it holds.
    frmVideoLinkSelect(AppState &app, const QString &pictureField, std::unique_ptr<IVideoPreview> preview,
                       QWidget *parent = nullptr);
    ~frmVideoLinkSelect() override;

    /// The provider and the video id chosen (after Cancel: the page's own).
    QString provider() const;
    QString videoId() const;

    /// The preview button: the player page of the maker's site for the
    /// provider and id, in the preview browser.
    void preview();

    /// Cancel: the values go back to the page's own.
    void reject() override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    AppState &m_app;
    std::unique_ptr<IVideoPreview> m_preview;
    QComboBox *m_combo1 = nullptr;
    QLineEdit *m_text1 = nullptr;
    QGroupBox *m_framePreview = nullptr;
    QString m_openingProvider;
    QString m_openingId;
};

} // namespace qfm
