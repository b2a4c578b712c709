// The options dialog, the language-file editor and the about box, driven
// through their controls.
#include "core/AppState.h"
#include "core/clsXMLConfig.h"
#include "core/LanguageFile.h"
#include "core/ProgramOptions.h"
#include "core/windows/frmAbout.h"
#include "core/windows/frmGetNum.h"
#include "core/windows/frmLanguage.h"
#include "core/windows/frmOptions.h"
#include "core/windows/frmSplash.h"
#include "platform/xml/XmlDocument.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

using namespace qfm;
using qfm::test::RecordingReporter;

namespace {

// Four texts for the English language file the fixture writes. In this order their ids are the
// rows the language editor's grid starts with, and the adnw text is the last entry that editor
// lists.
const QByteArray kEnglish = R"(<?xml version="1.0" encoding="UTF-8"?>
<res><item id="ok">OK</item><item id="hello">Hello</item><item id="bye">Good bye</item>
<item id="adnw">Add a new language...</item></res>)";


// Each test gets a new temporary folder as the program folder, with the English language folder
// already in it. The configuration path has no file behind it until something is saved, and a
// reporter records every message instead of showing it.
class ProgramFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp stops the test before its body runs, so no test works in an
        // unusable folder.
        ASSERT_TRUE(dir.isValid());
        app.ProgramFolder = dir.path();
        // Only the path is set here. The failing-store test relies on the file still being absent
        // after a refused OK.
        app.XmlConfig.setPath(dir.filePath(QStringLiteral("qfconfig.xml")));
        app.reporter = &reporter;
        // Writing this file also makes lang/EN, so EN is a language folder that each dialog either
        // lists or leaves out, as each test expects.
        qfm::test::writeFile(dir.filePath(QStringLiteral("lang/EN/program.xml")), kEnglish);
        app.LangTexts.load(dir.filePath(QStringLiteral("lang/EN/program.xml")));
        // badnum is added on top of the file's four items, with {01} as the slot for a value. It
        // lives only in the loaded table, not in the file on disk.
        app.LangTexts.table().set(QStringLiteral("badnum"), QStringLiteral("{01} is no number"));
    }
    // An ASSERT in a helper returns from the helper alone, so a failed mkpath records a failure
    // but the test body carries on.
    void mkdir(const QString &relative) { ASSERT_TRUE(QDir(dir.path()).mkpath(relative)); }
    // Reads back what is on disk through a fresh clsXMLConfig rather than the app state, so the
    // tests see the written file. Shelves are read and dropped. A file that does not read records
    // a failure, and the settings come back however ReadConfig left them.
    clsHash savedSettings()
    {
        clsXMLConfig config(app.XmlConfig.path());
        clsHash settings;
        clsHash shelves;
        EXPECT_EQ(config.ReadConfig(settings, shelves), clsXMLConfig::ReadResult::Read);
        return settings;
    }

    QTemporaryDir dir;
    AppState app;
    RecordingReporter reporter;
};

// findChild searches all descendants by object name. A missing control records a non-fatal failure
// with its name and yields null, so a caller that goes on to use the pointer must ASSERT it first,
// as the language combo checks do.
template <typename T>
T *child(QWidget *parent, const char *name)
{
    T *found = parent->findChild<T *>(QLatin1String(name));
    EXPECT_TRUE(found) << name;
    return found;
}

// Records the text of every notice window shown while it lives and answers
// it with OK, so the dialog that shows it goes on.
class NoticeWatcher : public QObject {
public:
    // Filtering on the application object sees events for every object, so a notice is caught
    // whichever window opens it. The destructor takes the filter off again.
    NoticeWatcher() { qApp->installEventFilter(this); }
    ~NoticeWatcher() override { qApp->removeEventFilter(this); }

