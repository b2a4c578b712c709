// Display-mode switching on a real X server (Xvfb) through XRandR.
#include "BuiltProgram.h"
#include "TestSupport.h"
#include "core/LanguageTexts.h"
#include "core/Twips.h"
#include "core/clsHash.h"
#include "core/clsXMLConfig.h"
#include "core/clsVidDisplay.h"
#include "platform/display/DisplayModes.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSize>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

// Last: the X headers define macros (None, Status, ...) that clash with the
// names of the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include "ScreenModes.h"

using namespace qfm;

namespace {

QSize rootSize(Display *display)
{
    Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    XGetGeometry(display, DefaultRootWindow(display), &root, &x, &y, &width, &height, &border,
                 &depth);
    return QSize(int(width), int(height));
}

// The screen's size in millimetres as a program starting now would see it
// (a connection keeps the size it was given when it opened).
std::pair<int, int> freshMillimetres()
{
    Display *fresh = XOpenDisplay(nullptr);
    if (!fresh)
        return {};
    const std::pair<int, int> size(DisplayWidthMM(fresh, DefaultScreen(fresh)), DisplayHeightMM(fresh, DefaultScreen(fresh)));
    XCloseDisplay(fresh);
    return size;
}

// The size of the screen as a connection opened now sees it.
QSize freshRootSize()
{
    Display *fresh = XOpenDisplay(nullptr);
    if (!fresh)
        return {};
    const QSize size = rootSize(fresh);
    XCloseDisplay(fresh);
    return size;
}

// The assembled program, started on a program folder of its own with the
// user's folders inside it.
class RealProgram {
public:
    explicit RealProgram(const QString &folder)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString home = QDir(folder).filePath(QStringLiteral("home"));
        env.insert(QStringLiteral("QFM_PROGRAM_FOLDER"), folder);
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        QDir().mkpath(home);
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(QStringLiteral(QFM_BUILT_PROGRAM_DIR "/qfm"), {});
    }
    ~RealProgram()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

    bool running() { return m_process.state() != QProcess::NotRunning; }
    void killHard()
    {
        m_process.kill();  // SIGKILL: no handler of the program runs
        m_process.waitForFinished(10000);
    }
    // Closes the main window as the user does, through the window manager.
    bool closeNormally()
    {
        return test::waitUntil([&] {
            if (!running())
                return true;
            QProcess::execute(QStringLiteral("sh"),
                              {QStringLiteral("-c"),
                               QStringLiteral("for id in $(xdotool search --onlyvisible --name '^Quillframe Maker$'); "
                                              "do wmctrl -i -c $id; done")});
            return m_process.waitForFinished(1000);
        }, 60000) && m_process.exitStatus() == QProcess::NormalExit;
    }

private:
    QProcess m_process;
};

bool windowShown(const QString &name)
{
    return test::xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                          QLatin1Char('^') + name + QLatin1Char('$')});
}

QString activeWindowName()
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")});
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The main window's size as the last normal close saved it, in twips.
QSizeF savedMainSize(const QString &folder)
{
    clsXMLConfig config(QDir(folder).filePath(QStringLiteral("qfconfig.xml")));
    clsHash settings;
    clsHash shelves;
    if (config.ReadConfig(settings, shelves) != clsXMLConfig::ReadResult::Read)
        return {};
    return QSizeF(settings.value(QStringLiteral("MainWidth")).toDouble(),
                  settings.value(QStringLiteral("MainHeight")).toDouble());
}

} // namespace

TEST(DisplayModesX11, SwitchesTo800x600AndBack)
{
    Display *display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    qfm::test::addMode800(display);
    const QSize start = rootSize(display);
    ASSERT_GT(start.width(), 800);
    const std::pair<int, int> startMillimetres = freshMillimetres();
    ASSERT_GT(startMillimetres.first, 0);

    const std::unique_ptr<IDisplayModes> modes = createDisplayModes();
    clsVidDisplay vid;
    vid.Class_Initialize(modes.get());
    ASSERT_FALSE(vid.displayModes().empty());
    LanguageTexts texts;
    qfm::test::RecordingReporter reporter;

    // "no change" touches nothing.
    vid.lowRes = QStringLiteral("no change");
    EXPECT_TRUE(vid.Check(0, reporter, texts));
    vid.ChangeToLow(0, reporter, texts);
    EXPECT_EQ(rootSize(display), start);
    EXPECT_TRUE(vid.InInitialState);
    EXPECT_TRUE(reporter.messages.isEmpty());

    vid.lowRes = QStringLiteral("800");
    ASSERT_TRUE(vid.Check(0, reporter, texts));
    vid.ChangeToLow(0, reporter, texts);
    EXPECT_EQ(reporter.texts(), QStringList{QStringLiteral("3124")})
        << reporter.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(rootSize(display), QSize(800, 600));
    DisplayMode now;
    ASSERT_TRUE(modes->current(now));
    EXPECT_EQ(QSize(now.width, now.height), QSize(800, 600));
    EXPECT_FALSE(vid.InInitialState);
    EXPECT_TRUE(vid.OKToShoot);
    EXPECT_EQ(vid.pixelWidth, 800);

    vid.ChangeToDefault(reporter);
    EXPECT_EQ(rootSize(display), start);
    // The dots per inch are those of before the switch.
    EXPECT_EQ(freshMillimetres(), startMillimetres);
    EXPECT_TRUE(vid.InInitialState);
    EXPECT_EQ(reporter.messages.size(), 1);
    XCloseDisplay(display);
}

