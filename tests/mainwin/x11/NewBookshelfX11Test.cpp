// The real program on an X server: a new bookshelf made through its dialog
// with a chosen template, with the chooser's preview and the new shelf's
// page in the browser pane.
#include "core/AppState.h"
#include "mainwin/AppMain.h"
#include "mainwin/frmSelectTemplate.h"
#include "mainwin/IBrowserPane.h"
#include "mainwin/MainMenus.h"
#include "mainwin/ShelfTree.h"
#include "platform/fs/FileSys.h"
#include "BuiltProgram.h"
#include "OfflineMain.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

using namespace qfm;

namespace {

bool pageShown(IBrowserPane &pane, const QString &ending)
{
    return !pane.busy() && pane.address().path().endsWith(ending);
}

bool waitForPage(IBrowserPane &pane, const QString &ending)
{
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        if (pageShown(pane, ending))
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return false;
}

// Plays the user's part in a chain of modal dialogs from a timer: each step
// acts on the dialog of its name once that one is the active modal window,
// and is called again on later ticks until it says it is done. The timer
// never waits inside a step, so it works in whichever event loop runs it
// (a dialog's exec, or a yield while a dialog is still being built).
// Buttons are clicked through queued calls: the dialogs they open run
// their loops outside the timer, which keeps ticking in them. When the
// steps are not done by the deadline every modal dialog is rejected, so a
// stalled chain fails the test instead of hanging it.
class DialogScript : public QObject {
public:
    struct Step {
        QString dialog;
        std::function<bool(QWidget *)> act;
    };

    DialogScript(QList<Step> steps, int limitMs) : m_steps(std::move(steps)), m_deadline(limitMs)
    {
        connect(&m_timer, &QTimer::timeout, this, &DialogScript::tick);
        m_timer.start(50);
    }

    bool finished() const { return m_next == m_steps.size(); }
    /// The dialog of the first step not done ("" when all are).
    QString stalledAt() const { return finished() ? QString() : m_steps[m_next].dialog; }

    static void click(QWidget *dialog, const QString &button)
    {
        auto *target = dialog->findChild<QAbstractButton *>(button);
        if (target)
            QMetaObject::invokeMethod(target, &QAbstractButton::click, Qt::QueuedConnection);
    }

private:
    void tick()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (m_deadline.hasExpired()) {
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            else
                m_timer.stop();
            return;
        }
        if (finished()) {
            m_timer.stop();
            return;
        }
        if (modal && modal->isVisible() && modal->objectName() == m_steps[m_next].dialog
            && m_steps[m_next].act(modal))
            ++m_next;
    }

    QList<Step> m_steps;
    qsizetype m_next = 0;
    QDeadlineTimer m_deadline;
    QTimer m_timer;
};

} // namespace

TEST(NewBookshelfX11, ANewShelfWithThePaperTemplateShowsInTheTreeAndTheBrowser)
{
    QTemporaryDir dir;
    const qfm::test::ScopedHome home(dir.filePath(QStringLiteral("home")));
    ASSERT_TRUE(qfm::test::copyBuiltTemplates(dir.path()));
    qfm::test::writeTestConfig(dir.path());

    AppState app;
    qfm::test::RecordingReporter reporter;
    app.reporter = &reporter;
    app.ProgramFolder = dir.path();
    QPointer<frmMain> form = test::MainOffline(app);
    ASSERT_TRUE(form);
    const QString folder = dir.filePath(QStringLiteral("Paper Shelf"));

    QString previewTitle;
    QString previewPath;
    const QString paper = QStringLiteral("quillframe paper");
    DialogScript script(
        {{QStringLiteral("frmNewBookshelf"),
          [&](QWidget *dialog) {
              dialog->findChild<QLineEdit *>(QStringLiteral("text1_0"))->setText(folder);
              dialog->findChild<QLineEdit *>(QStringLiteral("text1_1"))->setText(QStringLiteral("Paper"));
              DialogScript::click(dialog, QStringLiteral("btnChange"));
              return true;
          }},
         {QStringLiteral("frmSelectTemplate"),
          [&](QWidget *dialog) {
              auto *chooser = qobject_cast<frmSelectTemplate *>(dialog);
              auto *combo = chooser->findChild<QComboBox *>(QStringLiteral("Combo1"));
              if (combo->currentText() != paper)
                  combo->setCurrentIndex(combo->findText(paper));
              // The preview shows the chosen template's own page.
              if (!pageShown(chooser->preview(), paper + QStringLiteral("/index.htm")))
                  return false;
              previewTitle = chooser->preview().title();
              previewPath = chooser->preview().address().toLocalFile();
              DialogScript::click(dialog, QStringLiteral("btnOK"));
              return true;
          }},
         {QStringLiteral("frmNewBookshelf"),
          [&](QWidget *dialog) {
              // The chooser's answer reaches the dialog once its loop has
              // ended, which can be a tick after the dialog is on top again.
              if (dialog->findChild<QLabel *>(QStringLiteral("lblBookshelfTemplate"))->text() != paper)
                  return false;
              DialogScript::click(dialog, QStringLiteral("Command1_0"));
              return true;
          }}},
        120000);
    form->menus().item(QStringLiteral("mnuNewBookshelf"))->trigger();

    ASSERT_TRUE(script.finished()) << "stalled at " << script.stalledAt().toStdString();
    EXPECT_EQ(previewPath, dir.filePath(QStringLiteral("bookshelf_files_lib/quillframe paper/index.htm")));
    EXPECT_EQ(previewTitle, QStringLiteral("quillframe paper - page template"));
    // The only message: the question that created the folder.
    EXPECT_EQ(reporter.texts(), QStringList{app.LangTexts.formatLangText(QStringLiteral("3018"), folder)});

    ShelfTree &tree = form->shelfTree();
    ShelfNode shelf;
    for (const ShelfNode &node : tree.nodes())
        if (node.text() == QLatin1String("Paper"))
            shelf = node;
    ASSERT_FALSE(shelf.isNull());
    EXPECT_EQ(shelf.tag(), folder);
    EXPECT_EQ(app.Bookshelves.value(QStringLiteral("Paper")), folder);

    auto *widget = form->findChild<QTreeWidget *>(QStringLiteral("tvTreeView"));
    ASSERT_TRUE(widget);
    widget->scrollToItem(shelf.item());
    const QPoint at = widget->visualItemRect(shelf.item()).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget->viewport(), &press);
    QApplication::sendEvent(widget->viewport(), &release);
    EXPECT_TRUE(waitForPage(form->browser(), QStringLiteral("Paper Shelf/index.htm")))
        << form->browser().address().toString().toStdString();
    EXPECT_EQ(form->browser().title(), QStringLiteral("quillframe paper - page template"));

    form->close();
    QCoreApplication::processEvents();
}