    QStringList shown;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // qobject_cast gives null for anything that is not a QDialog, and the name check narrows
        // the rest to notices. A notice without Label1 is still recorded, as an empty string.
        auto *notice = qobject_cast<QDialog *>(watched);
        if (event->type() == QEvent::Show && notice && notice->objectName() == QLatin1String("frmNotice")) {
            const auto *label = notice->findChild<QLabel *>(QStringLiteral("Label1"));
            shown << (label ? label->text() : QString());
            // The OK click waits for the next pass of the event loop, so it reaches a notice that
            // has finished showing. With the notice as context, the call is dropped if the notice
            // is gone by then.
            QTimer::singleShot(0, notice, [notice] {
                if (auto *ok = notice->findChild<QPushButton *>(QStringLiteral("btnOK")))
                    ok->click();
            });
        }
        // Passing the event on means the watcher only looks: the notice still gets its Show event.
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

TEST_F(ProgramFolderTest, OptionsDialogStoresEveryFieldAndWritesTheFile)
{
    // E and XYZ are not two letters and are expected to be left out of the list, while de and FR
    // keep their case. With the fixture's EN the list reads EN, de, FR.
    for (const char *code : {"de", "FR", "E", "XYZ"})
        mkdir(QStringLiteral("lang/") + QLatin1String(code));
    // The checks just after construction read these starting values back, showing that the dialog
    // fills its controls from app.settings and VidDisplay.
    app.settings.lang = QStringLiteral("EN");
    app.settings.showTips = true;
    app.VidDisplay.AlwaysOnTop = true;
    // 3161 is the text of the notice that a language change brings up; the watcher records it.
    app.LangTexts.table().set(QStringLiteral("3161"), QStringLiteral("The language changes at the next start."));
    // The watcher is made before the dialog, so a notice raised during construction would be
    // caught too.
    NoticeWatcher notices;

    frmOptions dialog(app);
    auto *languages = child<QComboBox>(&dialog, "Combo1");
    ASSERT_TRUE(languages);
    QStringList shown;
    for (int i = 0; i < languages->count(); ++i)
        shown << languages->itemText(i);
    EXPECT_EQ(shown, (QStringList{"EN", "de", "FR"}));
    EXPECT_EQ(languages->currentText(), QStringLiteral("EN"));
    EXPECT_TRUE(child<QCheckBox>(&dialog, "chkShowTips")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(&dialog, "chkFloat")->isChecked());

    child<QLineEdit>(&dialog, "txtSnapWait")->setText(QStringLiteral("1500"));
    child<QCheckBox>(&dialog, "chkAlias")->setChecked(true);
    child<QCheckBox>(&dialog, "chkShowTips")->setChecked(false);
    child<QCheckBox>(&dialog, "chkFloat")->setChecked(false);
    child<QCheckBox>(&dialog, "chkAutoHide")->setChecked(true);
    child<QLineEdit>(&dialog, "Text4")->setText(QStringLiteral("the a an"));
    child<QCheckBox>(&dialog, "chkQFMNoticeFlag")->setChecked(true);
    child<QLineEdit>(&dialog, "txtLogo")->setText(QStringLiteral("<b>Logo</b>"));
    child<QLineEdit>(&dialog, "txtLogoURL")->setText(QStringLiteral("https://example.org/"));
    child<QLineEdit>(&dialog, "txtWatermark")->setText(QStringLiteral("Draft"));
    // Setting up the language list at load is no change of language.
    EXPECT_EQ(notices.shown, QStringList());
    // Index 1 is de, and changing it by hand shows the notice exactly once.
    languages->setCurrentIndex(1);
    EXPECT_EQ(notices.shown, QStringList{QStringLiteral("The language changes at the next start.")});
    child<QPushButton>(&dialog, "cmdOK")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    // The four flags after the snap wait are displayTitles (chkAlias), showTips,
    // captureAlwaysOnTop (chkFloat) and taskbarAutoHide: true, false, false, true. They come in
    // the same order as the saved keys checked below.
    const ProgramOptions expected{QStringLiteral("1500"), true,  false, false, true,
                                  QStringLiteral("the a an"), QStringLiteral("de"), true,
                                  QStringLiteral("<b>Logo</b>"), QStringLiteral("https://example.org/"),
                                  QStringLiteral("Draft")};
    EXPECT_EQ(readProgramOptions(app), expected);
    const clsHash saved = savedSettings();
    // Flags are stored as the words True and False.
    EXPECT_EQ(saved.value(QStringLiteral("snapWait")), QStringLiteral("1500"));
    EXPECT_EQ(saved.value(QStringLiteral("displayTitles")), QStringLiteral("True"));
    EXPECT_EQ(saved.value(QStringLiteral("showTips")), QStringLiteral("False"));
    EXPECT_EQ(saved.value(QStringLiteral("captureAlwaysOnTop")), QStringLiteral("False"));
    EXPECT_EQ(saved.value(QStringLiteral("taskbarAutoHide")), QStringLiteral("True"));
    EXPECT_EQ(saved.value(QStringLiteral("noiseWords")), QStringLiteral("the a an"));
    EXPECT_EQ(saved.value(QStringLiteral("lang")), QStringLiteral("de"));
    EXPECT_EQ(saved.value(QStringLiteral("QFMNoticeFlag")), QStringLiteral("True"));
    EXPECT_EQ(saved.value(QStringLiteral("logo")), QStringLiteral("<b>Logo</b>"));
    EXPECT_EQ(saved.value(QStringLiteral("logoURL")), QStringLiteral("https://example.org/"));
    EXPECT_EQ(saved.value(QStringLiteral("watermark")), QStringLiteral("Draft"));

    // The dialog opened again shows what was stored.
    frmOptions again(app);
    EXPECT_EQ(child<QComboBox>(&again, "Combo1")->currentText(), QStringLiteral("de"));
    EXPECT_EQ(child<QLineEdit>(&again, "txtLogo")->text(), QStringLiteral("<b>Logo</b>"));
    EXPECT_TRUE(child<QCheckBox>(&again, "chkAutoHide")->isChecked());
    // Filling the second dialog raises no notice, so the count stays at the one from the language
    // change.
    EXPECT_EQ(notices.shown.size(), 1);
}

TEST_F(ProgramFolderTest, OptionsDialogStaysOpenWhenItsValuesCannotBeStored)
{
    // A capture wait that is not a number changes nothing.
    {
        frmOptions dialog(app);
        // With soon in the snap-wait field, OK makes one report naming the value and the dialog
        // stays open. Even the valid noise words in Text4 are not applied, so the check comes
        // before any field is stored.
        child<QLineEdit>(&dialog, "txtSnapWait")->setText(QStringLiteral("soon"));
        child<QLineEdit>(&dialog, "Text4")->setText(QStringLiteral("kept out"));
        child<QPushButton>(&dialog, "cmdOK")->click();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        ASSERT_EQ(reporter.messages.size(), 1);
        EXPECT_TRUE(reporter.contains(QStringLiteral("soon")));
        EXPECT_TRUE(app.settings.noiseWords.isEmpty());
        EXPECT_FALSE(QFile::exists(app.XmlConfig.path()));
    }
    // A configuration file that cannot be written is reported; Cancel then
    // leaves the settings as they were, so the write at exit keeps them too.
    reporter.messages.clear();
    const QString goodPath = app.XmlConfig.path();
    // This folder does not exist, so writing the configuration fails even though the values
    // themselves are valid.
    app.XmlConfig.setPath(dir.filePath(QStringLiteral("no-such-folder/qfconfig.xml")));
    app.settings.noiseWords = QStringLiteral("old words");
    // 40 is the threshold that the frmGetNum check below expects to survive.
    app.settings.redeyeThreshold = 40;
    const ProgramOptions before = readProgramOptions(app);
    {
        frmOptions dialog(app);
        child<QLineEdit>(&dialog, "Text4")->setText(QStringLiteral("new words"));
        child<QLineEdit>(&dialog, "txtSnapWait")->setText(QStringLiteral("2500"));
        child<QCheckBox>(&dialog, "chkFloat")->toggle();
        // The values are valid this time, so the one report comes from the failed write, and the
        // dialog stays open for Cancel.
        child<QPushButton>(&dialog, "cmdOK")->click();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(reporter.messages.size(), 1);
        child<QPushButton>(&dialog, "cmdCancel")->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    // After a failed OK and a Cancel, every option matches the snapshot, although OK had seen the
    // new words, the new wait and the toggled flag.
    EXPECT_EQ(app.settings.noiseWords, QStringLiteral("old words"));
    EXPECT_EQ(readProgramOptions(app), before);
    {
        // frmGetNum keeps the same rule. 99 with an unwritable file gives a second report and no
        // acceptance, and the threshold stays 40.
        frmGetNum dialog(app);
        child<QSpinBox>(&dialog, "CSSpin1")->setValue(99);
        child<QPushButton>(&dialog, "btnOK")->click();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(reporter.messages.size(), 2);
        child<QPushButton>(&dialog, "btnCancel")->click();
    }
    EXPECT_EQ(app.settings.redeyeThreshold, 40);
    // With the good path back, a save writes the old words, so nothing from the refused dialogs
    // lingers in memory for a later write.
    app.XmlConfig.setPath(goodPath);
    ASSERT_TRUE(SaveSettings(app));
    EXPECT_EQ(savedSettings().value(QStringLiteral("noiseWords")), QStringLiteral("old words"));
}

TEST_F(ProgramFolderTest, LanguageEditorNeverRenamesAndWritesOnlyOnOk)
{
    // Besides de and ES, the editor must neither list nor rename FR_new, tips or Tipfiles. EN from
    // the fixture is left out of this list as well.
    for (const char *folder : {"FR_new", "tips", "Tipfiles", "de", "ES"})
        mkdir(QStringLiteral("lang/") + QLatin1String(folder));
    // The German file has hello and extra as item elements and bye as an entry element.
    qfm::test::writeFile(dir.filePath(QStringLiteral("lang/de/program.xml")),
                         R"(<res><item id="hello">Hallo</item><item id="extra">Nur hier</item>
<entry id="bye">Tschuess</entry></res>)");

    frmLanguage editor(app);
    auto *languages = child<QComboBox>(&editor, "Combo1");
    QStringList shown;
    for (int i = 0; i < languages->count(); ++i)
        shown << languages->itemText(i);
    EXPECT_EQ(shown, (QStringList{"de", "ES", "Add a new language..."}));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("lang/FR_new"))).isDir());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("lang/FR"))));
    // OK stays disabled until a target language is chosen.
    EXPECT_FALSE(child<QPushButton>(&editor, "btnOK")->isEnabled());

    // Choosing German fills the third column; nothing is written yet.
    const QByteArray before = qfm::test::readFile(dir.filePath(QStringLiteral("lang/de/program.xml")));
    languages->setCurrentIndex(0);
    // setCurrentIndex does not emit activated, which Qt sends for user choices only, so the test
    // emits it to act as the user.
    emit languages->activated(0);
    auto *grid = child<QTableWidget>(&editor, "fg2");
    // Five rows: the four English ids in file order, then extra, found only in the German file, at
    // the end. Column 0 holds the id and column 2 the German text.
    ASSERT_EQ(grid->rowCount(), 5);
    EXPECT_EQ(grid->item(1, 0)->text(), QStringLiteral("hello"));
    EXPECT_EQ(grid->item(1, 2)->text(), QStringLiteral("Hallo"));
    EXPECT_EQ(grid->item(2, 2)->text(), QString()) << "only item elements are read";
    EXPECT_EQ(grid->item(4, 0)->text(), QStringLiteral("extra"));
    // Choosing only reads; the file's bytes are unchanged.
    EXPECT_EQ(qfm::test::readFile(dir.filePath(QStringLiteral("lang/de/program.xml"))), before);

    grid->item(2, 2)->setText(QStringLiteral("Auf Wiedersehen"));
    child<QPushButton>(&editor, "btnOK")->click();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    XmlDocument written;
    ASSERT_TRUE(written.load(dir.filePath(QStringLiteral("lang/de/program.xml"))));
    QStringList pairs;
    for (const XmlElement &item : written.selectElements(QStringLiteral("/res/item")))
        pairs << item.attribute(QStringLiteral("id")) + QLatin1Char('=') + item.text();
    // Every row is written as an item in grid order, with an empty text where there is no
    // translation (ok, adnw). So bye now comes as an item, and extra is kept.
    EXPECT_EQ(pairs, (QStringList{"ok=", "hello=Hallo", "bye=Auf Wiedersehen", "adnw=", "extra=Nur hier"}));
}

