// Which requests of a view's pages go ahead: local files only inside the
// allowed folders (links and ".." that lead out count as outside) and only
// for local pages, web addresses only for web pages the program opened.
#include "platform/web/PageRequestFilter.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace qfm {
namespace {

// Each case is checked against two settings. `access` allows the one shelf folder and web pages.
// `editor` is a default PageAccess, which its comment says allows any local file and nothing else.
// So one request can be allowed under one setting and refused under the other. A file outside the
// shelf, for example, is refused for `access` but allowed for `editor`.
TEST(PageRequestFilter, AllowsOnlyWhatTheViewMayReach)
{
    // QTemporaryDir removes the folder and everything in it when the test ends, including the link
    // made below.
    QTemporaryDir dir;
    const QString shelf = dir.filePath(QStringLiteral("shelf"));
    ASSERT_TRUE(QDir().mkpath(shelf + QStringLiteral("/book")));
    // outside.txt lies beside the shelf folder, not in it. It is what the link below leads to.
    test::writeFile(dir.filePath(QStringLiteral("outside.txt")), "x");
    // The link's own path is inside shelf/book, but its target is outside. The filter must follow
    // the link, not just compare path text, for the "a link that leads out" case to be refused.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("outside.txt")),
                            shelf + QStringLiteral("/book/link.txt")));
    PageAccess access;
    // The allowed folders come from a callable, so the filter reads them when it checks a request
    // rather than keeping a list from when `access` was filled in.
    access.localFolders = [shelf] { return QStringList{shelf}; };
    access.webPages = true;
    // Nothing is set on `editor`, so it shows what a default PageAccess lets through.
    PageAccess editor; // any local file, nothing else

    // In the cases, `page` is what the program opens. `localPage` and `webPage` stand second in a
    // request, as the page a request comes from; an empty QUrl there stands for no such page.
    const QUrl page = QUrl::fromLocalFile(shelf + QStringLiteral("/book/slide01.htm"));
    const QUrl localPage(QStringLiteral("file:///"));
    const QUrl webPage(QStringLiteral("https://example.org/"));
    // Paths are relative to the temporary folder, not the shelf. So "outside.txt" is the sibling
    // file, and "shelf/book/..." is inside the shelf.
    const auto file = [&dir](const char *relative) {
        return QUrl::fromLocalFile(dir.filePath(QLatin1String(relative)));
    };
    // Short names for the content kinds used in the table. Unknown appears only in the worker
    // cases.
    constexpr auto Local = PageContent::Local;
    constexpr auto Web = PageContent::Web;
    constexpr auto Unknown = PageContent::Unknown;
    // The third field of a request is true in the cases named as openings, links, history steps
    // and frames moving the top. The fifth is given, as true, only in the two service-worker
    // cases.
    const struct {
        const char *what;
        PageRequest request;
        bool allowed;
        // Expected answer for the `editor` setting, which differs from `allowed` only for local
        // files and web addresses.
        bool editorAllowed;
    } cases[] = {
        {"the program opens a book page", {page, {}, true, Local}, true, true},
        {"a picture of the book", {file("shelf/book/pic01.png"), localPage, false, Local}, true, true},
        {"a missing file in the shelf", {file("shelf/book/none.htm"), localPage, false, Local}, true, true},
        {"a file outside the shelf", {file("outside.txt"), localPage, false, Local}, false, true},
        {"a system file", {QUrl(QStringLiteral("file:///etc/hostname")), localPage, false, Local}, false, true},
        {"a link that leads out", {file("shelf/book/link.txt"), localPage, false, Local}, false, true},
        {"dot-dot out of the shelf", {QUrl(QStringLiteral("file://") + shelf + QStringLiteral("/book/../../outside.txt")), localPage, false, Local}, false, true},
        {"the shelf folder itself", {QUrl::fromLocalFile(shelf), localPage, false, Local}, false, true},
        {"the program opens a web shelf", {QUrl(QStringLiteral("https://example.org/shelf/index.htm")), {}, true, Web}, true, false},
        {"a web page's picture", {QUrl(QStringLiteral("https://example.org/pic.png")), webPage, false, Web}, true, false},
        {"a web page's link", {QUrl(QStringLiteral("http://example.com/")), webPage, true, Web}, true, false},
        {"a web page steps back through its history", {QUrl(QStringLiteral("https://example.org/")), {}, true, Web}, true, false},
        {"a web page reads a shelf's file", {file("shelf/book/pic01.png"), webPage, false, Web}, false, false},
        {"a local page's request", {QUrl(QStringLiteral("http://127.0.0.1:8080/x")), localPage, false, Local}, false, false},
        {"a local page's navigation", {QUrl(QStringLiteral("http://127.0.0.1:8080/x")), localPage, true, Local}, false, false},
        {"a local page steps back to a web page", {QUrl(QStringLiteral("https://example.org/")), {}, true, Local}, false, false},
        {"an opaque frame of a local page moves the top", {QUrl(QStringLiteral("http://127.0.0.1:8080/x")), {}, true, Local}, false, false},
        {"an opaque frame of a web page asks", {QUrl(QStringLiteral("http://127.0.0.1:8080/x")), {}, false, Web}, false, false},
        {"a local page's worker", {QUrl(QStringLiteral("http://127.0.0.1:8080/x")), localPage, false, Unknown}, false, false},
        {"a web page's worker", {QUrl(QStringLiteral("https://example.org/x")), webPage, false, Unknown}, true, false},
        {"a WebSocket", {QUrl(QStringLiteral("ws://127.0.0.1:8080/")), localPage, false, Local}, false, false},
        {"a web page's WebSocket", {QUrl(QStringLiteral("wss://example.org/")), webPage, false, Web}, false, false},
        {"a web page's service worker", {QUrl(QStringLiteral("https://example.org/sw.js")), webPage, false, Unknown, true}, false, false},
        {"a local page's service worker", {file("shelf/book/sw.js"), localPage, false, Local, true}, false, false},
        {"FTP", {QUrl(QStringLiteral("ftp://example.org/")), {}, true, Web}, false, false},
        {"data", {QUrl(QStringLiteral("data:text/plain,x")), localPage, false, Local}, true, true},
        {"about:blank", {QUrl(QStringLiteral("about:blank")), {}, true, Local}, true, true},
    };
    // Some cases to note. A missing file inside the shelf is allowed, while the shelf folder
    // itself is refused, so only what lies below the folder counts. Neither WebSocket case is
    // allowed under either setting, and a web page may not read a shelf's file. data: and
    // about:blank pass under both settings.
    for (const auto &c : cases) {
        // Both settings are checked for every case, so a change that widens the editor's access
        // shows up in the same table.
        EXPECT_EQ(isPageRequestAllowed(c.request, access), c.allowed) << c.what;
        EXPECT_EQ(isPageRequestAllowed(c.request, editor), c.editorAllowed) << c.what << " (editor)";
    }
}

