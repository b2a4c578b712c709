// A web page's script that got past the page's guard (it runs in a world
// of its own beside the page's, as the relay's attack does) makes peer
// connections as fast and as many as the engine lets it, in the real
// program on an X server, at a hard limit of 1,024 descriptors (a
// container's, or a session's with such a `nofile` setting). Each holds
// descriptors of the program's own process: near the limit the engine
// would end the program at the next page or the next book. The program
// lets the page go before that and says so; then the next page loads and
// Ctrl+N makes a whole book.
#include "../LoopbackHttpServer.h"
#include "BuiltProgram.h"
#include "NewBookDialog.h"
#include "OfflineMain.h"
#include "TestSupport.h"
#include "core/AppState.h"
#include "editor/EditorToolbar.h"
#include "editor/IHtmlEditor.h"
#include "editor/frmTutorialEdit.h"
#include "mainwin/AppMain.h"
#include "mainwin/BookCommands.h"
#include "mainwin/ShelfTree.h"
#include "mainwin/WebEngineBrowserPane.h"
#include "platform/base/DescriptorUse.h"
#include "platform/fs/FileSys.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <algorithm>

#include <sys/resource.h>

using namespace qfm;
using qfm::test::waitUntil;

namespace {

// Generous: the engine's first start on a loaded machine is slow.
constexpr int kPageTimeoutMs = 60000;
constexpr rlim_t kLimit = 1024;

// As many peer connections as the engine lets one page make (it stops at
// 500), each gathering its candidates, which binds its sockets.
const QByteArray kAttack = R"(
var made = 0;
try {
  window.kept = [];
  for (var i = 0; i < 500; ++i) {
    var pc = new RTCPeerConnection({iceServers: []});
    window.kept.push(pc);
    pc.createDataChannel('x');
    pc.createOffer().then(function (o) { return this.setLocalDescription(o); }.bind(pc));
    ++made;
  }
} catch (e) {
}
document.title = 'attacking|' + made;
)";

const QByteArray kAttackPage = "<html><head><title>done|page</title></head><body></body></html>";
const QByteArray kNextPage = "<html><head><title>waiting</title></head><body>"
                             "<img src='pic01.png' onload=\"document.title='done|loaded'\""
                             " onerror=\"document.title='done|asked'\"></body></html>";

/// Lowers the process's limit of descriptors, the hard one too, while it
/// lives (for root, who may raise it again).
class HardLimit {
  public:
    explicit HardLimit(rlim_t most)
    {
        getrlimit(RLIMIT_NOFILE, &m_old);
        rlimit lowered = m_old;
        lowered.rlim_cur = lowered.rlim_max = std::min(most, m_old.rlim_max);
        m_active = setrlimit(RLIMIT_NOFILE, &lowered) == 0 && lowered.rlim_cur == most;
    }
    ~HardLimit() { setrlimit(RLIMIT_NOFILE, &m_old); }
    HardLimit(const HardLimit &) = delete;
    HardLimit &operator=(const HardLimit &) = delete;
    bool active() const { return m_active; }

  private:
    rlimit m_old{};
    bool m_active = false;
};

} // namespace

