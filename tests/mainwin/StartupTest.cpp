/*
 * Runs the program's whole start procedure through Main against a copy of the built program folder
 * in a temporary directory, with home redirected inside it, a fake browser pane and a scripted
 * network state. Each test calls start, whose 20 ms timer fires while Main is still running. On
 * each tick it records the splash and the order in which the main window and the tip appear, and
 * it rejects the tip so start-up can finish. Two hooks let a test run code, or throw, when the
 * browser pane is made and when the connection is queried. The tests then check the shelves made,
 * the configuration saved on close and read on the next start, the messages reported, cancelling,
 * and shutdown during a long operation.
 */
#include "core/AppState.h"
#include "mainwin/AppMain.h"
#include "mainwin/FakeBrowserPane.h"
#include "mainwin/ShelfTree.h"
#include "mainwin/frmMain.h"
#include "platform/fs/FileSys.h"
#include "platform/net/FakeNetworkState.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTemporaryDir>
#include <QAbstractEventDispatcher>
#include <QKeyEvent>
#include <QTimer>

#include <functional>
#include <stdexcept>

using namespace qfm;

namespace {

// A network state that runs a step of the test's each time it is asked.
class ScriptedNetworkState : public FakeNetworkState {
  public:
    // The step may be empty, which leaves this a plain FakeNetworkState.
    explicit ScriptedNetworkState(std::function<void()> step) : m_step(std::move(step)) {}
    ConnectionState connectionState() override
    {
        if (m_step)
            m_step();
        // The step runs before the state is returned, so a step that throws makes the connection
        // query itself fail; AFailedStartIsNamedByWhereItFailed relies on this for its load-step
        // case.
        return FakeNetworkState::connectionState();
    }

  private:
    std::function<void()> m_step;
};

// A program folder with the English texts the build assembles.
class ProgramFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Copied fresh for each test into the temporary folder, so files a test writes or the
        // program creates never reach the build's own folder; an ASSERT failure in SetUp stops the
        // test before it runs.
        ASSERT_TRUE(FileSys::copyFolder(QStringLiteral(QFM_BUILT_PROGRAM_DIR "/bookshelf_files"),
                                        dir.filePath(QStringLiteral("bookshelf_files")), true));
        ASSERT_TRUE(FileSys::copyFolder(QStringLiteral(QFM_BUILT_PROGRAM_DIR "/lang"),
                                        dir.filePath(QStringLiteral("lang")), true));
    }

    // Runs the start procedure, closing the tip window when it comes up, and
    // records which windows were seen.
    frmMain *start(AppState &app, ConnectionState connection = {false, 0})
    {
        // Points the program at the temporary copy, where the configuration file from config() is
        // also written.
        app.ProgramFolder = dir.path();
        app.reporter = &reporter;
        // duringNetworkQuery is copied into the network state here, so a test must set it before
        // calling start; changing it later has no effect on this start.
        auto network = std::make_unique<ScriptedNetworkState>(duringNetworkQuery);
        network->setState(connection);
        // closer is a local timer and is stopped before start returns, so no tick outlives this
        // call or sees a later test's windows.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [this] {
            // Windows are looked at in a fixed order, so that a main window
            // and a tip seen in the same tick are counted in their order.
            const QWidgetList windows = QApplication::topLevelWidgets();
            for (QWidget *w : windows) {
                if (w->objectName() == QLatin1String("frmSplash1") && w->isVisible())
                    splashSeen = true;
                // Only the first sighting counts. events is shared with the tip loop, so if the
                // main window shows first it gets 1 and a later tip gets 2.
                if (w->objectName() == QLatin1String("frmMain") && w->isVisible() && !mainSeenAt)
                    mainSeenAt = ++events;
            }
            // A separate second loop, so that when both windows appear in one tick the main window
            // always gets the lower number regardless of widget order.
            for (QWidget *w : windows) {
                auto *tip = qobject_cast<QDialog *>(w);
                if (tip && w->objectName() == QLatin1String("frmTip") && w->isVisible()) {
                    tipSeenAt = ++events;
                    // Rejecting the tip closes it so start-up can carry on; tipSeenAt keeps the
                    // number of the last tip seen.
                    tip->reject();
                }
            }
        });
        closer.start(20);
        // Main returns the finished main window, or nullptr when start-up fails. The factory is
        // called while the main window is being made.
        frmMain *form = Main(app, std::move(network), [this](QWidget *) {
            auto pane = std::make_unique<FakeBrowserPane>();
            // browser keeps a raw pointer to the pane whose unique_ptr is handed to Main, so it is
            // only usable while that form lives.
            browser = pane.get();
            // The main window is being made; its load step comes next.
            if (beforeLoad)
                beforeLoad();
            return pane;
        });
        closer.stop();
        return form;
    }

    QString config() const { return dir.filePath(QStringLiteral("qfconfig.xml")); }

    QTemporaryDir dir;
    // Home is inside the temporary folder, so the default shelves under home/.local/share and
    // home/Documents land there too.
    qfm::test::ScopedHome home{dir.filePath(QStringLiteral("home"))};
    FakeBrowserPane *browser = nullptr;
    std::function<void()> beforeLoad;
    std::function<void()> duringNetworkQuery;
    qfm::test::RecordingReporter reporter;
    bool splashSeen = false;
    int events = 0;
    // 0 means not seen; a seen window gets a value of 1 or more from events.
    int mainSeenAt = 0;
    int tipSeenAt = 0;
};

} // namespace