// Where a page may go by a link, a form or a script: nowhere the filter
// refuses, and to no other program (mail goes only through `opensMail`).
TEST(PageRequestFilter, NavigationsReachNoOtherProgram)
{
    // A fresh folder of this test's own, so nothing from the test above leaks into it.
    QTemporaryDir dir;
    const QString shelf = dir.filePath(QStringLiteral("shelf"));
    ASSERT_TRUE(QDir().mkpath(shelf + QStringLiteral("/book")));
    // The same settings as the viewer's in the test above: one shelf folder, web pages allowed.
    PageAccess access;
    access.localFolders = [shelf] { return QStringList{shelf}; };
    access.webPages = true;
    const QUrl bookPage = QUrl::fromLocalFile(shelf + QStringLiteral("/book/slide02.htm"));
    // private.txt is never created, so this case refuses a path only for where it lies, outside
    // the shelf.
    const QUrl outside = QUrl::fromLocalFile(dir.filePath(QStringLiteral("private.txt")));
    const QUrl web(QStringLiteral("https://example.org/"));
    // Builds a QUrl from Latin-1 text, which is enough for the plain addresses in the table.
    const auto url = [](const char *text) { return QUrl(QLatin1String(text)); };
    constexpr auto Local = PageContent::Local;
    constexpr auto Web = PageContent::Web;
    const struct {
        const char *what;
        // A navigation pairs the address gone to with the content of the page it starts from.
        PageNavigation navigation;
        bool allowed;
    } cases[] = {
        {"a mail address", {url("mailto:a@example.org?body=secret"), Local}, false},
        {"ftp", {url("ftp://127.0.0.1/secret"), Local}, false},
        {"sftp", {url("sftp://127.0.0.1/secret"), Local}, false},
        {"ssh", {url("ssh://127.0.0.1/"), Local}, false},
        {"smb", {url("smb://127.0.0.1/share/secret"), Local}, false},
        {"a scheme of the desktop", {url("x-desktop-app:secret"), Web}, false},
        {"a page of the book", {bookPage, Local}, true},
        {"a file outside the shelf", {outside, Local}, false},
        {"a web address from a local page", {web, Local}, false},
        {"a web address from a web page", {web, Web}, true},
        {"a shelf's page from a web page", {bookPage, Web}, false},
        {"about:blank", {url("about:blank"), Local}, true},
    };
    // No case here allows a mail address or any of the file-sharing or desktop schemes, whatever
    // the page. A local page reaches only shelf pages and about:blank. A web page reaches only web
    // addresses, not a shelf's page.
    for (const auto &c : cases)
        EXPECT_EQ(isPageNavigationAllowed(c.navigation, access), c.allowed) << c.what;
}

