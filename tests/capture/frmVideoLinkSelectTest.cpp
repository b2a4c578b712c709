/*
 * Drives the video link dialog with a preview whose browser is a plain widget and whose navigation
 * only records the address it is asked for. The fixture points the app at a recording reporter, at
 * the built program folder for the provider list, and at a site address for the player page.
 * open() builds a dialog for a page's picture field. The tests cover the starting provider and id,
 * what Cancel and OK leave behind, and when preview navigates.
 */
#include "capture/frmVideoLinkSelect.h"
#include "core/AppState.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

using namespace qfm;

namespace {

class FakePreview : public IVideoPreview {
public:
    // The list belongs to the fixture and outlives every dialog, so the pointer stays valid while
    // navigate appends to it.
    explicit FakePreview(QList<QUrl> *addresses) : m_addresses(addresses) {}
    QWidget *widget() override
    {
        // Made on first request. The QPointer goes null once the dialog deletes the widget, and a
        // later call would then make a new one.
        if (!m_widget)
            m_widget = new QWidget;
        return m_widget;
    }
    void navigate(const QUrl &address) override { m_addresses->append(address); }

private:
    QList<QUrl> *m_addresses;
    QPointer<QWidget> m_widget;  // the dialog owns it
};

class VideoLinkDialog : public ::testing::Test {
protected:
    VideoLinkDialog()
    {
        app.reporter = &reporter;
        app.ProgramFolder = QStringLiteral(QFM_BUILT_PROGRAM_DIR);
        app.settings.siteURL = QStringLiteral("https://site.example/");
    }

    std::unique_ptr<frmVideoLinkSelect> open(const QString &pictureField)
    {
        // Every dialog gets its own preview, and all of them write to the same address list.
        return std::make_unique<frmVideoLinkSelect>(app, pictureField, std::make_unique<FakePreview>(&addresses));
    }

    AppState app;
    test::RecordingReporter reporter;
    QList<QUrl> addresses;
};

} // namespace

TEST_F(VideoLinkDialog, OpensWithThePagesOwnVideoOrAnEmptyIdForYoutube)
{
    struct Case {
        const char *field;
        const char *provider;
        const char *id;
    };
    // A field that is no descriptor starts on youtube with an empty id; a descriptor starts on its
    // own provider and id.
    const Case cases[] = {
        {"[Empty]", "youtube", ""},
        {"pic03.png", "youtube", ""},
        {"{provider:'file',vid:'intro.mp4',height:'323',width:'400'}", "file", "intro.mp4"},
        {"{provider:'vimeo',vid:'42',height:'1',width:'2'}", "vimeo", "42"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        auto dialog = open(QString::fromUtf8(c.field));
        EXPECT_EQ(dialog->provider(), QString::fromUtf8(c.provider));
        EXPECT_EQ(dialog->videoId(), QString::fromUtf8(c.id));
    }
    // The shipped list fills the provider box in its order.
    auto dialog = open(QStringLiteral("[Empty]"));
    EXPECT_EQ(dialog->findChild<QComboBox *>(QStringLiteral("Combo1"))->itemText(0), QStringLiteral("youtube"));
}

TEST_F(VideoLinkDialog, CancelGivesBackTheOpeningValuesAndOkKeepsTheNewOnes)
{
    auto dialog = open(QStringLiteral("{provider:'vimeo',vid:'42',height:'1',width:'2'}"));
    dialog->findChild<QLineEdit *>(QStringLiteral("text1"))->setText(QStringLiteral("99"));
    dialog->findChild<QComboBox *>(QStringLiteral("Combo1"))->setCurrentText(QStringLiteral("youtube"));
    // Cancel after editing both boxes gives back the opening vimeo and 42.
    dialog->reject();
    EXPECT_EQ(dialog->provider(), QStringLiteral("vimeo"));
    EXPECT_EQ(dialog->videoId(), QStringLiteral("42"));

    // Reassigning destroys the first dialog before the second is used.
    dialog = open(QStringLiteral("[Empty]"));
    dialog->findChild<QLineEdit *>(QStringLiteral("text1"))->setText(QStringLiteral("abc"));
    dialog->accept();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->videoId(), QStringLiteral("abc"));
}

TEST_F(VideoLinkDialog, PreviewAsksForAnIdRefusesAHostileOneAndShowsThePlayerPage)
{
    auto dialog = open(QStringLiteral("[Empty]"));
    QWidget *browser = dialog->findChild<QWidget *>(QStringLiteral("WebBrowser1"));
    ASSERT_NE(browser, nullptr);
    // With no id, preview reports and navigates nowhere. An id carrying an ampersand and a key of
    // its own adds a second message and still no navigation. With abc, it opens the player address
    // without sizes and shows the browser.
    dialog->preview();
    EXPECT_EQ(reporter.texts(), QStringList{"Please enter a video id."});
    EXPECT_TRUE(addresses.isEmpty());

    auto *id = dialog->findChild<QLineEdit *>(QStringLiteral("text1"));
    id->setText(QStringLiteral("x&provider=evil"));
    dialog->preview();
    EXPECT_TRUE(addresses.isEmpty());
    EXPECT_EQ(reporter.messages.size(), 2);

    id->setText(QStringLiteral("abc"));
    dialog->preview();
    ASSERT_EQ(addresses.size(), 1);
    EXPECT_EQ(addresses.first().toString(), QStringLiteral("https://site.example/util/tmp.htm?provider=youtube&mediaId=abc"));
    EXPECT_FALSE(browser->isHidden());
}
