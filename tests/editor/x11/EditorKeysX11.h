// The page editor on a real X server with a window manager, for the tests
// that press its keys through the X server as a user would (xdotool): the
// eight-page tour book, the editor open on its first page with the focus in
// its text, and the waits until the program has taken in every key pressed
// so far and until something holds inside a command's own loop.
#pragma once

#include "../EditorTestSupport.h"
#include "TestSupport.h"
#include "X11Waits.h"
#include "book/clsLab.h"
#include "core/AppState.h"
#include "editor/EditorToolbar.h"
#include "editor/FakeHtmlEditor.h"
#include "editor/frmTutorialEdit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <utility>

namespace qfm::test {

class EditorKeysX11 : public ::testing::Test {
  public:
    /// The tour book's pages, each with its own text.
    static constexpr int kPages = 8;
    static QString pageText(int page) { return QStringLiteral("<p>Page %1</p>").arg(page); }

  protected:
    void SetUp() override
    {
        app.reporter = &reporter;
        app.ProgramFolder = QStringLiteral(QFM_BUILT_PROGRAM_DIR);
        app.OptArea = false;
        app.OptSnapNext = true;
        app.OptTop = false;
        app.settings.snapWait = 0;
        book.DefaultAuthor = QStringLiteral("Ann");
        ASSERT_TRUE(placeTourBook(book, dir.path()));
        ASSERT_TRUE(writeTourBook(dir.path(), kPages, pageText, [this](clsLab &writer, int page) {
            return writePage(writer, page);
        }));
    }

    void TearDown() override
    {
        if (editor)
            editor->mnuExit_Click();
        waitUntil([&] { return !editor; }, 10000);
    }

    /// What a test adds to each page of the book as it is written.
    virtual bool writePage(clsLab &, int) { return true; }

    /// Opens the book in the editor on page 1, the focus in its text.
    void openEditor()
    {
        editor = new frmTutorialEdit(app, book, host,
                                     [](QWidget *) { return std::make_unique<FakeHtmlEditor>(); });
        ASSERT_TRUE(editor->load());
        ASSERT_EQ(book.MaxCount(), kPages);
        html = dynamic_cast<FakeHtmlEditor *>(&editor->htmlEditor());
        ASSERT_TRUE(html);
        text()->setFocusPolicy(Qt::StrongFocus);
        editor->showWithImagingWindow();
        ASSERT_TRUE(waitUntil([&] { return editor->isVisible() && editor->isActiveWindow(); }));
        text()->setFocus();
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == text(); }, 10000));
        goTo(1);
    }

    QWidget *text() const { return editor->htmlEditor().widget(); }

    /// No command runs and no press waits for its turn, the editor shown.
    bool idle() const
    {
        return editor && !editor->toolbar().isCommandRunning() &&
               !editor->toolbar().hasWaitingPresses() && editor->isVisible();
    }

    /// Waits until the program has taken in every key pressed so far and
    /// the commands they started have ended.
    void settle()
    {
        ASSERT_TRUE(lastKey.pressAndWait([&] { return idle(); }))
            << "the editor did not come to rest";
    }

    /// Presses `keys` once and waits until the command has ended.
    void press(const QString &keys)
    {
        ASSERT_TRUE(xdotool({QStringLiteral("key"), keys}));
        settle();
    }

    /// Goes to `page` as the page list does.
    void goTo(int page)
    {
        editor->session().mnuSlide_Click(page - 1);
        ASSERT_EQ(book.SlideIndex, page);
    }

    QTemporaryDir dir;
    AppState app;
    RecordingReporter reporter;
    clsLab book{app};
    TestMainHost host;
    LastKey lastKey;
    QPointer<frmTutorialEdit> editor;
    FakeHtmlEditor *html = nullptr;
};

/// Does what the author does while a command runs its own loop (a
/// capture's wait, a dialog, the editor page's answer awaited): `action`
/// runs once, from within that loop, as soon as `when` holds. It only runs
/// other programs (xdotool), so the command's loop takes nothing in that it
/// would not take anyway.
class WhileACommandRuns {
  public:
    WhileACommandRuns(std::function<bool()> when, std::function<void()> action)
        : m_when(std::move(when)), m_action(std::move(action))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (m_done || !m_when())
                return;
            m_done = true;
            m_timer.stop();
            m_action();
        });
        m_timer.start(5);
    }
    bool done() const { return m_done; }

  private:
    std::function<bool()> m_when;
    std::function<void()> m_action;
    QTimer m_timer;
    bool m_done = false;
};

} // namespace qfm::test
