// The global hot key pressed while one of the program's message boxes is up
// outside a command, on a real X server with a window manager, with the
// program's own message boxes, driven as a user would through the X server
// (xdotool): the box's event loop reads the key, and the capture waits for
// the box's answer.
#include "EditorKeysX11.h"
#include "capture/frmLEAD.h"
#include "core/windows/QtMessageReporter.h"

#include <QAbstractButton>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

using namespace qfm;
using qfm::test::waitUntil;
using qfm::test::xdotool;

namespace {

const QString kVideo = QStringLiteral("{provider:'file',vid:'clip.mp4',height:'240',width:'320'}");

bool clickAt(const QWidget *widget)
{
    const QPoint at = widget->mapToGlobal(widget->rect().center());
    return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                    QStringLiteral("click"), QStringLiteral("1")});
}

class MessageBoxKeysX11 : public test::EditorKeysX11 {
  protected:
    void SetUp() override
    {
        test::EditorKeysX11::SetUp();
        if (HasFatalFailure())
            return;
        app.reporter = &boxes;
        app.OptSnapNext = false;
        openEditor();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(
            waitUntil([&] { return imagingAtRest() && apply() && apply()->isVisible(); }, 30000))
            << "the imaging window did not show the video's size";
        QObject::connect(&editor->toolbar(), &EditorToolbar::commandStarted,
                         [this] { ++commands; });
    }

    void TearDown() override
    {
        test::EditorKeysX11::TearDown();
        app.reporter = &app.silentReporter;
    }

    /// Page 1 plays a video file of the book.
    bool writePage(clsLab &writer, int page) override
    {
        return page != 1 || writer.setCurrentPic(kVideo).ok();
    }

    bool imagingAtRest() const
    {
        const QWidget &imaging = editor->imagingForm();
        return editor->isVisible() && imaging.isVisible() &&
               imaging.frameGeometry() != imaging.geometry() && test::placeKnown(&imaging);
    }
    QPushButton *apply() const
    {
        return editor->imagingForm().findChild<QPushButton *>(QStringLiteral("Command1"));
    }
    QLineEdit *width() const
    {
        return editor->imagingForm().findChild<QLineEdit *>(QStringLiteral("txtWidth"));
    }
    QMessageBox *boxUp() const
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        return box && box->isVisible() && box->isActiveWindow() ? box : nullptr;
    }
    QString picture() const { return book.labPath() + QStringLiteral("pic01.png"); }
    QString pictureField()
    {
        const std::int16_t kept = book.SlideIndex;
        book.SlideIndex = 1;
        const QString field = book.CurrentPic();
        book.SlideIndex = kept;
        return field;
    }

    QtMessageReporter boxes{QStringLiteral("Quillframe Maker")};
    int commands = 0;
};

} // namespace

TEST_F(MessageBoxKeysX11, TheHotKeyPressedWhileTheImagingWindowsMessageIsUpCapturesOnceItIsAnswered)
{
    // A width the page cannot take: Apply says so in a message box.
    width()->setText(QStringLiteral("wide"));
    struct {
        bool pressed = false;
        bool read = false;
        bool waiting = false;
        int commands = -1;
        bool written = true;
        QString field;
        bool stillUp = false;
        bool answered = false;
    } whileUp;
    test::WhileACommandRuns author(
        [&] { return boxUp() != nullptr; },
        [&] {
            whileUp.pressed = xdotool({QStringLiteral("key"), QStringLiteral("ctrl+F11")});
            // Once the program has read the key pressed after it,
            // it has read the hot key and served it.
            whileUp.read = lastKey.pressAndWait([] { return true; });
            whileUp.waiting = editor->toolbar().hasWaitingPresses();
            whileUp.commands = commands;
            whileUp.written = QFile::exists(picture());
            whileUp.field = pictureField();
            QMessageBox *box = boxUp();
            whileUp.stillUp = box != nullptr;
            if (!box)
                return;
            // OK, clicked; the box stays on top of every window.
            whileUp.answered = clickAt(box->button(QMessageBox::Ok)) &&
                               waitUntil([&] { return !box->isVisible(); }, 30000);
            // Else answered here, so that the test goes on.
            if (!whileUp.answered)
                box->done(QMessageBox::Ok);
        });
    ASSERT_TRUE(clickAt(apply()));
    ASSERT_TRUE(
        waitUntil([&] { return author.done() && !QApplication::activeModalWidget(); }, 60000))
        << "the message box did not come up, or was not answered";
    ASSERT_TRUE(whileUp.pressed && whileUp.read)
        << "the hot key was not pressed while the box was up";
    ASSERT_TRUE(whileUp.answered) << "the box was not answered";
    EXPECT_TRUE(whileUp.stillUp);
    EXPECT_TRUE(whileUp.waiting) << "the hot key did not wait for the box's answer";
    EXPECT_EQ(whileUp.commands, 0) << "a command ran inside the message box's loop";
    EXPECT_FALSE(whileUp.written) << "a capture was written while the box was up";
    EXPECT_EQ(whileUp.field, kVideo) << "the page lost its video while the box was up";

    // Answered: the capture acts, once.
    ASSERT_TRUE(waitUntil([&] { return commands >= 1 && idle(); }, 60000))
        << "the capture never ran";
    ASSERT_TRUE(lastKey.pressAndWait([&] { return idle(); }));
    EXPECT_EQ(commands, 1);
    EXPECT_TRUE(QFile::exists(picture()));
    EXPECT_EQ(pictureField(), QStringLiteral("pic01.png"));
}
