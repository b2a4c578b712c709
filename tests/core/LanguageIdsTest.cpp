// Every message id the code looks up must have an English text.
#include "core/LanguageTexts.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

using namespace qfm;

namespace {

// Calls that take a message id as a string literal, and design-time
// captions that windows translate when they load.
QSet<QString> idsUsedInSources()
{
    static const QRegularExpression call(QStringLiteral(
        R"re(\b(?:GetLangText|GetLangParam|formatLangText)\(\s*(?:QStringLiteral\(|QLatin1String\(|u)?"([^"\\]+)")re"));
    QSet<QString> ids;
    QDirIterator it(QStringLiteral(QFM_SOURCE_DIR "/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (auto m = call.globalMatch(text); m.hasNext();)
            ids.insert(m.next().captured(1));
    }
    return ids;
}

} // namespace

TEST(LanguageFile, EnglishHasEveryIdTheCodeUses)
{
    LanguageTexts english;
    ASSERT_TRUE(english.load(QStringLiteral(QFM_SOURCE_DIR "/resources/lang/EN/program.xml")));
    const QSet<QString> ids = idsUsedInSources();
    ASSERT_FALSE(ids.isEmpty());
    QStringList missing;
    for (const QString &id : ids)
        if (!english.table().contains(id) || english.table().value(id).isEmpty())
            missing << id;
    missing.sort();
    EXPECT_TRUE(missing.isEmpty()) << "ids without an English text: " << missing.join(", ").toStdString();
}

TEST(LanguageFile, DesignTimeCaptionsHaveEnglishTexts)
{
    // Captions given to windows before they are translated.
    static const QRegularExpression caption(QStringLiteral(
        R"re((?:setWindowTitle|QPushButton|QLabel|QCheckBox|QGroupBox)\(QStringLiteral\("([a-z][A-Za-z0-9]*)"\))re"));
    LanguageTexts english;
    ASSERT_TRUE(english.load(QStringLiteral(QFM_SOURCE_DIR "/resources/lang/EN/program.xml")));
    QStringList missing;
    QDirIterator it(QStringLiteral(QFM_SOURCE_DIR "/src"), {QStringLiteral("frm*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        for (auto m = caption.globalMatch(text); m.hasNext();) {
            const QString id = m.next().captured(1);
            if (!english.table().contains(id))
                missing << id;
        }
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.join(", ").toStdString();
}

TEST(LanguageFile, EnglishGivesEachIdOnce)
{
    // A second item with the same id is never read: its text would be lost.
    QFile file(QStringLiteral(QFM_SOURCE_DIR "/resources/lang/EN/program.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    static const QRegularExpression item(QStringLiteral(R"re(<item id="([^"]*)")re"));
    QSet<QString> seen;
    QStringList twice;
    for (auto m = item.globalMatch(QString::fromUtf8(file.readAll())); m.hasNext();) {
        const QString id = m.next().captured(1);
        if (seen.contains(id))
            twice << id;
        seen.insert(id);
    }
    EXPECT_TRUE(twice.isEmpty()) << "ids given twice: " << twice.join(", ").toStdString();
}