TEST(DisplayModesX11, AProgramKilledInACaptureModeLeavesTheScreenAsItWasAfterItsNextStart)
{
    Display *display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    qfm::test::addMode800(display);
    XCloseDisplay(display);
    const QSize start = freshRootSize();
    ASSERT_GT(start.width(), 800);

    QTemporaryDir dir;
    ASSERT_TRUE(test::copyBuiltTemplates(dir.path()));
    test::writeTestConfig(dir.path());
    const auto mainWindowUp = [] { return windowShown(QStringLiteral("Quillframe Maker")); };

    // A normal run on the full screen gives the size to keep.
    QSizeF fullScreenSize;
    {
        RealProgram program(dir.path());
        ASSERT_TRUE(test::waitUntil(mainWindowUp, 120000));
        ASSERT_TRUE(program.closeNormally());
        fullScreenSize = savedMainSize(dir.path());
        ASSERT_GT(fullScreenSize.width(), 800 * kTwipsPerPixel);
    }

    // A new book with the 800 x 600 capture choice switches the screen; the
    // program is then ended with no chance to switch back.
    {
        RealProgram program(dir.path());
        ASSERT_TRUE(test::waitUntil(mainWindowUp, 120000));
        // On a loaded machine the window manager can refuse an activation
        // that comes while it is still placing the window: asked again.
        ASSERT_TRUE(test::waitUntil([] {
            return test::xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                  QStringLiteral("--name"), QStringLiteral("^Quillframe Maker$"),
                                  QStringLiteral("windowactivate"), QStringLiteral("--sync")});
        })) << "the main window could not be activated";
        ASSERT_TRUE(test::xdotool({QStringLiteral("key"), QStringLiteral("ctrl+n")}));
        ASSERT_TRUE(test::waitUntil([] { return activeWindowName() == QLatin1String("New Book"); }, 60000));
        // The shelf box has the focus: type, category and title follow it;
        // back past the shelf box come Cancel, OK, the copy box and the
        // capture choices, where Up moves from "No change" to 800 x 600;
        // back past the copyright fields comes the author.
        const auto key = [](const char *keys) {
            return test::xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("100"),
                                  QString::fromLatin1(keys)});
        };
        const auto type = [](const char *text) {
            return test::xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("50"),
                                  QString::fromLatin1(text)});
        };
        ASSERT_TRUE(key("Tab") && key("ctrl+a") && type("Tools"));
        ASSERT_TRUE(key("Tab") && key("ctrl+a") && type("Office"));
        ASSERT_TRUE(key("Tab") && key("ctrl+a") && type("Tour"));
        for (int i = 0; i < 7; ++i)
            ASSERT_TRUE(key("shift+Tab"));
        ASSERT_TRUE(key("Up"));
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(key("shift+Tab"));
        ASSERT_TRUE(key("ctrl+a") && type("Ann") && key("Return"));
        // The question before the switch, answered with OK.
        ASSERT_TRUE(test::waitUntil([] { return activeWindowName() == QLatin1String("Quillframe Maker"); }, 60000));
        ASSERT_TRUE(key("Return"));
        ASSERT_TRUE(test::waitUntil([] { return freshRootSize() == QSize(800, 600); }, 60000));
        program.killHard();
    }
    ASSERT_EQ(freshRootSize(), QSize(800, 600));

    // The next start puts the screen back before the main window takes its
    // size; a normal close then saves the full-screen size again.
    {
        RealProgram program(dir.path());
        ASSERT_TRUE(test::waitUntil(mainWindowUp, 120000));
        EXPECT_EQ(freshRootSize(), start);
        ASSERT_TRUE(program.closeNormally());
    }
    EXPECT_EQ(freshRootSize(), start);
    const QSizeF afterRestart = savedMainSize(dir.path());
    EXPECT_GE(afterRestart.width(), fullScreenSize.width());
    EXPECT_GE(afterRestart.height(), fullScreenSize.height());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("qfdisplaymode.txt"))));
}
