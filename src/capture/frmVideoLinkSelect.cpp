/*
 * The dialog picks a hosted video: a provider from the provider list and a video id. It opens on
 * the page's own video, parsed from the picture field, and remembers that provider and id so
 * Cancel can restore them. Preview checks the id, builds the player address from the site setting
 * and loads it in the injected preview widget, which stays hidden until the first preview. After
 * the dialog closes, the caller reads `provider()` and `videoId()`.
 */
#include "capture/frmVideoLinkSelect.h"

#include "capture/VideoMedia.h"
#include "core/AppState.h"
#include "core/Twips.h"
#include "core/windows/FormTranslator.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>

namespace qfm {

namespace {

// Converts a designed rectangle in twips to pixels, truncating each value.
QRect twips(int left, int top, int width, int height)
{
    return {left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel, height / kTwipsPerPixel};
}

} // namespace

frmVideoLinkSelect::frmVideoLinkSelect(AppState &app, const QString &pictureField,
                                       std::unique_ptr<IVideoPreview> preview, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), m_app(app), m_preview(std::move(preview))
{
    setObjectName(QStringLiteral("frmVideoLinkSelect"));
    setWindowTitle(QStringLiteral("Add Hosted Video"));
    resize(10245 / kTwipsPerPixel, 8490 / kTwipsPerPixel);

    auto *ok = new QPushButton(QStringLiteral("ok"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setGeometry(twips(2040, 240, 1575, 495));
    ok->setDefault(true);
    auto *previewButton = new QPushButton(QStringLiteral("preview"), this);
    previewButton->setObjectName(QStringLiteral("Command1"));
    previewButton->setGeometry(twips(3840, 240, 1815, 495));
    auto *cancel = new QPushButton(QStringLiteral("cncl"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setGeometry(twips(5880, 240, 1455, 495));

    auto *listLabel = new QLabel(QStringLiteral("vidprov"), this);
    listLabel->setObjectName(QStringLiteral("list1Label"));
    listLabel->setGeometry(twips(240, 1200, 1095, 315));
    m_combo1 = new QComboBox(this);
    m_combo1->setObjectName(QStringLiteral("Combo1"));
    m_combo1->setGeometry(twips(1560, 1200, 1575, 315));
    auto *idLabel = new QLabel(QStringLiteral("vid"), this);
    idLabel->setObjectName(QStringLiteral("text1Label"));
    idLabel->setGeometry(twips(3120, 1200, 975, 315));
    m_text1 = new QLineEdit(this);
    m_text1->setObjectName(QStringLiteral("text1"));
    m_text1->setGeometry(twips(4200, 1200, 2295, 315));

    // Shown as designed; the page's media size is set in the imaging window.
    const struct {
        const char *label, *caption, *box;
        int left, boxLeft;
    } sizeBoxes[] = {{"Label1", "height", "txtHeight", 6600, 7440}, {"Label2", "width", "txtWidth", 7920, 8880}};
    for (const auto &size : sizeBoxes) {
        auto *label = new QLabel(QString::fromLatin1(size.caption), this);
        label->setObjectName(QString::fromLatin1(size.label));
        label->setGeometry(twips(size.left, 1200, 800, 315));
        auto *box = new QLineEdit(this);
        box->setObjectName(QString::fromLatin1(size.box));
        box->setGeometry(twips(size.boxLeft, 1200, 450, 315));
    }

    m_framePreview = new QGroupBox(QStringLiteral("preview"), this);
    m_framePreview->setObjectName(QStringLiteral("framePreview"));
    m_framePreview->setGeometry(twips(120, 1680, 9975, 6015));
    // The preview's widget is moved into the preview frame and placed in twips relative to it.
    QWidget *browser = m_preview->widget();
    browser->setParent(m_framePreview);
    browser->setObjectName(QStringLiteral("WebBrowser1"));
    browser->setGeometry(twips(360, 480, 9375, 5775));
    browser->setVisible(false);  // until the first preview

    connect(ok, &QPushButton::clicked, this, &frmVideoLinkSelect::accept);
    connect(cancel, &QPushButton::clicked, this, &frmVideoLinkSelect::reject);
    connect(previewButton, &QPushButton::clicked, this, &frmVideoLinkSelect::preview);

    // Load step: translation, the page's own video, the provider list.
    TranslateForm(this, app.LangTexts);
    // A field without "{" is not a video, so both opening values stay empty: the id box is blank
    // and the provider falls back to "youtube".
    if (IsMediaDescriptor(pictureField)) {
        m_openingProvider = DescriptorProvider(pictureField);
        m_openingId = DescriptorVideoId(pictureField);
    }
    m_text1->setText(m_openingId);
    m_combo1->addItems(LoadVideoProviders(app.ProgramFolder));
    // For a field "{provider:'file',vid:'clip',…}" the list from the XML lacks "file", so it is
    // appended and selected, and "clip" fills the id box.
    const QString shown = m_openingProvider.isEmpty() ? QStringLiteral("youtube") : m_openingProvider;
    // A page's own provider shows even when the list lacks it ("file").
    if (m_combo1->findText(shown) < 0)
        m_combo1->addItem(shown);
    m_combo1->setCurrentText(shown);
    // The fallback becomes the opening provider, so Cancel restores what was first shown.
    if (m_openingProvider.isEmpty())
        m_openingProvider = shown;
}

frmVideoLinkSelect::~frmVideoLinkSelect() = default;

QString frmVideoLinkSelect::provider() const
{
    return m_combo1->currentText();
}

QString frmVideoLinkSelect::videoId() const
{
    return m_text1->text();
}

void frmVideoLinkSelect::preview()
{
    const QString id = m_text1->text();
    // Order of checks: empty id, then the id's characters, then the site. Each failure shows its
    // message and leaves the preview as it was.
    if (id.isEmpty()) {
        m_app.reporter->show(QStringLiteral("Please enter a video id."));
        return;
    }
    if (!IsValidVideoId(id)) {
        // Passing the chosen provider as the only allowed one makes the provider check pass and
        // the sizes are empty, so the message is about the id.
        m_app.reporter->show(CheckMediaDescriptor({provider(), id, {}, {}}, {provider()}).message(),
                             MessageReporter::Kind::Warning);
        return;
    }
    // The address is built without width and height, so the player uses its own size.
    const QUrl address = VideoPlayerAddress(m_app.settings.siteURL, {provider(), id, {}, {}}, false);
    if (address.isEmpty()) {
        m_app.reporter->show(QStringLiteral("No site for the video player is set in the options."),
                             MessageReporter::Kind::Warning);
        return;
    }
    m_preview->widget()->setVisible(true);
    m_preview->navigate(address);
}

void frmVideoLinkSelect::reject()
{
    // What the editor reads after Cancel is the page's own video.
    m_text1->setText(m_openingId);
    // The opening provider is always in the list, since the constructor added it, so the selection
    // is restored exactly.
    m_combo1->setCurrentText(m_openingProvider);
    QDialog::reject();
}

void frmVideoLinkSelect::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // The preview frame follows the dialog's size; the browser fills it less
    // its margins.
    const QSize outer = frameGeometry().size() * kTwipsPerPixel;
    const int w = outer.width() - 500;
    const int h = outer.height() - 2500;
    QRect frame = m_framePreview->geometry();
    // The frame's height changes only when h exceeds 300 twips and its width only when w exceeds
    // 1000. Otherwise the old value stays, while the browser's size is clamped at 0.
    if (h > 300)
        frame.setHeight(h / kTwipsPerPixel);
    if (w > 1000)
        frame.setWidth(w / kTwipsPerPixel);
    m_framePreview->setGeometry(frame);
    const QSize browser(std::max(0, w - 200 - 60), std::max(0, h - 540 - 60));
    m_preview->widget()->setGeometry(QRect(QPoint(243 / kTwipsPerPixel, 483 / kTwipsPerPixel),
                                           browser / kTwipsPerPixel));
}

} // namespace qfm