TEST_F(ProgramFolder, FirstStartShowsSplashMainWindowAndTipThenSavesOnClose)
{
    AppState app;
    // QPointer turns null when the form is deleted, which the close check further down relies on.
    QPointer<frmMain> form = start(app);
    ASSERT_TRUE(form);
    EXPECT_TRUE(splashSeen);
    EXPECT_GT(mainSeenAt, 0);
    EXPECT_GT(tipSeenAt, mainSeenAt);  // the tip of the day comes over the main window
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Quillframe Maker"));
    EXPECT_TRUE(form->isVisible());
    ASSERT_FALSE(browser->navigations.isEmpty());
    EXPECT_TRUE(browser->navigations.last().toLocalFile().endsWith(QStringLiteral("bookshelf_files/blank.htm")));
    // Both default shelves, made with their templates and options.
    const QString shared = dir.filePath(QStringLiteral("home/.local/share/qframes"));
    const QString personal = dir.filePath(QStringLiteral("home/Documents/qframes"));
    for (const QString &folder : {shared, personal}) {
        EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/options.xml"))) << folder.toStdString();
        EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/qfx_slide.xsl"))) << folder.toStdString();
    }
    EXPECT_EQ(app.Bookshelves.value(app.MainShelfName), shared);
    EXPECT_EQ(app.Bookshelves.value(app.GetLangText(QStringLiteral("mybk"))), personal);
    QStringList keys;
    for (const ShelfNode &node : form->shelfTree().nodes())
        if (node.parent().isNull())
            keys << node.key();
    EXPECT_EQ(keys, (QStringList{"k0", "k1", "k2"}));  // shelves stand beside the root
    EXPECT_EQ(form->shelfTree().findNode(QStringLiteral("k1")).text(), app.MainShelfName);
    EXPECT_EQ(form->shelfTree().findNode(QStringLiteral("k2")).tag(), personal);
    // Offline: the first shelf ends selected.
    EXPECT_EQ(form->shelfTree().selectedNode().key(), QStringLiteral("k1"));
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->objectName() == QLatin1String("frmSplash1") && w->isVisible());
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.texts().join('\n').toStdString();
    // The configuration is only written on close, not during start-up.
    EXPECT_FALSE(QFile::exists(config()));

    // Changed after start so the saved file can be shown to carry values that were not in the
    // defaults.
    app.settings.displayTitles = true;
    app.settings.noiseWords = QStringLiteral("and or");
    form->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.isNull());  // the window deletes itself when closed

    XmlDocument doc;
    ASSERT_TRUE(doc.load(config()));
    EXPECT_EQ(doc.root().name(), QStringLiteral("configuration"));
    EXPECT_FALSE(doc.selectElement(QStringLiteral("/configuration/settings")).isNull());
    EXPECT_FALSE(doc.selectElement(QStringLiteral("/configuration/bookshelves")).isNull());

    // This second start reads the file written by the first close; showTips is not changed, so it
    // keeps its default value true.
    AppState second;
    QPointer<frmMain> again = start(second);
    ASSERT_TRUE(again);
    EXPECT_TRUE(second.settings.displayTitles);
    EXPECT_EQ(second.settings.noiseWords, QStringLiteral("and or"));
    EXPECT_TRUE(second.settings.showTips);
    again->close();
}