TEST_F(ProgramFolderTest, LanguageEditorWritesANewTwoLetterLanguageAndRefusesOtherCodes)
{
    frmLanguage editor(app);
    auto *languages = child<QComboBox>(&editor, "Combo1");
    // Only EN exists, and it is not listed, so the single entry is the add entry.
    ASSERT_EQ(languages->count(), 1);
    QStringList answers{QStringLiteral("../evil"), QStringLiteral("FRA"), QStringLiteral("it")};
    // The replacement prompt hands out the answers in turn, and each activation of the add entry
    // uses one.
    editor.setCodePrompt([&answers] { return answers.takeFirst(); });

    // ../evil and then FRA are refused, each with one report, leaving no target and OK disabled.
    for (int refused = 0; refused < 2; ++refused) {
        emit languages->activated(0);
        EXPECT_FALSE(editor.file().hasTarget());
        EXPECT_FALSE(child<QPushButton>(&editor, "btnOK")->isEnabled());
    }
    EXPECT_EQ(reporter.messages.size(), 2);
    emit languages->activated(0);
    EXPECT_EQ(editor.file().targetCode(), QStringLiteral("it"));
    // it is accepted as the target, but no folder is made until OK.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("lang/it")))) << "nothing before OK";
    child<QTableWidget>(&editor, "fg2")->item(1, 2)->setText(QStringLiteral("Ciao"));
    child<QPushButton>(&editor, "btnOK")->click();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    LanguageTexts italian;
    ASSERT_TRUE(italian.load(dir.filePath(QStringLiteral("lang/it/program.xml"))));
    EXPECT_EQ(italian.GetLangText(QStringLiteral("hello")), QStringLiteral("Ciao"));
    // Four texts: one item per English id, whether translated or not.
    EXPECT_EQ(italian.table().count(), 4);
    // No file appears directly in the program folder, not even the configuration, and nothing is
    // made from ../evil.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty()) << "nothing written beside lang";
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("evil"))));
}

