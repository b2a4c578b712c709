#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace qfm {

/// What a click on a local book needs to know of its folder.
struct BookFolderFacts {
    bool hasBookXml = false;     // qframe.xml or lab.xml: the folder is a book
    QString finalFolder;         // the "final" copy's folder; empty when none
    int slideCount = 0;          // slide01.htm, slide02.htm ... up to the first gap
    bool hasTextPage = false;    // qframe2.htm
    bool hasPicturePage = false; // qframe.htm
};

/// Looks at a book folder (names matched ignoring letter case).
BookFolderFacts inspectBookFolder(const QString &folder);

/// A click on a tree node, with everything that decides the page shown.
struct NodeClickFacts {
    QString key;
    QString text;
    QString tag;
    QString image;
    bool hasChildren = false;
    int navMode = 0;        // 1: a plain click; anything else shows no book
    QString pageView;       // "slidep", "textp" or "picp"
    QString homeText;       // the root node's caption
    QString siteAddress;    // the maker's site; empty when offline
    QString blankPage;      // the program's blank page
    QString shownAddress;   // the page on screen now
    BookFolderFacts folder; // for local folders and books
};

/// What the click does.
struct NodePage {
    /// The page to show (a file path or a web address); empty: the page on
    /// screen stays.
    QString address;
    /// A book page of the folder was found: its address goes into the
    /// address box's list.
    bool rememberAddress = false;
    /// A web book: its XML, whose `page` elements give the slide count.
    QString webBookXml;
    /// The new slide count, when the click sets it.
    std::optional<int> slidePageCount;
    bool showBrowser = false;
    bool enablePrint = false;
    bool enableBookshelfMenu = false;
};

/// The page shown for a node: a web book's first slide, the site for the
/// root, a local shelf's contents page, a local book's page of the chosen
/// kind (from its final copy when it has one), and the blank page where
/// there is nothing to show.
NodePage pageForNode(const NodeClickFacts &facts);

/// The page the pane is to load for `address`: a web address as it is; a
/// local file under the name its folder spells it (ignoring letter case);
/// `blankPage` for a local file that does not exist, so the pane never
/// stands empty under the address of the page before.
QString existingPage(const QString &address, const QString &blankPage);

/// The address of a web book's XML beside its first slide; empty for an
/// address that does not end in "slide01.htm".
QString webBookXmlAddress(const QString &firstSlide);

/// Whether an address goes into the address box's list: entries 1 onward
/// are compared (the first entry is the one being typed).
bool needsAddressEntry(const QStringList &entries, const QString &address);

} // namespace qfm
