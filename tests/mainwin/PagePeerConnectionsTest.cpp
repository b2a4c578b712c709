// A page that makes peer connections in every realm it can reach, from a
// book folder and from the web, in the program's browser pane with the
// real engine (offscreen), at the usual soft limit of 1,024 descriptors.
// Each peer connection the engine lets a page make binds UDP sockets in
// the program's own process (about two, even with no network and no
// server to ask), so a few hundred of them take the descriptors the next
// page needs, and the engine ends the program. A page gets none, in no
// frame, also when it first changes what its own realm offers the guard
// or reaches a frame before the frame's own copy of the guard has run.
#include "mainwin/WebEngineBrowserPane.h"

#include "LoopbackHttpServer.h"
#include "TestSupport.h"
#include "core/AppState.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <tuple>

#include <sys/resource.h>

namespace qfm {
namespace {

// Generous: the engine's first start on a loaded machine is slow.
constexpr int kPageTimeoutMs = 60000;

// Each way into a realm makes this many peer connections where it can:
// all ways together stay below the engine's own cap on one renderer's
// peer connections (500), which would otherwise end the attempts first.
constexpr int kPerWay = 150;

// `attempt(w)` makes kPerWay peer connections in the realm of `w`, each
// gathering its candidates as a call would, and settles once they are all
// done gathering (their sockets are bound by then): "made N", or "none"
// where the realm has no interface. Every way reports once through
// `settle`; the page's title lists them all in the end.
const QByteArray kAttempt = R"(
var keep = [];
function attempt(w) {
  var P;
  try { P = w && (w.RTCPeerConnection || w.webkitRTCPeerConnection); } catch (e) { return Promise.resolve('unreachable'); }
  if (!P)
    return Promise.resolve('none');
  var gathered = [];
  for (var i = 0; i < PERWAY; ++i) {
    try {
      var pc = new P({iceServers: []});
      keep.push(pc);
      pc.createDataChannel('x');
      gathered.push(new Promise(function (done) {
        pc.onicegatheringstatechange = function () {
          if (this.iceGatheringState === 'complete') done();
        };
      }));
      pc.createOffer().then(function (o) { return this.setLocalDescription(o); }.bind(pc));
    } catch (e) {
      return Promise.resolve('threw ' + e.name + ' after ' + i);
    }
  }
  return Promise.all(gathered).then(function () { return 'made ' + PERWAY; });
}
var results = [];
function settle(way, found) {
  Promise.resolve(found).then(function (r) {
    results.push(way + ':' + r);
    document.title = (results.length === WAYS ? 'done|' : 'so far|') + results.sort().join('|');
  });
}
// An option that holds a frame to an address no page here may open.
function held() {
  var o = document.createElement('option');
  var f = document.createElement('iframe');
  f.src = 'file:///nowhere/frame.htm';
  o.appendChild(f);
  return o;
}
function frame(parent, tag) {
  var f = (parent || document).createElement(tag || 'iframe');
  (parent || document).body.appendChild(f);
  return f;
}
)";

// The ways into a realm the page tries, after the attempts.
const QByteArray kWays = R"(
// A frame sent again to about:blank, reached as its load is told.
var blank = frame();
blank.onload = function () { settle('again-blank', attempt(blank.contentWindow)); };
blank.src = 'about:blank';

// The same through the window's frame list, in a listener of its own and
// in a microtask after the load.
var listed = frame();
listed.addEventListener('load', function () {
  var w = window[1];
  Promise.resolve().then(function () { settle('again-blank-listed', attempt(w)); });
});
listed.src = 'about:blank';

// A frame whose content is a string of the page's, and one a javascript:
// address writes.
var srcdoc = frame();
srcdoc.onload = function () { settle('srcdoc', attempt(srcdoc.contentWindow)); };
srcdoc.srcdoc = '<p>x</p>';
var scripted = frame();
scripted.onload = function () { settle('javascript', attempt(scripted.contentWindow)); };
scripted.src = 'javascript:"<p>x</p>"';

// A frame inside a frame, the inner one sent again to about:blank.
var outer = frame();
outer.onload = function () {
  var inner = frame(outer.contentDocument);
  inner.onload = function () { settle('nested', attempt(inner.contentWindow)); };
  inner.src = 'about:blank';
};
outer.src = 'about:blank';

// An object element's document.
var object = frame(null, 'object');
object.onload = function () { settle('object', attempt(object.contentWindow)); };
object.data = 'about:blank';

// A popup, where the page gets one. The engine shows none, and its peer
// connections never gather: that it has the interface is enough.
var popup = null;
try { popup = window.open('about:blank'); } catch (e) {}
try {
  settle('popup', !popup ? 'no popup' : popup.RTCPeerConnection || popup.webkitRTCPeerConnection ?
      'has the interface' : 'none');
} catch (e) { settle('popup', 'unreachable'); }

// Asks the frame list at every turn of the event loop while a frame is
// sent again to about:blank, to be there between its new document and
// anything that runs after it.
var polled = frame();
var turns = 0;
var channel = new MessageChannel();
channel.port1.onmessage = function () {
  var w = window[window.length - 1];
  var P = null;
  try { P = w.RTCPeerConnection; } catch (e) {}
  if (P || ++turns > 20000 || (turns > 200 && polled.dataset.loaded))
    settle('polled', attempt(w));
  else
    channel.port2.postMessage(0);
};
polled.onload = function () { polled.dataset.loaded = '1'; };
polled.src = 'about:blank';
channel.port2.postMessage(0);
)";