TEST_F(ProgramFolderTest, LanguageEditorRefusesATargetFileThatDoesNotRead)
{
    mkdir(QStringLiteral("lang/de"));
    mkdir(QStringLiteral("lang/fr"));
    const QString german = dir.filePath(QStringLiteral("lang/de/program.xml"));
    // The German file stops inside an element, so it does not read as XML.
    const QByteArray cutOff = R"(<res><item id="hello">Hallo</item><item id="bye">Tsch)";
    qfm::test::writeFile(german, cutOff);
    // The French file holds one word and a line break, a placeholder with no texts.
    qfm::test::writeFile(dir.filePath(QStringLiteral("lang/fr/program.xml")), "blank\r\n");

    frmLanguage editor(app);
    auto *languages = child<QComboBox>(&editor, "Combo1");
    auto *ok = child<QPushButton>(&editor, "btnOK");
    ASSERT_EQ(languages->itemText(0), QStringLiteral("de"));
    languages->setCurrentIndex(0);
    emit languages->activated(0);
    EXPECT_FALSE(editor.file().hasTarget());
    EXPECT_FALSE(ok->isEnabled());
    // A refused choice clears the selection to -1 and reports the path of the file that did not
    // read.
    EXPECT_EQ(languages->currentIndex(), -1);
    ASSERT_EQ(reporter.messages.size(), 1);
    EXPECT_TRUE(reporter.contains(german));

    // The same through the new-language prompt, after a good choice: the
    // good one stays the target and OK writes it, never the German file.
    ASSERT_EQ(languages->itemText(1), QStringLiteral("fr"));
    languages->setCurrentIndex(1);
    emit languages->activated(1);
    ASSERT_EQ(editor.file().targetCode(), QStringLiteral("fr")) << "a one-word placeholder holds no texts";
    child<QTableWidget>(&editor, "fg2")->item(1, 2)->setText(QStringLiteral("Salut"));
    // Asking for de through the add entry meets the same unreadable file.
    editor.setCodePrompt([] { return QStringLiteral("de"); });
    emit languages->activated(languages->count() - 1);
    EXPECT_EQ(reporter.messages.size(), 2);
    // The refusal keeps fr as the target and puts fr back in the combo. OK then writes French and
    // leaves the German bytes untouched.
    EXPECT_EQ(editor.file().targetCode(), QStringLiteral("fr"));
    EXPECT_EQ(languages->currentText(), QStringLiteral("fr"));
    ok->click();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    EXPECT_EQ(qfm::test::readFile(german), cutOff);
    LanguageTexts french;
    ASSERT_TRUE(french.load(dir.filePath(QStringLiteral("lang/fr/program.xml"))));
    EXPECT_EQ(french.GetLangText(QStringLiteral("hello")), QStringLiteral("Salut"));
}

