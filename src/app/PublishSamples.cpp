// Build step: publishes the sample book of every template of the library in
// a program folder with the program's own page generator, so that the
// samples always show what the templates make.
//   qfm_publish_samples <program folder>
#include "book/clsLab.h"
#include "core/AppState.h"
#include "platform/fs/FileSys.h"
#include "publish/PublishBook.h"
#include "publish/ShelfOptions.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

namespace {

// Messages go to the build's output; every question is answered "no".
class ConsoleReporter : public qfm::MessageReporter {
public:
    void show(const QString &text, Kind) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(text));
        ++shown;
    }
    bool askOkCancel(const QString &text) override
    {
        show(text, Kind::Information);
        return false;
    }
    bool askYesNo(const QString &text) override
    {
        show(text, Kind::Information);
        return false;
    }
    int shown = 0;
};

const char *const kSampleBook = "Sample Topic/Sample Subtopic/Books/Sample Quillframe";

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: qfm_publish_samples <program folder>\n");
        return 2;
    }
    const QString program = QString::fromLocal8Bit(argv[1]);
    ConsoleReporter reporter;
    qfm::AppState app;
    app.reporter = &reporter;
    app.ProgramFolder = program;
    app.ShelfFilesFolderName = QStringLiteral("bookshelf_files");
    app.settings.lang = QStringLiteral("EN");
    app.LangTexts.load(qfm::FileSys::join(app.languageFolder(), QStringLiteral("program.xml")));
    app.AppName = app.GetLangText(QStringLiteral("appn"));

    const QString library = qfm::FileSys::join(program, QStringLiteral("bookshelf_files_lib"));
    const qfm::ShelfOptionsSnapshot shelfOptions;
    int failed = 0;
    for (const QString &name : qfm::FileSys::subfolderNames(library)) {
        const QString shelf = qfm::FileSys::join(library, name);
        QString folder = qfm::FileSys::join(shelf, QLatin1String(kSampleBook));
        if (!QFileInfo(qfm::FileSys::join(folder, QStringLiteral("qframe.xml"))).isFile())
            continue;
        qfm::clsLab book(app, &shelfOptions);
        if (!book.SetLabelsByTag(folder, shelf) || !book.ReadLab() || !qfm::WriteLab2(app, book)) {
            std::fprintf(stderr, "qfm_publish_samples: the sample book of \"%s\" was not published\n",
                         qPrintable(name));
            ++failed;
        }
    }
    return failed == 0 ? 0 : 1;
}
