// Which requests of a view's pages go ahead: local files only inside the
// allowed folders (links and ".." that lead out count as outside), web
// addresses only for the program's own navigations and for web pages.
#include "platform/web/PageRequestFilter.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace qfm {
namespace {

TEST(PageRequestFilter, AllowsOnlyWhatTheViewMayReach)
{
    QTemporaryDir dir;
    const QString shelf = dir.filePath(QStringLiteral("shelf"));
    ASSERT_TRUE(QDir().mkpath(shelf + QStringLiteral("/book")));
    test::writeFile(dir.filePath(QStringLiteral("outside.txt")), "x");
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("outside.txt")),
                            shelf + QStringLiteral("/book/link.txt")));
    PageAccess access;
    access.localFolders = [shelf] { return QStringList{shelf}; };
    access.webPages = true;
    PageAccess editor; // any local file, nothing else

    const QUrl page = QUrl::fromLocalFile(shelf + QStringLiteral("/book/slide01.htm"));
    const QUrl localPage(QStringLiteral("file:///"));
    const QUrl webPage(QStringLiteral("https://example.org/"));
    const auto file = [&dir](const char *relative) {
        return QUrl::fromLocalFile(dir.filePath(QLatin1String(relative)));
    };
    const struct {
        const char *what;
        PageRequest request;
        bool allowed;
        bool editorAllowed;
    } cases[] = {
        {"the program opens a book page", {page, {}, true, true}, true, true},
        {"a picture of the book", {file("shelf/book/pic01.png"), localPage, false, false}, true, true},
        {"a missing file in the shelf", {file("shelf/book/none.htm"), localPage, false, false}, true, true},
        {"a file outside the shelf", {file("outside.txt"), localPage, false, false}, false, true},
        {"a system file", {QUrl(QStringLiteral("file:///etc/hostname")), localPage, false, false}, false, true},
        {"a link that leads out", {file("shelf/book/link.txt"), localPage, false, false}, false, true},
        {"dot-dot out of the shelf", {QUrl(QStringLiteral("file://") + shelf + QStringLiteral("/book/../../outside.txt")), localPage, false, false}, false, true},
        {"the shelf folder itself", {QUrl::fromLocalFile(shelf), localPage, false, false}, false, true},
        {"the program opens a web shelf", {QUrl(QStringLiteral("https://example.org/shelf/index.htm")), {}, true, true}, true, false},
        {"a web page's picture", {QUrl(QStringLiteral("https://example.org/pic.png")), webPage, false, false}, true, false},
        {"a web page's link", {QUrl(QStringLiteral("http://example.com/")), webPage, true, false}, true, false},
        {"a local page's request", {QUrl(QStringLiteral("http://127.0.0.1:8080/x")), localPage, false, false}, false, false},
        {"a local page's navigation", {QUrl(QStringLiteral("http://127.0.0.1:8080/x")), localPage, true, false}, false, false},
        {"an opaque page's navigation", {QUrl(QStringLiteral("http://127.0.0.1:8080/x")), {}, true, false}, false, false},
        {"an opaque page's request", {QUrl(QStringLiteral("http://127.0.0.1:8080/x")), {}, false, true}, false, false},
        {"a WebSocket", {QUrl(QStringLiteral("ws://127.0.0.1:8080/")), localPage, false, false}, false, false},
        {"a web page's WebSocket", {QUrl(QStringLiteral("wss://example.org/")), webPage, false, false}, false, false},
        {"FTP", {QUrl(QStringLiteral("ftp://example.org/")), {}, true, true}, false, false},
        {"data", {QUrl(QStringLiteral("data:text/plain,x")), localPage, false, false}, true, true},
        {"about:blank", {QUrl(QStringLiteral("about:blank")), {}, true, true}, true, true},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(isPageRequestAllowed(c.request, access), c.allowed) << c.what;
        EXPECT_EQ(isPageRequestAllowed(c.request, editor), c.editorAllowed) << c.what << " (editor)";
    }
}

} // namespace
} // namespace qfm