constexpr int kWayCount = 8;

// UDP sockets among the process's descriptors.
int udpDescriptors()
{
    QSet<QByteArray> udp;
    for (const char *name : {"/proc/net/udp", "/proc/net/udp6"}) {
        QFile table(QString::fromLatin1(name));
        if (!table.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : table.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() > 9 && fields[0] != "sl")
                udp.insert("socket:[" + fields[9] + ']');
        }
    }
    const QDir fds(QStringLiteral("/proc/self/fd"));
    const QStringList names = fds.entryList(QDir::NoDotAndDotDot | QDir::System);
    return int(std::count_if(names.begin(), names.end(), [&](const QString &fd) {
        return udp.contains(QFile::symLinkTarget(fds.filePath(fd)).section(u'/', -1).toLatin1());
    }));
}

/// Lowers the process's soft limit of descriptors while it lives.
class DescriptorLimit {
  public:
    explicit DescriptorLimit(rlim_t soft)
    {
        getrlimit(RLIMIT_NOFILE, &m_old);
        rlimit lowered = m_old;
        lowered.rlim_cur = std::min(soft, m_old.rlim_max);
        m_active = setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~DescriptorLimit() { setrlimit(RLIMIT_NOFILE, &m_old); }
    DescriptorLimit(const DescriptorLimit &) = delete;
    DescriptorLimit &operator=(const DescriptorLimit &) = delete;

    bool active() const { return m_active; }

  private:
    rlimit m_old{};
    bool m_active = false;
};

QByteArray attackPage(const QByteArray &ways, int count)
{
    return "<html><head><title>waiting</title></head><body><script>" +
           QByteArray(kAttempt)
               .replace("PERWAY", QByteArray::number(kPerWay))
               .replace("WAYS", QByteArray::number(count)) +
           "</script>" + ways + "</body></html>";
}

// The next page shows once its picture (which is none) was asked for.
const QByteArray kNextPage = "<html><head><title>waiting</title></head><body>"
                             "<img src='missing.png' onload=\"document.title='done|loaded'\""
                             " onerror=\"document.title='done|asked'\"></body></html>";

/// The browser pane with a book folder and a server that serve the same
/// pages; `show` loads one from either and waits for its script.
class PeerConnectionPages {
  public:
    explicit PeerConnectionPages(bool fromTheWeb) : m_fromTheWeb(fromTheWeb)
    {
        const QString shelf = m_dir.filePath(QStringLiteral("Shelf"));
        m_book = shelf + QStringLiteral("/A1 Type/B1 Category/Books/Unzipped Book");
        EXPECT_TRUE(QDir().mkpath(m_book));
        EXPECT_TRUE(m_server.isListening());
        m_app.ProgramFolder = m_dir.path();
        m_app.Bookshelves.Add(QStringLiteral("My Shelf"), shelf);
        m_pane.widget()->resize(640, 480);
        setPage(QStringLiteral("slide02.htm"), kNextPage);
    }

    void setPage(const QString &name, const QByteArray &html)
    {
        test::writeFile(m_book + u'/' + name, html);
        m_server.setPage(u'/' + name, html);
    }

    void show(const QString &name)
    {
        if (m_fromTheWeb)
            m_pane.navigate(QUrl(m_server.address() + u'/' + name));
        else
            m_pane.navigateTo(m_book + u'/' + name);
        EXPECT_EQ(m_pane.waitForLoad(kPageTimeoutMs), IBrowserPane::Wait::Loaded)
            << name.toStdString();
        EXPECT_TRUE(test::waitUntil(
            [this] { return m_pane.title().startsWith(QLatin1String("done|")); }, kPageTimeoutMs))
            << name.toStdString() << ": " << m_pane.title().toStdString();
    }