TEST_F(ProgramFolder, MalformedConfigurationWarnsStartsWithDefaultsAndIsKept)
{
    // Cut off mid-element, so the file cannot be parsed.
    const QByteArray broken = "<configuration><settings><setting><key>showTips</key><value>False";
    qfm::test::writeFile(config(), broken);
    AppState app;
    QPointer<frmMain> form = start(app);
    ASSERT_TRUE(form);
    EXPECT_TRUE(app.settings.showTips);  // the defaults
    EXPECT_GT(tipSeenAt, 0);
    ASSERT_EQ(reporter.messages.size(), 1);
    // The warning names the backup copy, which holds the broken bytes unchanged.
    EXPECT_TRUE(reporter.messages[0].text.contains(QStringLiteral("qfconfig.xml.bad")));
    EXPECT_EQ(qfm::test::readFile(config() + QStringLiteral(".bad")), broken);
    form->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(qfm::test::readFile(config() + QStringLiteral(".bad")), broken);
    XmlDocument doc;
    // Closing writes a new, readable configuration in place of the broken one, while the backup
    // stays.
    EXPECT_TRUE(doc.load(config()));
}

TEST_F(ProgramFolder, ActivationKeepsACancelGivenDuringALongOperation)
{
    AppState app;
    QPointer<frmMain> form = start(app);
    ASSERT_TRUE(form);
    {
        // op marks a long operation as running until the end of this block.
        auto op = app.cancel.begin();
        app.cancel.cancel();
        form->activated();
        EXPECT_TRUE(app.cancel.CancelFlag());
    }
    // With no operation running, activation clears a Cancel left over, so
    // the next long operation starts uncancelled.
    form->activated();
    EXPECT_FALSE(app.cancel.CancelFlag());
    form->close();
}