// A mail address goes to the mail program only when the user's last click
// was on that very link, or on the send button of a form to that address.
TEST(PageRequestFilter, MailOpensOnlyForTheLinkOrFormTheUserClicked)
{
    // The same helper as above, kept local to this test.
    const auto url = [](const char *text) { return QUrl(QLatin1String(text)); };
    using Kind = MailActivation::Kind;
    // A default MailActivation, written `{}` in a case, stands for no click at all. A navigation
    // then never opens mail, as the script's case shows.
    const struct {
        const char *what;
        const char *navigation;
        // The kind of the user's last activation and the address it carried, which for a form is
        // the form's own address.
        MailActivation activation;
        bool opens;
    } cases[] = {
        {"the author's link, clicked", "mailto:author@example.org", {Kind::Link, url("mailto:author@example.org")}, true},
        {"a link with a subject, clicked", "mailto:author@example.org?subject=Hello%20there",
         {Kind::Link, url("mailto:author@example.org?subject=Hello%20there")}, true},
        {"the feedback form, sent", "mailto:feedback@example.com?body=rating%3D5",
         {Kind::Form, url("mailto:feedback@example.com")}, true},
        {"a form with a subject, sent", "mailto:feedback@example.com?subject=x&body=y",
         {Kind::Form, url("mailto:feedback@example.com?subject=x")}, true},
        {"a script's address after a click elsewhere", "mailto:thief@example.org?body=secret", {}, false},
        {"another address than the link clicked", "mailto:thief@example.org",
         {Kind::Link, url("mailto:author@example.org")}, false},
        {"the clicked link's address with text added", "mailto:author@example.org?body=secret",
         {Kind::Link, url("mailto:author@example.org")}, false},
        {"another address than the form sent", "mailto:thief@example.org?body=x",
         {Kind::Form, url("mailto:feedback@example.com")}, false},
        {"not a mail address, though a mail link was clicked", "sms:+100?body=x",
         {Kind::Link, url("sms:+100?body=x")}, false},
        {"a web link clicked", "mailto:a@example.org", {Kind::Link, url("https://example.org/")}, false},
    };
    // Going by the cases: a clicked link opens mail only for its exact address, query included, so
    // appending body text is refused. A sent form also allows fields added after the form's own,
    // as "?subject=x" growing to "?subject=x&body=y" shows. A navigation that is not mailto never
    // opens mail, even when it matches the click exactly.
    for (const auto &c : cases)
        EXPECT_EQ(opensMail(url(c.navigation), c.activation), c.opens) << c.what;
}

} // namespace
} // namespace qfm
