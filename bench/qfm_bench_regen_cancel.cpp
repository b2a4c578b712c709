// Times a Cancel of the main window's shelf regeneration commands through
// the real command and its real progress window (offscreen): the command
// runs on a shelf that qfm_bench_publish generated (--out of that
// benchmark), its question is answered Yes, and the window's Cancel is
// clicked --after seconds into the run. It prints the seconds from the
// click to the window's end (OK enabled), to the command's return, and to
// the end of the contents made after the window. --command picks
// "convert" (Regenerate Bookshelf, the default) or "pdfs" (Regenerate All
// Book PDFs); --runs N repeats it. It is no test and asserts nothing.
//
//   QT_QPA_PLATFORM=offscreen qfm_bench_regen_cancel --shelf DIR
//       [--command convert|pdfs] [--after SECONDS] [--runs N]
//       [--program PROGRAM_FOLDER]
#include "core/AppState.h"
#include "mainwin/IBrowserPane.h"
#include "mainwin/OutputCommands.h"
#include "mainwin/ShelfTree.h"
#include "platform/base/WorkThreads.h"
#include "platform/fs/FileSys.h"
#include "publish/windows/frmSendToProgress.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

using namespace qfm;

namespace {

[[noreturn]] void fail(const QString &text)
{
    std::fprintf(stderr, "qfm_bench_regen_cancel: %s\n", qPrintable(text));
    std::exit(1);
}

/// Answers every question Yes and keeps quiet otherwise.
class YesReporter : public MessageReporter {
  public:
    void show(const QString &text, Kind) override
    {
        std::printf("message: %s\n", qPrintable(text));
    }
    bool askOkCancel(const QString &) override { return true; }
    bool askYesNo(const QString &) override { return true; }
};

/// A browser pane that shows nothing.
class NoBrowser : public IBrowserPane {
  public:
    QWidget *widget() override { return &m_widget; }
    void navigate(const QUrl &) override {}
    void stop() override {}
    void reload() override {}
    QUrl address() const override { return {}; }
    QString title() const override { return {}; }
    bool busy() const override { return false; }
    void print(QPrinter *) override {}
    void printToPdf(const QString &, const QPageLayout &) override {}

  private:
    QWidget m_widget;
};

/// Notes when a button becomes enabled.
class EnabledWatch : public QObject {
  public:
    EnabledWatch(QPushButton *button, QElapsedTimer &clock) : m_button(button), m_clock(clock)
    {
        button->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::EnabledChange && m_button->isEnabled() && m_clock.isValid() &&
            enabledAt < 0)
            enabledAt = m_clock.nsecsElapsed();
        return false;
    }
    qint64 enabledAt = -1;

  private:
    QPushButton *m_button;
    QElapsedTimer &m_clock;
};

QString programFolderBeside()
{
    const QString beside =
        FileSys::join(QCoreApplication::applicationDirPath(), QStringLiteral("../bin"));
    return QFileInfo(beside).isDir() ? QFileInfo(beside).canonicalFilePath()
                                     : QCoreApplication::applicationDirPath();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QString shelf;
    QString command = QStringLiteral("convert");
    double after = 4.0;
    int runs = 1;
    QString program = qEnvironmentVariable("QFM_PROGRAM_FOLDER");
    const QStringList args = application.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const auto value = [&] {
            if (i + 1 >= args.size())
                fail(args.at(i) + QStringLiteral(" needs a value"));
            return args.at(++i);
        };
        const QString &arg = args.at(i);
        if (arg == QLatin1String("--shelf"))
            shelf = value();
        else if (arg == QLatin1String("--command"))
            command = value();
        else if (arg == QLatin1String("--after"))
            after = value().toDouble();
        else if (arg == QLatin1String("--runs"))
            runs = value().toInt();
        else if (arg == QLatin1String("--program"))
            program = value();
        else
            fail(QStringLiteral("unknown argument ") + arg);
    }
    if (program.isEmpty())
        program = programFolderBeside();
    // qfm_bench_publish makes the shelf in a folder of its own below --out.
    if (!QFileInfo(FileSys::join(shelf, QStringLiteral("options.xml"))).isFile()) {
        const QStringList inside = FileSys::subfolderNames(shelf);
        for (const QString &name : inside)
            if (QFileInfo(FileSys::join(shelf, name + QStringLiteral("/options.xml"))).isFile())
                shelf = FileSys::join(shelf, name);
    }
    if (!QFileInfo(FileSys::join(shelf, QStringLiteral("options.xml"))).isFile())
        fail(QStringLiteral("no shelf in ") + shelf);

    YesReporter reporter;
    AppState app;
    app.reporter = &reporter;
    app.AppName = QStringLiteral("Quillframe Maker");
    app.ProgramFolder = program;
    app.ShelfFilesFolderName = QStringLiteral("bookshelf_files");
    app.LangTexts.load(FileSys::join(program, QStringLiteral("lang/EN/program.xml")));
    app.settings.QFMNoticeFlag = true;

    QTreeWidget widget;
    ShelfTree tree(app, &widget);
    const ShelfNode node =
        tree.addShelfNode(QStringLiteral("k1"), QStringLiteral("Bench shelf"), shelf);
    tree.fillShelfNode(node);
    tree.selectNode(node);
    NoBrowser browser;
    OutputCommands commands(app, tree, browser, nullptr);
    auto *window = dynamic_cast<frmSendToProgress *>(&commands.progress());
    if (!window)
        fail(QStringLiteral("no progress window"));
    auto *cancel = window->findChild<QPushButton *>(QStringLiteral("btnCancel"));
    auto *ok = window->findChild<QPushButton *>(QStringLiteral("btnOK"));
    if (!cancel || !ok)
        fail(QStringLiteral("the progress window has no Cancel or OK"));

    std::printf("%s on %s, Cancel %.1f s in\n", qPrintable(command), qPrintable(shelf), after);
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer sinceClick;
        EnabledWatch okWatch(ok, sinceClick);
        QTimer clickAt;
        clickAt.setSingleShot(true);
        clickAt.setTimerType(Qt::PreciseTimer);
        QObject::connect(&clickAt, &QTimer::timeout, [&] {
            sinceClick.start();
            cancel->click();
        });
        clickAt.start(int(after * 1000));
        if (command == QLatin1String("pdfs"))
            commands.mnuRegenBookPDFs();
        else
            commands.mnuConvert();
        clickAt.stop();
        if (!sinceClick.isValid()) {
            std::printf("run %d: the command ended before the click\n", run + 1);
            continue;
        }
        const qint64 returned = sinceClick.nsecsElapsed();
        app.cancel.afterWork().wait();
        const qint64 contents = sinceClick.nsecsElapsed();
        std::printf("run %d: click to window's end %.3f s, to command's return %.3f s, "
                    "to contents made %.3f s\n",
                    run + 1, double(okWatch.enabledAt) / 1e9, double(returned) / 1e9,
                    double(contents) / 1e9);
        std::fflush(stdout);
        ok->click();
    }
    return 0;
}
