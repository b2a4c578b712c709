// When the process reaches its descriptor ceiling, the program lets every
// page from outside go (the browser pane's, a video preview's) and says so
// once, in the real engine (offscreen); the page editor's own page, with
// the author's text in it, stays as it is, and the pane shows a page again.
#include "capture/WebVideoPreview.h"
#include "editor/WebEngineHtmlEditor.h"
#include "mainwin/WebEngineBrowserPane.h"
#include "platform/base/DescriptorUse.h"
#include "platform/web/DescriptorWatch.h"

#include "TestSupport.h"
#include "core/AppState.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QWebEngineView>

#include <algorithm>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace qfm {
namespace {

// Generous: the engine's first start on a loaded machine is slow.
constexpr int kPageTimeoutMs = 90000;

const QString kEditorPage = QStringLiteral(QFM_BUILT_PROGRAM_DIR "/editor/minimal.htm");

/// Holds 400 more descriptors and lowers the soft limit so that the
/// process stands at its ceiling with `room` descriptors left, while it
/// lives.
class AtTheCeiling {
  public:
    explicit AtTheCeiling(long room)
    {
        for (int i = 0; i < 400; ++i)
            m_held.push_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        getrlimit(RLIMIT_NOFILE, &m_old);
        rlimit lowered = m_old;
        lowered.rlim_cur = rlim_t(openDescriptors() + room);
        m_active = *std::min_element(m_held.begin(), m_held.end()) >= 0 &&
                   descriptorCeiling(long(lowered.rlim_cur)) <= openDescriptors() &&
                   setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~AtTheCeiling()
    {
        restore();
        for (const int fd : m_held)
            ::close(fd);
    }
    AtTheCeiling(const AtTheCeiling &) = delete;
    AtTheCeiling &operator=(const AtTheCeiling &) = delete;
    bool active() const { return m_active; }
    void restore() { setrlimit(RLIMIT_NOFILE, &m_old); }

  private:
    std::vector<int> m_held;
    rlimit m_old{};
    bool m_active = false;
};

TEST(PageDescriptors, AtTheCeilingEveryPageFromOutsideIsLetGoAndTheEditorsPageStays)
{
    ASSERT_TRUE(QFile::exists(kEditorPage)) << kEditorPage.toStdString();
    QTemporaryDir dir;
    AppState app;
    app.ProgramFolder = dir.path();
    const QString page = dir.filePath(QStringLiteral("page.htm"));
    test::writeFile(page, "<html><head><title>done|page</title></head><body>a page</body></html>");

    WebEngineHtmlEditor editor(kEditorPage, {});
    editor.widget()->resize(800, 500);
    ASSERT_TRUE(editor.load({}, kPageTimeoutMs));
    ASSERT_TRUE(editor.setHtml(QStringLiteral("<p>The author's text</p>")));
    WebEngineBrowserPane pane(WebEngineBrowserPane::programPageAccess(app));
    pane.navigate(QUrl::fromLocalFile(page));
    ASSERT_EQ(pane.waitForLoad(kPageTimeoutMs), IBrowserPane::Wait::Loaded);
    WebVideoPreview preview(WebEngineBrowserPane::programPageAccess(app));
    auto *previewView = qobject_cast<QWebEngineView *>(preview.widget());
    ASSERT_TRUE(previewView);
    preview.navigate(QUrl::fromLocalFile(page));
    ASSERT_TRUE(test::waitUntil([&] { return previewView->title() == QLatin1String("done|page"); },
                                kPageTimeoutMs));

    int said = 0;
    QObject::connect(&WebViewFactory::descriptorWatch(), &DescriptorWatch::pagesStopped,
                     [&said](long, long) { ++said; });
    {
        AtTheCeiling ceiling(150);
        ASSERT_TRUE(ceiling.active());
        EXPECT_TRUE(test::waitUntil([&said] { return said > 0; }, kPageTimeoutMs));
    }
    EXPECT_EQ(said, 1);
    EXPECT_TRUE(pane.address().isEmpty()) << pane.address().toString().toStdString();
    EXPECT_FALSE(pane.busy());
    EXPECT_TRUE(previewView->url().isEmpty()) << previewView->url().toString().toStdString();
    // The editor's page still holds the author's text.
    EXPECT_TRUE(editor.isReady());
    EXPECT_EQ(editor.getHtml().value_or(QString()), QStringLiteral("<p>The author's text</p>"));

    pane.navigate(QUrl::fromLocalFile(page));
    EXPECT_EQ(pane.waitForLoad(kPageTimeoutMs), IBrowserPane::Wait::Loaded);
    EXPECT_EQ(pane.title(), QStringLiteral("done|page"));
    EXPECT_EQ(said, 1);
}

} // namespace
} // namespace qfm
