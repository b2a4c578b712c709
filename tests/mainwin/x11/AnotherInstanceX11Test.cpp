// Two instances of the assembled program on one shelf and one program
// folder, each its own process, driven through the X server as a user would
// (xdotool's keys and clicks): instance A edits a book and inserts a page;
// instance B then tries Edit Book... and OK, Rename and Delete on that book.
// B is refused with a message each time, before the command's own window,
// in a box that stands above A's editor (which stays on top), and A's book
// stays as A wrote it.
#include "book/clsLab.h"
#include "core/AppState.h"
#include "platform/fs/FileSys.h"
#include "BuiltProgram.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>
#include <memory>

using namespace qfm;
using qfm::test::readFile;
using qfm::test::waitUntil;
using qfm::test::xdotool;
using qfm::test::xdotoolOutput;

namespace {

const QString kMainTitle = QStringLiteral("Quillframe Maker");
const QString kPropertiesTitle = QStringLiteral("Editing page");
const QString kImagingTitle = QStringLiteral("Page Image");
// Where the shelf "Mine", the fourth node of the tree, stands in a
// maximised main window.
const int kShelfNodeX = 64;
const int kShelfNodeY = 84;
// Where A's editor is moved: right of B's tree, over the middle.
const int kEditorLeft = 420;

// The size of X window `window`; empty when it is gone.
QSize windowSize(const QString &window)
{
    const std::optional<QString> geometry =
        xdotoolOutput({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
    QSize size;
    for (const QString &line : geometry.value_or(QString()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("WIDTH=")))
            size.setWidth(line.mid(6).toInt());
        if (line.startsWith(QLatin1String("HEIGHT=")))
            size.setHeight(line.mid(7).toInt());
    }
    return size;
}

// One instance of the program: a process of the built executable.
class Instance {
public:
    explicit Instance(const QString &programFolder)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QFM_PROGRAM_FOLDER"), programFolder);
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(QStringLiteral(QFM_BUILT_PROGRAM_DIR "/qfm"), {});
    }
    ~Instance()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }

    qint64 pid() const { return m_process.processId(); }

    // The visible windows of this process whose names match `name`.
    QStringList windows(const QString &name = QStringLiteral(".*")) const
    {
        const std::optional<QString> found =
            xdotoolOutput({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                           QString::number(pid()), QStringLiteral("--name"), name});
        return found ? found->split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList();
    }

    // The first visible window of this process whose name matches `name`.
    QString window(const QString &name) const { return windows(name).value(0); }

    // The main window: the program's title on a window that fills the
    // screen (its message boxes bear the title too).
    bool waitForMainWindow()
    {
        return m_process.waitForStarted() &&
               waitUntil(
                   [&] {
                       m_main.clear();
                       for (const QString &found :
                            windows(QLatin1Char('^') + kMainTitle + QLatin1Char('$')))
                           if (windowSize(found).width() > 1000)
                               m_main = found;
                       return !m_main.isEmpty();
                   },
                   120000);
    }

    QString mainWindow() const { return m_main; }

    // The active window when it is one of this process's other than its
    // main window.
    QString otherActiveWindow() const
    {
        const std::optional<QString> active = xdotoolOutput({QStringLiteral("getactivewindow")});
        if (!active || active->isEmpty() || *active == m_main)
            return {};
        const std::optional<QString> owner = xdotoolOutput({QStringLiteral("getwindowpid"), *active});
        return owner && owner->toLongLong() == pid() ? *active : QString();
    }

    // Activates the main window and selects the book "Tour" in its tree
    // with a click on its shelf and keys: "*" opens the shelf's folders, and
    // the book stands four rows below the shelf. The program takes the
    // click and the keys in the order they were made, each in turn (a move
    // of the cursor lays out the rows that "*" opened first).
    bool selectTour()
    {
        return xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_main}) &&
               xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), m_main,
                        QString::number(kShelfNodeX), QString::number(kShelfNodeY),
                        QStringLiteral("click"), QStringLiteral("1")}) &&
               xdotool({QStringLiteral("key"), QStringLiteral("asterisk"), QStringLiteral("Down"),
                        QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down")});
    }

    // The tree's context menu of the selected node (Esc), then `keys`: the
    // menu opens as the program takes the Esc, before the keys after it.
    bool bookMenu(const QStringList &keys)
    {
        QStringList arguments{QStringLiteral("key"), QStringLiteral("Escape"),
                              QStringLiteral("key"), QStringLiteral("--delay"),
                              QStringLiteral("200")};
        return xdotool(arguments + keys);
    }

    // Closes with Esc, one by one, the windows other than the main one that
    // this process shows in front.
    void closeWhatCameUp()
    {
        for (int round = 0; round < 5; ++round) {
            const QString open = otherActiveWindow();
            if (open.isEmpty())
                return;
            xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
            waitUntil([&] { return otherActiveWindow() != open; }, 10000);
        }
    }

private:
    QProcess m_process;
    QString m_main;
};