TEST_F(ProgramFolder, DefaultShelvesGetTheirOwnOptionsAndKeepOnesTheyHave)
{
    const QString shared = dir.filePath(QStringLiteral("home/.local/share/qframes"));
    const QString personal = dir.filePath(QStringLiteral("home/Documents/qframes"));
    // The shipped support folder brings an options file of its own; the
    // shelves must not take it for theirs.
    ASSERT_TRUE(QFile::exists(dir.filePath(QStringLiteral("bookshelf_files/options.xml"))));
    AppState app;
    QPointer<frmMain> form = start(app);
    ASSERT_TRUE(form);
    // The markers #unreadable and #missing keep a file that cannot be read, or a missing element,
    // apart from an element with empty text.
    const auto option = [](const QString &folder, const char *key) {
        XmlDocument doc;
        if (!doc.load(folder + QStringLiteral("/options.xml")))
            return QStringLiteral("#unreadable");
        const XmlElement element =
            doc.selectElement(QStringLiteral("/options/") + QLatin1String(key));
        return element.isNull() ? QStringLiteral("#missing") : element.text();
    };
    const struct {
        QString folder;
        QString name;
        QString description;
    } shelves[] = {
        {shared, QStringLiteral("Local Bookshelf"), QStringLiteral("Default Local Bookshelf")},
        {personal, app.GetLangText(QStringLiteral("mybk")), QStringLiteral("Default Bookshelf")},
    };
    for (const auto &shelf : shelves) {
        SCOPED_TRACE(shelf.folder.toStdString());
        EXPECT_EQ(option(shelf.folder, "bookshelfName"), shelf.name);
        EXPECT_EQ(option(shelf.folder, "description"), shelf.description);
        EXPECT_EQ(option(shelf.folder, "saveHighRes"), QStringLiteral("False"));
        EXPECT_EQ(option(shelf.folder, "maxImageWidth"), QString::number(app.settings.maxWidth));
        EXPECT_EQ(option(shelf.folder, "maxImageHeight"), QString::number(app.settings.maxHeight));
        EXPECT_EQ(option(shelf.folder, "thumbnailHeight"),
                  QString::number(app.settings.thumbnailHeight));
        EXPECT_EQ(option(shelf.folder, "maxHRWidth"), QString::number(app.settings.maxHRWidth));
        EXPECT_EQ(option(shelf.folder, "imgCompression"), QStringLiteral("2"));
    }
    form->close();
    QCoreApplication::processEvents();

    // A shelf's own options file, changed by its author, stays as it is.
    const QByteArray mine = "<?xml version=\"1.0\"?>\n<options><bookshelfName>Garden</bookshelfName>"
                            "</options>\n";
    // A file with only one option: if start-up rewrote it, the bytes would differ.
    qfm::test::writeFile(shared + QStringLiteral("/options.xml"), mine);
    AppState second;
    QPointer<frmMain> again = start(second);
    ASSERT_TRUE(again);
    EXPECT_EQ(qfm::test::readFile(shared + QStringLiteral("/options.xml")), mine);
    again->close();
}

TEST_F(ProgramFolder, KeyPressOnTheSplashDuringTheLoadStepLetsTheProgramStart)
{
    // The key press is posted, not sent, so the splash gets it the next time the event loop runs
    // during the load step.
    beforeLoad = [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("frmSplash1"))
                QCoreApplication::postEvent(
                    w, new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" ")));
    };
    AppState app;
    QPointer<frmMain> form = start(app);
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(app.MainShelfName, app.GetLangText(QStringLiteral("mnbk")));
    EXPECT_EQ(form->shelfTree().findNode(QStringLiteral("k2")).text(), app.GetLangText(QStringLiteral("mybk")));
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_NE(w->objectName(), QStringLiteral("frmSplash1"));  // gone once start-up is over
    form->close();
}

TEST_F(ProgramFolder, AFailedStartIsNamedByWhereItFailed)
{
    // The main window is made, then it loads (and asks for the connection).
    struct Case {
        const char *where;
        std::function<void()> *step;
        QString message;
    } cases[] = {
        {"making the main window", &beforeLoad, QStringLiteral("Error in Main: no memory left")},
        {"its load step", &duringNetworkQuery, QStringLiteral("MainForm: no memory left")},
    };
    // The fixture's hooks and reporter are shared by both cases, so each round clears them before
    // arming its own step.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.where);
        reporter.messages.clear();
        beforeLoad = {};
        duringNetworkQuery = {};
        *c.step = [] { throw std::runtime_error("no memory left"); };
        AppState app;
        // A failed start yields nullptr, and the reported message's prefix says which stage
        // failed.
        EXPECT_EQ(start(app), nullptr);
        EXPECT_EQ(reporter.texts(), QStringList{c.message});
        EXPECT_EQ(app.MainForm, nullptr);
        for (QWidget *w : QApplication::topLevelWidgets())
            EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
    }
}