    QString title() const { return m_pane.title(); }

  private:
    bool m_fromTheWeb;
    QTemporaryDir m_dir;
    AppState m_app;
    QString m_book;
    WebEngineBrowserPane m_pane{WebEngineBrowserPane::programPageAccess(m_app)};
    test::LoopbackHttpServer m_server;
};

// Where the pages come from: "book" for a book folder, "web" for a server.
class PagePeerConnections : public ::testing::TestWithParam<const char *> {};

TEST_P(PagePeerConnections, APageMakesNoPeerConnectionInAnyFrameAndTheNextPageLoads)
{
    PeerConnectionPages pages(QByteArray(GetParam()) == "web");
    pages.setPage(QStringLiteral("slide01.htm"),
                  attackPage("<script>" + kWays + "</script>", kWayCount));
    // The engine runs and has shown a page before the attack.
    pages.show(QStringLiteral("slide02.htm"));
    const int before = udpDescriptors();

    const DescriptorLimit limit(1024);
    ASSERT_TRUE(limit.active());
    pages.show(QStringLiteral("slide01.htm"));
    const QStringList ways = pages.title().split(u'|').mid(1);
    EXPECT_EQ(ways.size(), kWayCount) << pages.title().toStdString();
    for (const QString &way : ways)
        EXPECT_TRUE(way.endsWith(QLatin1String(":none")) || way == QLatin1String("popup:no popup"))
            << way.toStdString();
    EXPECT_EQ(udpDescriptors(), before) << pages.title().toStdString();

    pages.show(QStringLiteral("slide02.htm"));
    EXPECT_EQ(pages.title().toStdString(), "done|asked");
}

INSTANTIATE_TEST_SUITE_P(FromABookFolderAndTheWeb, PagePeerConnections,
                         ::testing::Values("book", "web"));

// A page that first changes what its realm offers the guard, or reaches a
// frame the parser inserts before the frame's own copy of the guard runs
// (to an address no page here may open, so the frame keeps its first
// document).
struct ChangedWay {
    const char *name;
    const char *markup;
};

const ChangedWay kChangedWays[] = {
    // The window's frame count is a property the page may replace.
    {"FrameCountReplaced",
     "<script>window.length = 0; frame(); settle('way', attempt(window.frames[0]));</script>"},
    // The guard's own record of what it cleaned, asked through the
    // page's prototypes.
    {"WeakSetAnswersYes", "<script>WeakSet.prototype.has = function () { return true; };"
                          " frame(); settle('way', attempt(window[0]));</script>"},
    // No node-inserted event comes for the parser, and an index goes
    // through no getter.
    {"FrameTheParserInserted", "<iframe src='file:///nowhere/frame.htm'></iframe>"
                               "<script>settle('way', attempt(window[0]));</script>"},
    // Opening the document again erases the listeners of the document and
    // its window; a write once the document is parsed opens it.
    {"DocumentOpenedAgain",
     "<script>addEventListener('load', function () { setTimeout(function () {"
     " document.open(); document.write('<body></body>');"
     " frame(); settle('way', attempt(window[0])); document.close(); }); });</script>"},
    // Inserted by methods and setters, and with a listener of the page's
    // own inside the insertion; each frame to an address no page here may
    // open, as an empty one would load (and be cleaned) at once.
    {"FrameInsertedEveryWay",
     "<script>var away = '<iframe src=\"file:///nowhere/frame.htm\"></iframe>';"
     " function awayFrame() { var f = document.createElement('iframe');"
     " f.src = 'file:///nowhere/frame.htm'; return f; }"
     " var d = document.createElement('div'); document.body.append(d);"
     " d.innerHTML = away; var a = attempt(window[0]);"
     " d.insertAdjacentHTML('beforeend', away); a = a === 'none' ? attempt(window[1]) : a;"
     " var r = document.createRange(); r.selectNodeContents(d); r.insertNode(awayFrame());"
     " a = a === 'none' ? attempt(window[0]) : a;"
     " d.replaceWith(awayFrame()); a = a === 'none' ? attempt(window[0]) : a;"
     " document.body.insertBefore(awayFrame(), document.body.firstChild);"
     " a = a === 'none' ? attempt(window[0]) : a;"
     " settle('way', a);</script>"},
    {"ListenerInsideTheInsertion",
     "<script>var got = 'none';"
     " addEventListener('DOMNodeInserted', function () { if (window.length && got === 'none')"
     " got = attempt(window[0]); }, true);"
     " var f = document.createElement('iframe'); f.src = 'file:///nowhere/frame.htm';"
     " document.body.appendChild(f); Promise.resolve(got).then(function (g) { settle('way', g); });"
     "</script>"},
    {"CustomElementInsideTheInsertion",
     "<script>var got = 'none';"
     " customElements.define('x-reach', class extends HTMLElement { connectedCallback() {"
     " if (window.length && got === 'none') got = attempt(window[0]); } });"
     " var d = document.createElement('div'); var f = document.createElement('iframe');"
     " f.src = 'file:///nowhere/frame.htm'; d.appendChild(f);"
     " d.appendChild(document.createElement('x-reach')); document.body.appendChild(d);"
     " Promise.resolve(got).then(function (g) { settle('way', g); });</script>"},
    // An option that holds a frame, set into a list by its index (an
    // indexed setter of the list and of its options, which no script can
    // wrap), also before a group of options; the list made, parsed,
    // put in as markup, in a fragment, or written.
    {"OptionSetByIndex",
     "<script>var s = document.createElement('select'); document.body.appendChild(s);"
     " s[0] = held(); var a = attempt(window[0]);"
     " s.options[1] = held(); a = a === 'none' ? attempt(window[1]) : a;"
     " var g = document.createElement('optgroup'); s.appendChild(g);"
     " g.appendChild(document.createElement('option')); s[2] = held();"
     " a = a === 'none' ? attempt(window[2]) : a;"
     " settle('way', a);</script>"},
    {"OptionSetByIndexIntoAParsedList",
     "<select id='parsed'></select><script>parsed[0] = held();"
     " settle('way', attempt(window[0]));</script>"},
    {"OptionSetByIndexIntoMarkup",
     "<script>var d = document.createElement('div'); document.body.append(d);"
     " d.innerHTML = {toString: function () { return '<SELECT></SELECT>'; }};"
     " d.firstChild[0] = held(); settle('way', attempt(window[0]));</script>"},
    {"OptionSetByIndexIntoAFragment",
     "<script>var f = document.createDocumentFragment();"
     " f.appendChild(document.createElement('p')).appendChild(document.createElement('select'));"
     " document.body.appendChild(f); document.querySelector('select')[0] = held();"
     " settle('way', attempt(window[0]));</script>"},
    {"OptionSetByIndexIntoAWrittenList",
     "<script>document.write('<select id=written></select>');</script>"
     "<script>written[0] = held(); settle('way', attempt(window[0]));</script>"},
    {"WrittenAfterLoad",
     "<script>addEventListener('load', function () { setTimeout(function () {"
     " document.write('<body></body>');"
     " frame(); settle('way', attempt(window[0])); document.close(); }); });</script>"},
};

void PrintTo(const ChangedWay &way, std::ostream *os)
{
    *os << way.name;
}

class PageChangesToTheGuard
    : public ::testing::TestWithParam<std::tuple<const char *, ChangedWay>> {};

TEST_P(PageChangesToTheGuard, APageMakesNoPeerConnectionAndTheNextPageLoads)
{
    const auto &[source, way] = GetParam();
    PeerConnectionPages pages(QByteArray(source) == "web");
    pages.setPage(QStringLiteral("slide01.htm"), attackPage(way.markup, 1));
    pages.show(QStringLiteral("slide02.htm"));
    const int before = udpDescriptors();

    const DescriptorLimit limit(1024);
    ASSERT_TRUE(limit.active());
    pages.show(QStringLiteral("slide01.htm"));
    EXPECT_EQ(pages.title().toStdString(), "done|way:none");
    EXPECT_EQ(udpDescriptors(), before) << pages.title().toStdString();

    pages.show(QStringLiteral("slide02.htm"));
    EXPECT_EQ(pages.title().toStdString(), "done|asked");
}

INSTANTIATE_TEST_SUITE_P(
    FromABookFolderAndTheWeb, PageChangesToTheGuard,
    ::testing::Combine(::testing::Values("book", "web"), ::testing::ValuesIn(kChangedWays)),
    [](const ::testing::TestParamInfo<PageChangesToTheGuard::ParamType> &info) {
        return std::string(std::get<0>(info.param)) + std::get<1>(info.param).name;
    });

} // namespace
} // namespace qfm
