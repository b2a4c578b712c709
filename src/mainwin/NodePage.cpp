/*
 * Decides what a click on a shelf tree node shows. inspectBookFolder gathers the file facts of a
 * local book folder. pageForNode turns those facts, together with the node and view settings in
 * NodeClickFacts, into a NodePage without touching the browser or the disk itself. existingPage,
 * webBookXmlAddress and needsAddressEntry handle the address that is then loaded and listed.
 */
#include "mainwin/NodePage.h"

#include "core/Procedures.h"
#include "mainwin/ShelfNode.h"
#include "platform/base/WebAddress.h"
#include "platform/fs/FileSys.h"

#include <QFileInfo>

namespace qfm {

namespace {

bool holdsFile(const QString &folder, const QString &name)
{
    // resolveName finds the name in the folder ignoring letter case, so the file is checked as the
    // folder spells it.
    return QFileInfo(FileSys::resolveName(folder, name)).isFile();
}

QString slideName(int n)
{
    return QStringLiteral("slide") + PadTwoDigits(n) + QStringLiteral(".htm");
}

} // namespace

BookFolderFacts inspectBookFolder(const QString &folder)
{
    // slideCount counts up from slide01 and stops at the first missing number: with slide01,
    // slide02 and slide04 present it is 2.
    BookFolderFacts facts;
    facts.hasBookXml = holdsFile(folder, QStringLiteral("qframe.xml")) ||
                       holdsFile(folder, QStringLiteral("lab.xml"));
    const QString final = FileSys::resolveName(folder, QStringLiteral("final"));
    // Only a directory named final counts; a file of that name leaves finalFolder empty.
    if (QFileInfo(final).isDir())
        facts.finalFolder = final;
    // A book has at most a few hundred pages; the bound only guards the loop.
    while (facts.slideCount < 10000 && holdsFile(folder, slideName(facts.slideCount + 1)))
        ++facts.slideCount;
    facts.hasTextPage = holdsFile(folder, QStringLiteral("qframe2.htm"));
    facts.hasPicturePage = holdsFile(folder, QStringLiteral("qframe.htm"));
    return facts;
}

QString webBookXmlAddress(const QString &firstSlide)
{
    static const QString slide = QStringLiteral("slide01.htm");
    if (!firstSlide.endsWith(slide))
        return {};
    // "a/b/slide01.htm" gives "a/b/qframe.xml"; the ending is matched case-sensitively, so
    // "SLIDE01.HTM" gives an empty result.
    return firstSlide.chopped(slide.size()) + QStringLiteral("qframe.xml");
}

QString existingPage(const QString &address, const QString &blankPage)
{
    // Empty and web addresses are returned as they are; only local paths are checked on disk.
    if (address.isEmpty() || isWebAddress(address))
        return address;
    const QFileInfo page(address);
    const QString found = FileSys::resolveName(page.path(), page.fileName());
    return QFileInfo(found).isFile() ? found : blankPage;
}

bool needsAddressEntry(const QStringList &entries, const QString &address)
{
    // The search starts at index 1, so an address found only at index 0 still gives true.
    return entries.indexOf(address, 1) < 0;
}

NodePage pageForNode(const NodeClickFacts &facts)
{
    NodePage page;
    if (ShelfNode::isWebNodeKey(facts.key)) {
        // A web node shows its tag only when it is a leaf holding a web address under a plain
        // click; anything else shows the blank page.
        if (isWebAddress(facts.tag) && facts.navMode == 1 && !facts.hasChildren) {
            page.address = facts.tag;
            page.enablePrint = true;
            page.webBookXml = webBookXmlAddress(facts.tag);
            // The count is set to 0 only when no XML address can be derived; otherwise it stays
            // unset so the XML can supply it.
            if (page.webBookXml.isEmpty())
                page.slidePageCount = 0;
        } else {
            page.address = facts.blankPage;
        }
        return page;
    }

    if (!ShelfNode::isFolderNodeKey(facts.key)) { // root, shelves
        page.enableBookshelfMenu = true;
        // Root and shelf nodes enable the bookshelf menu even when the click shows nothing.
        if (facts.navMode != 1)
            return page;
        if (facts.text == facts.homeText)
            page.address = facts.siteAddress.isEmpty() ? facts.blankPage : facts.siteAddress;
        else if (facts.image == QLatin1String("books"))
            page.address = FileSys::join(facts.tag, QStringLiteral("index.htm"));
        else
            page.address = facts.blankPage;
        return page;
    }

    // A local folder or book.
    if (facts.navMode != 1)
        return page;
    const BookFolderFacts &folder = facts.folder;
    if (!folder.hasBookXml) {
        // Not a book: the blank page is set unless the shown address already contains
        // "/blank.htm", which leaves the page on screen as it is.
        if (!facts.shownAddress.contains(QLatin1String("/blank.htm")))
            page.address = facts.blankPage;
        return page;
    }
    // Only the slide view sets the count, even when it is 0.
    if (facts.pageView == QLatin1String("slidep"))
        page.slidePageCount = folder.slideCount;
    page.showBrowser = true;
    // The pages are looked for in the book folder; the final copy is shown
    // when there is one.
    const QString shownFolder = folder.finalFolder.isEmpty() ? facts.tag : folder.finalFolder;
    QString file;
    if (facts.pageView == QLatin1String("slidep") && folder.slideCount > 0)
        file = QStringLiteral("slide01.htm");
    else if (facts.pageView == QLatin1String("textp") && folder.hasTextPage)
        file = QStringLiteral("qframe2.htm");
    else if (facts.pageView == QLatin1String("picp") && folder.hasPicturePage)
        file = QStringLiteral("qframe.htm");
    // When the chosen view has no page, the blank page is shown and nothing is remembered.
    if (file.isEmpty()) {
        page.address = facts.blankPage;
    } else {
        page.address = FileSys::join(shownFolder, file);
        page.rememberAddress = true;
    }
    return page;
}

} // namespace qfm