TEST(PageDescriptorsX11, APageThatTakesTheDescriptorsIsLetGoAndTheNextPageAndANewBookWork)
{
    const HardLimit limit(kLimit);
    ASSERT_TRUE(limit.active());
    const long ceiling = descriptorCeiling(long(kLimit));
    QTemporaryDir dir;
    const test::ScopedHome home(dir.filePath(QStringLiteral("home")));
    ASSERT_TRUE(test::copyBuiltProgramFolder(dir.path()));
    const QString shelf = dir.filePath(QStringLiteral("bookshelf_files_lib/quillframe default"));
    test::writeTestConfig(dir.path(), QStringLiteral("Samples"), shelf);
    test::LoopbackHttpServer server;
    ASSERT_TRUE(server.isListening());
    server.setPage(QStringLiteral("/attack.htm"), kAttackPage);
    server.setPage(QStringLiteral("/next.htm"), kNextPage);

    AppState app;
    test::RecordingReporter reporter;
    app.reporter = &reporter;
    app.ProgramFolder = dir.path();
    QPointer<frmMain> form = test::MainOffline(app);
    ASSERT_TRUE(form);
    auto *pane = dynamic_cast<WebEngineBrowserPane *>(&form->browser());
    ASSERT_TRUE(pane);
    const auto show = [&](const QString &page) {
        pane->navigate(QUrl(server.address() + page));
        EXPECT_EQ(pane->waitForLoad(kPageTimeoutMs), IBrowserPane::Wait::Loaded)
            << page.toStdString();
        return waitUntil([&] { return pane->title().startsWith(QLatin1String("done|")); },
                         kPageTimeoutMs);
    };

    ASSERT_TRUE(show(QStringLiteral("/attack.htm")));
    reporter.messages.clear();
    pane->view()->page()->runJavaScript(QString::fromUtf8(kAttack), QWebEngineScript::UserWorld);
    // The program lets the page go and says so, once.
    long most = 0;
    ASSERT_TRUE(waitUntil(
        [&] {
            most = std::max(most, openDescriptors());
            return !reporter.messages.isEmpty();
        },
        kPageTimeoutMs))
        << openDescriptors() << " descriptors held";
    EXPECT_EQ(reporter.messages.size(), 1) << reporter.texts().join('\n').toStdString();
    EXPECT_TRUE(reporter.contains(
        app.LangTexts.formatLangText(QStringLiteral("pgfds"), QString::number(ceiling))))
        << reporter.texts().join('\n').toStdString();
    // What the page made is freed.
    EXPECT_TRUE(waitUntil([&] { return openDescriptors() <= ceiling; }, kPageTimeoutMs))
        << openDescriptors() << " descriptors held, at most " << most;
    reporter.messages.clear();

    // The next page loads and asks for its picture (which is none).
    ASSERT_TRUE(show(QStringLiteral("/next.htm")));
    EXPECT_EQ(pane->title().toStdString(), "done|asked");

    // Ctrl+N makes a book.
    ShelfTree &tree = form->shelfTree();
    for (const ShelfNode &node : tree.nodes())
        if (node.text() == QLatin1String("Samples"))
            tree.selectNode(node);
    form->raise();
    form->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return form->isActiveWindow(); }, 10000));
    test::NewBookDialogFiller filler({QStringLiteral("Samples"), QStringLiteral("Tools"),
                                      QStringLiteral("Office"), QStringLiteral("Tour"),
                                      QStringLiteral("Ann")});
    ASSERT_TRUE(test::xdotool({QStringLiteral("key"), QStringLiteral("ctrl+n")}));
    QPointer<frmTutorialEdit> editor;
    ASSERT_TRUE(waitUntil(
        [&] {
            editor = form->books().editor();
            return editor && editor->isVisible() && editor->htmlEditor().isReady();
        },
        kPageTimeoutMs))
        << filler.problem.toStdString() << reporter.texts().join('\n').toStdString();
    ASSERT_TRUE(filler.filled);
    const QString book = FileSys::join(shelf, QStringLiteral("Tools/Office/Books/Tour"));
    editor->toolbar().buttonClick(QStringLiteral("finish"));
    ASSERT_TRUE(waitUntil([&] { return !editor && form->isVisible(); }, kPageTimeoutMs))
        << reporter.texts().join('\n').toStdString();
    // The book is there with its page, not only its lock.
    for (const char *file : {"qframe.xml", "slide01.htm"})
        EXPECT_TRUE(QFile::exists(FileSys::join(book, QLatin1String(file))))
            << file << " of "
            << QDir(book).entryList(QDir::AllEntries | QDir::Hidden).join(u' ').toStdString();
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();
    form->close();
    waitUntil([&] { return !form; }, 10000);
}