TEST(frmAbout, ShowsTheProgramVersionAndStartsASystemInformationProgramWhenThereIsOne)
{
    AppState app;
    RecordingReporter reporter;
    app.reporter = &reporter;
    frmAbout about(app);
    // The label is built from the three version macros.
    EXPECT_EQ(child<QLabel>(&about, "lblVersion")->text(),
              QStringLiteral("Version %1.%2.%3").arg(QFM_VERSION_MAJOR).arg(QFM_VERSION_MINOR).arg(QFM_VERSION_PATCH));
    // Plain text format shows any markup in the description as written.
    EXPECT_EQ(child<QLabel>(&about, "lblDescription")->textFormat(), Qt::PlainText);

    QStringList started;
    // StartSysInfo takes a lookup, which maps a program name to a path or to empty when not found,
    // and a starter. Only hardinfo is found here, so its path is started once and nothing is
    // reported.
    about.StartSysInfo([](const QString &name) { return name == QLatin1String("hardinfo") ? "/usr/bin/hardinfo" : QString(); },
                       [&started](const QString &program) { started << program; return true; });
    EXPECT_EQ(started, QStringList{"/usr/bin/hardinfo"});
    EXPECT_TRUE(reporter.messages.isEmpty());
    // When the lookup finds nothing, nothing is started and the single message is the unavailable
    // text.
    about.StartSysInfo([](const QString &) { return QString(); }, [](const QString &) { return true; });
    EXPECT_EQ(reporter.texts(), QStringList{"System Information Is Unavailable At This Time"});
}