TEST_F(ProgramFolder, SplashSecondSleepsOnATimer)
{
    // A wait that polls instead of sleeping wakes the event loop without
    // pause; asleep, it wakes for the few timers and events there are.
    int wakeUps = 0;
    // The dispatcher's awake signal counts each time the event loop wakes during start.
    const QMetaObject::Connection counting = QObject::connect(
        QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, [&] { ++wakeUps; });
    AppState app;
    QPointer<frmMain> form = start(app);
    // Disconnected before any ASSERT can return, so the lambda never touches wakeUps after it goes
    // out of scope.
    QObject::disconnect(counting);
    ASSERT_TRUE(form);
    // A loose bound: a sleeping wait stays far below it, while a polling wait would go far above
    // it.
    EXPECT_LT(wakeUps, 1000);
    form->close();
}

TEST_F(ProgramFolder, WithoutAProbeSiteTheSystemsNetworkStateDecides)
{
    for (const bool connected : {true, false}) {
        SCOPED_TRACE(connected ? "online" : "offline");
        AppState app;
        // With no site URL, only the given connected flag decides IsOnline.
        QPointer<frmMain> form = start(app, {connected, ConnectionState::Lan});
        ASSERT_TRUE(form);
        EXPECT_TRUE(app.settings.siteURL.isEmpty());
        EXPECT_EQ(app.IsOnline, connected);
        // No site, so no start page: the blank page either way.
        ASSERT_FALSE(browser->navigations.isEmpty());
        EXPECT_TRUE(browser->navigations.last().toLocalFile().endsWith(QStringLiteral("bookshelf_files/blank.htm")));
        form->close();
        QCoreApplication::processEvents();
    }
}

TEST_F(ProgramFolder, ClosingDuringALongOperationWaitsForItAndCancelsIt)
{
    AppState app;
    QPointer<frmMain> form = start(app);
    ASSERT_TRUE(form);
    {
        auto op = app.cancel.begin();
        // BusyPointer on the main form stands for the yielding long operation that the queued
        // close lands in.
        const BusyPointer busy(app.MainForm);
        // The close arrives while the operation yields.
        QMetaObject::invokeMethod(form.data(), [&form] { form->close(); }, Qt::QueuedConnection);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        ASSERT_TRUE(form);
        EXPECT_TRUE(form->isVisible());
        // The close is held back: the form stays, the running operation is cancelled and nothing
        // is saved yet.
        EXPECT_TRUE(app.cancel.CancelFlag());
        EXPECT_FALSE(QFile::exists(config()));
    }
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    // Deferred deletions are flushed explicitly so the form's self-deletion has run before the
    // check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
    EXPECT_TRUE(QFile::exists(config()));  // the shutdown ran once the operation was over
}

TEST_F(ProgramFolder, UnreadableConfigurationThatCannotBeCopiedIsLeftAsItIs)
{
    const QByteArray broken = "<configuration><settings><setting><key>showTips</key><value>False";
    qfm::test::writeFile(config(), broken);
    // Writing a file inside config.bad makes that name a folder, so the broken file cannot be
    // copied there.
    qfm::test::writeFile(config() + QStringLiteral(".bad/inside"), "x");
    AppState app;
    QPointer<frmMain> form = start(app);
    ASSERT_TRUE(form);
    ASSERT_EQ(reporter.messages.size(), 1);
    EXPECT_FALSE(reporter.messages[0].text.contains(QStringLiteral("was kept")))
        << reporter.messages[0].text.toStdString();
    form->close();
    QCoreApplication::processEvents();
    // Even after close the broken file is left as it was and not overwritten.
    EXPECT_EQ(qfm::test::readFile(config()), broken);
    // The close says that the settings were not saved.
    ASSERT_EQ(reporter.messages.size(), 2);
    EXPECT_TRUE(reporter.messages[1].text.startsWith(QStringLiteral("Main Form Unload: ")));
}
