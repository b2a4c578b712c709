// The program's own page scripts on their own, in the real engine
// (offscreen), on plain pages of a profile of the test's: the guard leaves
// no realm of a page the peer-connection interfaces, and the activation
// watcher keeps, in its own world, only what the user did.
#include "platform/web/PageScripts.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QUrl>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include <optional>

namespace qfm {
namespace {

// Generous: the engine's first start on a loaded machine is slow.
constexpr int kPageTimeoutMs = 60000;

// The realms a plain page reaches, and whether each has the interface: its
// own, a frame it appends, and a frame the parser inserted before it.
const QByteArray kRealmsPage = R"(<html><head><title>waiting</title></head><body>
<iframe src="about:blank"></iframe>
<script>
function has(w) { return w.RTCPeerConnection ? 'has' : 'none'; }
var appended = document.createElement('iframe');
document.body.appendChild(appended);
document.title = 'done|' + [has(window), has(window[1]), has(window[0])].join('|');
</script></body></html>)";

// A mail link the page clicks itself.
const QByteArray kMailPage = R"(<html><head><title>waiting</title></head><body>
<a id="mail" href="mailto:someone@example.com">mail</a>
<script>
document.getElementById('mail').addEventListener('click', function (e) { e.preventDefault(); });
document.getElementById('mail').click();
document.title = 'done|' + typeof qfmTakeActivation;
</script></body></html>)";

/// A page of a profile of its own, with one of the program's scripts.
class PlainPage {
  public:
    // With `script` as the program's views inject it.
    explicit PlainPage(std::optional<PageScript> script)
    {
        if (script)
            m_profile.scripts()->insert(injectedPageScript(*script));
    }

    // Loads `html` from a file and waits for its script to be done.
    QString show(const QByteArray &html)
    {
        const QString path = m_dir.filePath(QStringLiteral("page.htm"));
        test::writeFile(path, html);
        m_page.load(QUrl::fromLocalFile(path));
        EXPECT_TRUE(test::waitUntil(
            [this] { return m_page.title().startsWith(QLatin1String("done|")); }, kPageTimeoutMs))
            << m_page.title().toStdString();
        return m_page.title();
    }

    // The value of `expression` in `world`.
    QVariant evaluate(const QString &expression, quint32 world)
    {
        std::optional<QVariant> result;
        m_page.runJavaScript(expression, world, [&result](const QVariant &v) { result = v; });
        EXPECT_TRUE(test::waitUntil([&result] { return result.has_value(); }, kPageTimeoutMs));
        return result.value_or(QVariant());
    }

  private:
    QTemporaryDir m_dir;
    QWebEngineProfile m_profile;
    QWebEnginePage m_page{&m_profile};
};

TEST(PageScripts, TheGuardLeavesNoRealmOfAPlainPageThePeerConnectionInterface)
{
    // Without it, every realm has the interface.
    PlainPage bare(std::nullopt);
    EXPECT_EQ(bare.show(kRealmsPage).toStdString(), "done|has|has|has");

    PlainPage guarded(PageScript::NoPeerConnections);
    EXPECT_EQ(guarded.show(kRealmsPage).toStdString(), "done|none|none|none");
}

TEST(PageScripts, TheActivationWatcherKeepsToItsWorldAndTakesNoClickThePageMade)
{
    const quint32 world = pageScriptWorld();
    PlainPage page(PageScript::MailActivations);
    // The page's own world does not see it.
    EXPECT_EQ(page.show(kMailPage).toStdString(), "done|undefined");
    EXPECT_EQ(page.evaluate(QStringLiteral("typeof qfmTakeActivation"), world).toString(),
              QStringLiteral("function"));
    // The page's click was no user's.
    EXPECT_TRUE(page.evaluate(QStringLiteral("qfmTakeActivation()"), world).isNull());
}

} // namespace
} // namespace qfm