// Clicks OK of the book-properties dialog `dialog`, which stands in its
// bottom right corner.
bool clickOk(const QString &dialog)
{
    if (!xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), dialog}))
        return false;
    const QSize size = windowSize(dialog);
    const int width = size.width(), height = size.height();
    return width > 200 && height > 100 &&
           xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), dialog, QString::number(width - 138),
                    QString::number(height - 26), QStringLiteral("click"), QStringLiteral("1")});
}

class AnotherInstanceX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = std::make_unique<test::ScopedHome>(dir.filePath(QStringLiteral("home")));
        ASSERT_TRUE(test::copyBuiltProgramFolder(dir.path()));
        shelf = dir.filePath(QStringLiteral("shelf"));
        // The page editor stays above all other windows.
        test::writeTestConfig(
            dir.path(), QStringLiteral("Mine"), shelf,
            "<setting><key>captureAlwaysOnTop</key><value>True</value></setting>");
        AppState writer;
        clsLab book(writer);
        book.TopDir = shelf + QLatin1Char('/');
        book.LabType = QStringLiteral("Tools");
        book.LabCategory = QStringLiteral("Office");
        book.CurrentFormat = QStringLiteral("Book");
        book.LabName = QStringLiteral("Tour");
        book.Description = QStringLiteral("Three pages");
        ASSERT_TRUE(QDir().mkpath(book.labPath()));
        for (int page = 1; page <= 3; ++page) {
            book.GoToSlide(std::int16_t(page));
            book.setCurrentText(QStringLiteral("<p>Text of page %1</p>").arg(page));
            book.setCurrentTitle(QStringLiteral("Page %1").arg(page));
        }
        ASSERT_TRUE(book.LabToXMLFile().ok());
        bookFolder = QDir(book.labPath()).absolutePath();
        bookFile = FileSys::join(bookFolder, QStringLiteral("qframe.xml"));
    }

    // Instance A opens "Tour" through Edit Book... and OK and inserts a
    // page (Alt+I), which writes the book file.
    void openInA(Instance &a)
    {
        const QByteArray before = readFile(bookFile);
        ASSERT_TRUE(a.waitForMainWindow());
        // A user who lands elsewhere closes what came up and tries again.
        QString dialog;
        for (int attempt = 0; attempt < 3 && dialog.isEmpty(); ++attempt) {
            if (attempt > 0)
                a.closeWhatCameUp();
            ASSERT_TRUE(a.selectTour());
            ASSERT_TRUE(a.bookMenu({QStringLiteral("Up"), QStringLiteral("Return")}));
            waitUntil([&] {
                dialog = a.window(QLatin1Char('^') + kPropertiesTitle + QLatin1Char('$'));
                return !dialog.isEmpty();
            }, 20000);
        }
        ASSERT_FALSE(dialog.isEmpty()) << "Edit Book... showed no dialog in A";
        ASSERT_TRUE(clickOk(dialog));
        ASSERT_TRUE(waitUntil([&] {
            return QFile::exists(FileSys::join(bookFolder, QStringLiteral(".qframe.lock"))) &&
                   a.window(QLatin1Char('^') + kPropertiesTitle + QLatin1Char('$')).isEmpty();
        }, 120000));
        // The editor, once its imaging window shows too: the window manager
        // hands the focus to each window as it maps it, and the editor takes
        // it back after. A key pressed in between goes to the imaging window.
        QString editor;
        ASSERT_TRUE(waitUntil([&] {
            if (a.window(QLatin1Char('^') + kImagingTitle + QLatin1Char('$')).isEmpty())
                return false;
            editor = a.otherActiveWindow();
            return !editor.isEmpty() &&
                   xdotoolOutput({QStringLiteral("getwindowname"), editor}) != kImagingTitle;
        }, 30000));
        // The editor shows once its page has loaded: it takes the key.
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("alt+i")}));
        ASSERT_TRUE(waitUntil([&] {
            const QByteArray now = readFile(bookFile);
            return !now.isEmpty() && now != before;
        }, 30000)) << "inserting a page did not write the book";
        held = readFile(bookFile);
        aEditor = editor;
    }

    QTemporaryDir dir;
    std::unique_ptr<test::ScopedHome> home;
    QString shelf, bookFolder, bookFile;
    QByteArray held;
    QString aEditor;
};

