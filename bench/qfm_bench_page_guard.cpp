// Times what the page guard (the program's script in every page against
// peer connections) costs a page's own script, in the real engine
// (offscreen): the same page with the guard injected as the program's
// views inject it, and without it. Each round loads the page afresh; the
// page times its work itself (performance.now) and hands the figures
// back, one work a load. Prints the best of the rounds in milliseconds and the ratio of
// guarded to bare; it is no test and asserts nothing.
//
//   qfm_bench_page_guard [--rounds N] [--nodes N] [--guard FILE]
//
// With --guard the guard's source is FILE's (an earlier one, say) instead
// of the program's.
//
// The work, each on NODES nodes:
//   append      elements made and appended one by one to a list in the page
//   insert      elements inserted before the first child, in a fragment
//               first and the fragment then appended (also one by one)
//   html        a list's markup set through innerHTML, then a copy of it
//               put in with insertAdjacentHTML
//   write       document.write of one element a call while the page is
//               parsed
//   write-open  the same after the page loaded (the document opened again)
#include "platform/web/PageScripts.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

using namespace qfm;

namespace {

const char *const kWorks[] = {"append", "insert", "html", "write", "write-open"};

// The page does the work named in its address's query alone, so that no
// work's garbage or compiled code falls into another's time.
QByteArray benchPage(int nodes)
{
    return QByteArray(R"(<!DOCTYPE html><html><head><title>waiting</title></head><body>
<ul id="list"></ul>
<script>
var N = NODES;
var work = location.search.slice(1);
var times = {};
function timed(name, run) {
  if (work !== name)
    return;
  var start = performance.now();
  run();
  times[name] = performance.now() - start;
}
timed('write', function () {
  for (var i = 0; i < N; ++i)
    document.write('<p class="w">' + i + '</p>');
});
</script>
<script>
var list = document.getElementById('list');
timed('append', function () {
  for (var i = 0; i < N; ++i) {
    var li = document.createElement('li');
    li.textContent = i;
    list.appendChild(li);
  }
});
timed('insert', function () {
  var fragment = document.createDocumentFragment();
  for (var i = 0; i < N; ++i) {
    var li = document.createElement('li');
    fragment.insertBefore(li, fragment.firstChild);
  }
  list.appendChild(fragment);
  for (var i = 0; i < N; ++i)
    list.insertBefore(document.createElement('li'), list.firstChild);
});
var markup = '';
for (var i = 0; work === 'html' && i < N; ++i)
  markup += '<li><b>' + i + '</b></li>';
timed('html', function () {
  list.innerHTML = markup;
  list.insertAdjacentHTML('beforeend', markup);
});
addEventListener('load', function () {
  setTimeout(function () {
    var saved = times;
    timed('write-open', function () {
      document.open();
      for (var i = 0; i < N; ++i)
        document.write('<p class="w">' + i + '</p>');
      document.close();
    });
    saved[work] = saved[work] || times[work];
    window.benchTimes = JSON.stringify(saved);
    document.title = 'done';
  });
});
</script>
</body></html>)")
        .replace("NODES", QByteArray::number(nodes));
}

/// One load of the page in a fresh page of `profile`: the times of its
/// work, by name; empty when it did not finish.
std::map<QString, double> runOnce(QWebEngineProfile &profile, const QUrl &url)
{
    QWebEnginePage page(&profile);
    QEventLoop loop;
    std::map<QString, double> times;
    bool done = false;
    QObject::connect(&page, &QWebEnginePage::titleChanged, &loop, [&](const QString &title) {
        if (done || title != QLatin1String("done"))
            return;
        done = true;
        page.runJavaScript(QStringLiteral("window.benchTimes"), [&](const QVariant &value) {
            const QVariantMap map =
                QJsonDocument::fromJson(value.toString().toUtf8()).object().toVariantMap();
            for (auto it = map.begin(); it != map.end(); ++it)
                times[it.key()] = it.value().toDouble();
            loop.quit();
        });
    });
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    page.load(url);
    loop.exec();
    return times;
}

} // namespace

int main(int argc, char **argv)
{
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int rounds = 7;
    int nodes = 5000;
    QString guardFile;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--guard") == 0)
            guardFile = QString::fromLocal8Bit(argv[i + 1]);
        else if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--nodes") == 0)
            nodes = std::max(1, std::atoi(argv[i + 1]));
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.htm"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(benchPage(nodes)) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    const QUrl url = QUrl::fromLocalFile(path);
    QWebEngineProfile bare;
    QWebEngineProfile guarded;
    QWebEngineScript guard = injectedPageScript(PageScript::NoPeerConnections);
    if (!guardFile.isEmpty()) {
        QFile file(guardFile);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(guardFile));
            return 1;
        }
        guard.setSourceCode(QString::fromUtf8(file.readAll()));
    }
    guarded.scripts()->insert(guard);

    std::map<QString, double> best[2];
    // Alternating, so that a machine's load falls on both alike.
    for (int round = 0; round < rounds; ++round) {
        for (int which = 0; which < 2; ++which) {
            for (const char *work : kWorks) {
                QUrl address = url;
                address.setQuery(QString::fromLatin1(work));
                const auto times = runOnce(which == 0 ? bare : guarded, address);
                if (times.empty()) {
                    std::fprintf(stderr, "the page did not finish\n");
                    return 1;
                }
                for (const auto &[name, ms] : times) {
                    auto found = best[which].find(name);
                    if (found == best[which].end() || ms < found->second)
                        best[which][name] = ms;
                }
            }
        }
    }
    std::printf("%d nodes, best of %d rounds (ms)\n", nodes, rounds);
    std::printf("%-12s %10s %10s %8s\n", "work", "bare", "guarded", "ratio");
    for (const char *work : kWorks) {
        const QString name = QString::fromLatin1(work);
        const double plain = best[0][name];
        const double guard = best[1][name];
        std::printf("%-12s %10.2f %10.2f %8.2f\n", work, plain, guard,
                    plain > 0 ? guard / plain : 0.0);
    }
    return 0;
}
