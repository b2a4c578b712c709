// Every web view of the program comes from the one factory, so none misses
// the request filter, the scheme policy or the switches against WebRTC:
// no source outside the factory makes a view, a page or a profile, and
// each kind of view the program shows holds a page the factory made.
#include "capture/WebVideoPreview.h"
#include "editor/WebEngineHtmlEditor.h"
#include "mainwin/WebEngineBrowserPane.h"
#include "platform/web/WebViewFactory.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace qfm {
namespace {

TEST(WebViews, NoSourceButTheFactoryMakesAViewAPageOrAProfile)
{
    const QString factory = QStringLiteral("src/platform/web/WebViewFactory.cpp");
    // Made on the heap, on the stack, as a member, by a subclass, or the
    // engine's shared profile taken as it is.
    const QRegularExpression making(QStringLiteral(
        R"((new\s+QWebEngine(View|Page|Profile)\b)|(make_(unique|shared)<QWebEngine(View|Page|Profile)>)|)"
        R"((\bQWebEngine(View|Page|Profile)\s+\w+\s*[({;])|(public\s+QWebEngine(View|Page|Profile)\b)|)"
        R"((QWebEngineProfile::defaultProfile))"));
    const QDir root(QStringLiteral(QFM_SOURCE_DIR));
    QStringList found;
    int files = 0;
    QDirIterator it(root.filePath(QStringLiteral("src")), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        ++files;
        const QString relative = root.relativeFilePath(path);
        if (relative == factory)
            continue;
        const QString text = QString::fromUtf8(test::readFile(path));
        for (auto match = making.globalMatch(text); match.hasNext();)
            found << relative + QStringLiteral(": ") + match.next().captured(0);
    }
    ASSERT_GT(files, 0) << "no sources under " << root.path().toStdString();
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
}

TEST(WebViews, EveryKindOfViewHoldsAPageOfTheFactory)
{
    QTemporaryDir dir;
    const QString page = dir.filePath(QStringLiteral("tmp.htm"));
    test::writeFile(page, "<html><body>video</body></html>");
    const auto madeHere = [](QWidget *widget) {
        auto *view = qobject_cast<QWebEngineView *>(widget);
        return view && view->page() && view->page()->property(WebViewFactory::kPageMark).toBool();
    };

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

} // namespace
} // namespace qfm