// The windows the window manager shows, from the bottom up.
QList<quint64> stackingOrder()
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    if (!xprop.waitForFinished(30000))
        return {};
    const QString text = QString::fromLocal8Bit(xprop.readAllStandardOutput());
    QList<quint64> order;
    for (const QString &id :
         text.section(QLatin1Char('#'), 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        order << id.trimmed().toULongLong(nullptr, 16);
    return order;
}

// Whether the window manager keeps `window` above the windows that are not.
bool staysOnTop(const QString &window)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_STATE")});
    return xprop.waitForFinished(30000) && QString::fromLocal8Bit(xprop.readAllStandardOutput())
                                               .contains(QLatin1String("_NET_WM_STATE_ABOVE"));
}

} // namespace

TEST_F(AnotherInstanceX11, BookThatAnEditorHoldsIsRefusedToTheOtherInstance)
{
    // What B does, and what a user would go on to do where B shows the
    // command's own window instead of refusing.
    struct Case {
        const char *command;
        QStringList keys;
        std::function<void(const QString &window)> goOn;
    };
    const auto press = [](const QStringList &keys) {
        return [keys](const QString &window) {
            xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
            xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("200")} + keys);
        };
    };
    const Case cases[] = {
        // The book-properties dialog: OK saves its fields.
        {"Edit Book...", {QStringLiteral("Up"), QStringLiteral("Return")},
         [](const QString &window) {
             xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
             xdotool({QStringLiteral("type"), QStringLiteral("Changed by B ")});
             clickOk(window);
         }},
        // The name prompt: a new name, Enter.
        {"Rename", {QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")},
         [](const QString &window) {
             xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
             xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("type"), QStringLiteral("Moved"),
                      QStringLiteral("key"), QStringLiteral("Return")});
         }},
        // The question: OK.
        {"Delete", {}, press({QStringLiteral("Return")})},
    };

    Instance a(dir.path());
    openInA(a);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(held.isEmpty());

    // The window manager marks the editor as it maps it, a moment after
    // the editor shows.
    ASSERT_TRUE(waitUntil([&] { return staysOnTop(aEditor); }))
        << "A's editor does not stay on top: "
        << xdotoolOutput({QStringLiteral("getwindowname"), aEditor}).value_or(QString()).toStdString();
    // The author moves A's editor over the middle of the screen, where B's
    // boxes open, clear of B's tree.
    ASSERT_TRUE(xdotool({QStringLiteral("windowmove"), QStringLiteral("--sync"), aEditor,
                         QString::number(kEditorLeft), QStringLiteral("150")}));

    Instance b(dir.path());
    ASSERT_TRUE(b.waitForMainWindow());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_TRUE(b.selectTour());
        if (c.keys.isEmpty())
            ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Delete")}));
        else
            ASSERT_TRUE(b.bookMenu(c.keys));
        QString shown;
        ASSERT_TRUE(waitUntil([&] {
            shown = b.otherActiveWindow();
            return !shown.isEmpty();
        }, 30000)) << "B showed nothing";
        // A message box of the program, not the command's own window (the
        // book-properties dialog, the name prompt). The box's text cannot
        // be read through the X server; the book on disk shows what B did.
        const std::optional<QString> name = xdotoolOutput({QStringLiteral("getwindowname"), shown});
        EXPECT_EQ(name.value_or(QString()), kMainTitle);
        // The box stands above A's editor, which stays on top, and above
        // every other window of A: none of it is cut off.
        const QList<quint64> order = stackingOrder();
        const qsizetype box = order.indexOf(shown.toULongLong());
        ASSERT_GE(box, 0) << "the box is not among the windows shown";
        for (const QString &window : a.windows()) {
            const qsizetype at = order.indexOf(window.toULongLong());
            const std::optional<QString> title =
                xdotoolOutput({QStringLiteral("getwindowname"), window});
            EXPECT_LT(at, box) << "B's box stands under A's window \""
                               << title.value_or(QString()).toStdString() << "\"";
        }
        // What the user does next harms nothing when B refused; where B did
        // not, what the command does is seen on disk once the window it
        // acted on has gone.
        c.goOn(shown);
        waitUntil([&] { return !b.windows().contains(shown); }, 30000);
        // Whatever B shows now is closed with Enter (the refusal's OK).
        for (int round = 0; round < 5; ++round) {
            const QString open = b.otherActiveWindow();
            if (open.isEmpty())
                break;
            xdotool({QStringLiteral("key"), QStringLiteral("Return")});
            waitUntil([&] { return b.otherActiveWindow() != open; }, 5000);
        }
        EXPECT_TRUE(QFileInfo(bookFolder).isDir());
        EXPECT_EQ(readFile(bookFile), held) << "A's book file was written over";
    }
    // A still holds its book.
    EXPECT_TRUE(QFile::exists(FileSys::join(bookFolder, QStringLiteral(".qframe.lock"))));
}
