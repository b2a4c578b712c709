// Every web view of the program comes from the one factory, so none misses
// the request filter, the scheme policy or the switches against WebRTC:
// no source outside the factory makes a view, a page or a profile, and
// each kind of view the program shows holds a page the factory made.
#include "capture/WebVideoPreview.h"
#include "editor/WebEngineHtmlEditor.h"
#include "mainwin/WebEngineBrowserPane.h"
#include "platform/desktop/DesktopLauncher.h"
#include "platform/web/WebViewFactory.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace qfm {
namespace {

// The names a source gives the engine's view, page and profile classes:
// the classes themselves and every alias (`using`, `typedef`, a macro) of
// one of them or of another alias, in any source.
QStringList engineClassNames(const QStringList &texts)
{
    QStringList names{QStringLiteral("QWebEngineView"), QStringLiteral("QWebEnginePage"),
                      QStringLiteral("QWebEngineProfile")};
    for (qsizetype known = 0; known != names.size();) {
        known = names.size();
        const QString any = QStringLiteral("(?:::)?(?:%1)\\b").arg(names.join(u'|'));
        const QRegularExpression aliases(
            QStringLiteral(R"(\busing\s+(\w+)\s*=\s*%1|\btypedef\s+%1\s*(\w+)\s*;|)"
                           R"(#\s*define\s+(\w+)\s+%1)")
                .arg(any));
        for (const QString &text : texts) {
            for (auto match = aliases.globalMatch(text); match.hasNext();) {
                const auto found = match.next();
                for (int group = 1; group <= 3; ++group) {
                    const QString alias = found.captured(group);
                    if (!alias.isEmpty() && !names.contains(alias))
                        names.append(alias);
                }
            }
        }
    }
    return names;
}

TEST(WebViews, NoSourceButTheFactoryMakesAViewAPageOrAProfile)
{
    const QString factory = QStringLiteral("src/platform/web/WebViewFactory.cpp");
    const QDir root(QStringLiteral(QFM_SOURCE_DIR));
    QStringList paths;
    QStringList texts;
    QDirIterator it(root.filePath(QStringLiteral("src")),
                    {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        paths.append(root.relativeFilePath(path));
        texts.append(QString::fromUtf8(test::readFile(path)));
    }
    ASSERT_FALSE(paths.isEmpty()) << "no sources under " << root.path().toStdString();
    // Made on the heap (placement too), on the stack, as a member, by a
    // subclass with any access or none, or the engine's shared profile
    // taken as it is; under the class's own name or an alias.
    const QString type = QStringLiteral("(?:::)?(?:%1)\\b").arg(engineClassNames(texts).join(u'|'));
    const QRegularExpression making(
        QStringLiteral(R"(\bnew\s*(?:\([^()]*\)\s*)?%1|make_(?:unique|shared)\s*<\s*%1|)"
                       R"(\b%1\s*(?:<[^<>]*>)?\s+\w+\s*[({;]|)"
                       R"(\b(?:class|struct)\b[^;{}()]*:[^;{}]*\b%1[^;{}]*\{|)"
                       R"(%1\s*::\s*defaultProfile)")
            .arg(type));
    QStringList found;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (paths[i] == factory)
            continue;
        for (auto match = making.globalMatch(texts[i]); match.hasNext();)
            found << paths[i] + QStringLiteral(": ") + match.next().captured(0).simplified();
    }
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
}

bool madeByTheFactory(QWidget *widget)
{
    auto *view = qobject_cast<QWebEngineView *>(widget);
    return view && view->page() && view->page()->property(WebViewFactory::kPageMark).toBool();
}

TEST(WebViews, EveryKindOfViewHoldsAPageOfTheFactory)
{
    QTemporaryDir dir;
    const QString page = dir.filePath(QStringLiteral("tmp.htm"));
    test::writeFile(page, "<html><body>video</body></html>");
    const auto madeHere = madeByTheFactory;

    WebEngineBrowserPane pane{PageAccess{}};
    EXPECT_TRUE(madeHere(pane.widget()));
    pane.navigateTo(page);
    EXPECT_TRUE(madeHere(pane.widget()));

    WebEngineHtmlEditor editor(page, PageAccess{});
    EXPECT_TRUE(madeHere(editor.widget()));

    WebVideoPreview preview{PageAccess{}};
    EXPECT_TRUE(madeHere(preview.widget()));
    preview.navigate(QUrl::fromLocalFile(page));
    EXPECT_TRUE(madeHere(preview.widget()));
}

// The engine's switches send its traffic to the program's relay: a program
// the program starts (a browser built on the same engine, opened from a
// page's link) keeps its own way out.
TEST(WebViews, AProgramThePaneStartsGetsNoneOfTheEnginesSwitches)
{
    QTemporaryDir dir;
    WebEngineBrowserPane pane{PageAccess{}};
    ASSERT_TRUE(madeByTheFactory(pane.widget()));
    const QString written = dir.filePath(QStringLiteral("environment"));
    ASSERT_TRUE(DesktopLauncher::start(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("env > \"$1.part\" && mv \"$1.part\" \"$1\""),
         QStringLiteral("sh"), written}));
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(written); }, 30000));
    const QByteArray environment = test::readFile(written);
    EXPECT_FALSE(environment.contains("--proxy-server")) << environment.toStdString();
    EXPECT_FALSE(environment.contains("webrtc")) << environment.toStdString();
}

} // namespace
} // namespace qfm
