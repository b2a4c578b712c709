/*
 * Tests XmlDocument, whose elements and nodes are handles into one document tree. Each test builds
 * a document or loads one, then checks the bytes that toBytes or save writes, or what loading
 * those bytes gives back. It also checks parse errors, entity handling, XPath selection and
 * editing. Files live in the fixture's temporary folder and are made by write; loadBytes parses
 * without a file. Several tests load the bytes a document has just written, so a change in the
 * writer shows up as a failed round trip and not only as different bytes.
 */
#include "platform/xml/XmlDocument.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

namespace qfm {
namespace {

using Entities = XmlDocument::Entities;

// Each test gets a fresh temporary folder, and every file path is built inside it, so no test sees
// another's files.
class XmlDocumentTest : public ::testing::Test {
protected:
    // Only joins the name onto the folder; the file need not exist, which the missing-file and
    // missing-folder cases rely on.
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Returns the full path so a test can write and load in one expression; the loops below reuse
    // one name for every case.
    QString write(const QString &name, const QByteArray &bytes) const
    {
        test::writeFile(path(name), bytes);
        return path(name);
    }

    // The folder is created with the fixture and removed with it.
    QTemporaryDir m_dir;
};

// Labels each element by its id attribute, or by its tag name when it has none, so XPath results
// compare as plain string lists: <ch id="c1"> gives c1.
QStringList names(const QList<XmlElement> &elements)
{
    QStringList result;
    for (const XmlElement &e : elements)
        result << e.attribute(QStringLiteral("id"), e.name());
    return result;
}

// The text needs escaping and runs from non-ASCII up to a character outside the BMP. The document
// has CDATA, processing instructions and nodes before the root. The test checks the written bytes,
// then that loading gives every value back.
TEST_F(XmlDocumentTest, SavedDocumentReadsBackTheSame)
{
    const QString nonAscii = QStringLiteral("Gr\u00FC\u00DFe \u2013 \u65E5\u672C \U0001F600");
    const QString awkward = QStringLiteral("a < b & \"c\" 'd' &amp; > e");

    XmlDocument doc;
    XmlElement root = doc.createRoot(QStringLiteral("book"));
    doc.insertBeforeRoot(doc.createProcessingInstruction(QStringLiteral("xml-stylesheet"),
                                                         QStringLiteral("href=\"s.xsl\"")));
    doc.insertBeforeRoot(doc.createComment(QStringLiteral("made by a test")));
    root.setAttribute(QStringLiteral("title"), awkward);
    root.setAttribute(QStringLiteral("lang"), nonAscii);
    root.appendTextElement(QStringLiteral("plain"), awkward);
    root.appendTextElement(QStringLiteral("unicode"), nonAscii);
    XmlElement code = root.appendElement(QStringLiteral("code"));
    // This text holds ]]>, which would end a CDATA section early if it were written as it stands.
    code.appendChild(doc.createCData(QStringLiteral("if (a[b[0]]>c) x = \"]]>\";")));
    root.appendElement(QStringLiteral("split"))
        .appendChild(doc.createCData(QStringLiteral("a]]>b")));
    root.appendChild(
        doc.createProcessingInstruction(QStringLiteral("page"), QStringLiteral("n=1")));

    const QString file = path(QStringLiteral("book.xml"));
    const Status saved = doc.save(file);
    ASSERT_TRUE(saved) << saved.message().toStdString();
    const QByteArray bytes = test::readFile(file);
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?xml-stylesheet"))
        << bytes.constData();
    // a]]>b becomes two sections, one holding a]] and the next holding >b, so neither contains
    // ]]>.
    EXPECT_TRUE(bytes.contains("<split><![CDATA[a]]]]><![CDATA[>b]]></split>"))
        << bytes.constData();
    EXPECT_TRUE(bytes.contains(nonAscii.toUtf8())) << "non-ASCII text is written as UTF-8";
    // Nothing is indented inside the root, so reading back adds no whitespace text to any element.
    EXPECT_FALSE(bytes.contains("\n  <")) << "no indentation";

    XmlDocument back;
    ASSERT_TRUE(back.load(file));
    const XmlElement r = back.root();
    EXPECT_EQ(r.name(), QStringLiteral("book"));
    EXPECT_EQ(r.attribute(QStringLiteral("title")), awkward);
    EXPECT_EQ(r.attribute(QStringLiteral("lang")), nonAscii);
    EXPECT_EQ(r.firstChildElement(QStringLiteral("plain")).text(), awkward);
    EXPECT_EQ(r.firstChildElement(QStringLiteral("unicode")).text(), nonAscii);
    EXPECT_EQ(r.firstChildElement(QStringLiteral("code")).text(),
              QStringLiteral("if (a[b[0]]>c) x = \"]]>\";"));

    // The parser joins the two sections again.
    const QList<XmlNode> split = r.firstChildElement(QStringLiteral("split")).childNodes();
    ASSERT_EQ(split.size(), 1);
    EXPECT_EQ(split[0].kind(), XmlNode::Kind::CData);
    EXPECT_EQ(split[0].text(), QStringLiteral("a]]>b"));

    // The page instruction was appended last inside the root, so it is the root's last child node.
    const XmlNode pi = r.childNodes().last();
    EXPECT_EQ(pi.kind(), XmlNode::Kind::ProcessingInstruction);
    EXPECT_EQ(pi.name(), QStringLiteral("page"));
    EXPECT_EQ(pi.text(), QStringLiteral("n=1"));

    // Only the stylesheet instruction and the comment come before the root; the XML declaration is
    // not counted among these nodes.
    const QList<XmlNode> top = back.topLevelNodes();
    ASSERT_EQ(top.size(), 2);
    EXPECT_EQ(top[0].name(), QStringLiteral("xml-stylesheet"));
    EXPECT_EQ(top[1].kind(), XmlNode::Kind::Comment);

    // Writing the loaded document gives the file's bytes exactly, so loading and writing again
    // changes nothing.
    EXPECT_EQ(back.toBytes().toStdString(), bytes.toStdString())
        << "a second save writes the same bytes";
}

// Each Declaration value chooses the first line, or leaves it out, and the root is always followed
// by a newline.
TEST_F(XmlDocumentTest, DeclarationIsWrittenAsAsked)
{
    const struct {
        XmlDocument::Declaration declaration;
        QByteArray expected;
    } cases[] = {
        {XmlDocument::Declaration::None, "<r/>\n"},
        {XmlDocument::Declaration::VersionOnly, "<?xml version=\"1.0\"?>\n<r/>\n"},
        {XmlDocument::Declaration::VersionAndEncoding,
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r/>\n"},
    };
    XmlDocument doc;
    doc.createRoot(QStringLiteral("r"));
    // The same document is written three ways, so the choice belongs to each call and does not
    // change the document.
    for (const auto &c : cases)
        EXPECT_EQ(doc.toBytes(c.declaration), c.expected);
}

// The parser honours the declared Latin-1, where byte E9 is é; toBytes writes é as the UTF-8 bytes
// C3 A9, in the text and in the attribute alike.
TEST_F(XmlDocumentTest, DocumentsInOtherEncodingsAreWrittenAsUtf8)
{
    XmlDocument doc;
    ASSERT_TRUE(
        doc.loadBytes("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r a=\"\xE9\">\xE9</r>"));
    EXPECT_EQ(doc.root().text(), QStringLiteral("\u00E9"));
    EXPECT_EQ(doc.toBytes(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r a=\"\xC3\xA9\">\xC3\xA9</r>\n");
}

// Traced through dirty: a stays, U+0001 goes, b stays, tab stays, c stays, U+000B goes, d stays,
// the lone U+D800 goes, e stays, U+FFFE goes, and the emoji (a proper surrogate pair), CR and LF
// stay. That leaves clean.
TEST_F(XmlDocumentTest, TextsLoseCharactersXmlForbidsAndAlwaysParse)
{
    const QString dirty = QStringLiteral("a\u0001b\tc\u000Bd") + QChar(0xD800) +
                          QStringLiteral("e") + QChar(0xFFFE) + QStringLiteral("\U0001F600\r\n");
    const QString clean = QStringLiteral("ab\tcde\U0001F600\r\n");
    EXPECT_EQ(XmlDocument::stripForbiddenCharacters(dirty), clean);

    XmlDocument doc;
    XmlElement root = doc.createRoot(QStringLiteral("r"));
    root.setAttribute(QStringLiteral("a"), dirty);
    root.appendTextElement(QStringLiteral("t"), dirty);
    root.appendElement(QStringLiteral("c")).appendChild(doc.createCData(dirty));
    // A comment may not contain -- or end in -, and an instruction's data may not contain ?>. Here
    // the test only asks that the written bytes parse.
    root.appendChild(doc.createComment(QStringLiteral("x--y-")));
    root.appendChild(doc.createProcessingInstruction(QStringLiteral("p"), QStringLiteral("a?>b")));

    XmlDocument back;
    // The failure message prints the written bytes, so a failed parse shows what the writer
    // produced.
    ASSERT_TRUE(back.loadBytes(doc.toBytes())) << doc.toBytes().constData();
    EXPECT_EQ(back.root().firstChildElement(QStringLiteral("t")).text(), clean);
    // Inside CDATA the parser turns CR LF into LF, as XML wants.
    EXPECT_EQ(back.root().firstChildElement(QStringLiteral("c")).text(),
              QString(clean).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // An attribute value is normalised on reading: tab, CR and LF were
    // written as character references, so they survive.
    EXPECT_EQ(back.root().attribute(QStringLiteral("a")), clean);
}

// Each document reaches for outside content by a different route: an absolute file URL, a URL to a
// file in the test folder, a relative system ID, an external DTD subset, a parameter entity, and
// an entity used in an attribute.
TEST_F(XmlDocumentTest, ExternalEntitiesAreNeverRead)
{
    // These files sit beside doc.xml, where a relative reference would resolve.
    const QString secret = write(QStringLiteral("secret.txt"), "TOP-SECRET");
    write(QStringLiteral("secret.dtd"), "<!ENTITY d \"FROM-DTD\">");
    const QByteArray secretUrl = QUrl::fromLocalFile(secret).toEncoded();
    const QByteArray documents[] = {
        "<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><x>&e;</x>",
        "<!DOCTYPE x [<!ENTITY e SYSTEM \"" + secretUrl + "\">]><x>&e;</x>",
        "<!DOCTYPE x [<!ENTITY e SYSTEM \"secret.txt\">]><x>&e;</x>",
        "<!DOCTYPE x SYSTEM \"secret.dtd\"><x>&d;</x>",
        "<!DOCTYPE x [<!ENTITY % p SYSTEM \"secret.dtd\"> %p;]><x>&d;</x>",
        "<!DOCTYPE x [<!ENTITY e SYSTEM \"" + secretUrl + "\">]><x a=\"&e;\"/>",
    };
    // Both entity modes are tried. A loaded document must show no outside text in its root text,
    // in the attribute, or in the bytes it writes.
    for (const Entities entities : {Entities::Keep, Entities::Substitute}) {
        for (const QByteArray &bytes : documents) {
            SCOPED_TRACE(bytes.constData());
            XmlDocument doc;
            if (!doc.load(write(QStringLiteral("doc.xml"), bytes), entities))
                continue; // refusing the document is fine too
            const QString text = doc.root().text() + doc.root().attribute(QStringLiteral("a"));
            // root: catches the start of a passwd line, in case that file were read.
            EXPECT_FALSE(text.contains(QStringLiteral("root:"))) << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("SECRET")));
            EXPECT_FALSE(text.contains(QStringLiteral("FROM-DTD")));
            EXPECT_FALSE(doc.toBytes().contains("SECRET"));
        }
    }
}

// lol0 is "lol" and each lolN holds ten references to lol(N-1). lol9 would therefore expand to
// 10^9 copies of lol0, which is 3×10^9 characters.
TEST_F(XmlDocumentTest, EntityBombsDoNotExpand)
{
    QByteArray bomb = "<!DOCTYPE lolz [<!ENTITY lol0 \"lol\">";
    for (int i = 1; i < 10; ++i) {
        bomb += "<!ENTITY lol" + QByteArray::number(i) + " \"";
        for (int j = 0; j < 10; ++j)
            bomb += "&lol" + QByteArray::number(i - 1) + ';';
        bomb += "\">";
    }
    bomb += "]><lolz>&lol9;</lolz>";
    const QString file = write(QStringLiteral("bomb.xml"), bomb);
    for (const Entities entities : {Entities::Keep, Entities::Substitute}) {
        XmlDocument doc;
        const Status status = doc.load(file, entities);
        // A load passes if it keeps the root text under 10000 characters; a refusal passes if its
        // message names the file.
        if (status) {
            EXPECT_LT(doc.root().text().size(), 10000);
        } else {
            EXPECT_TRUE(status.message().contains(file)) << status.message().toStdString();
        }
    }
}

// With the default mode the entity reads as its value but is written back as the reference;
// Substitute writes the value itself.
TEST_F(XmlDocumentTest, InternalEntitiesAreKeptOrSubstitutedAsAsked)
{
    const QString file =
        write(QStringLiteral("e.xml"), "<!DOCTYPE x [<!ENTITY who \"world\">]><x>hello &who;</x>");
    XmlDocument kept;
    ASSERT_TRUE(kept.load(file));
    EXPECT_EQ(kept.root().text(), QStringLiteral("hello world"));
    EXPECT_TRUE(kept.toBytes().contains("<x>hello &who;</x>")) << kept.toBytes().constData();

    XmlDocument substituted;
    ASSERT_TRUE(substituted.load(file, Entities::Substitute));
    EXPECT_TRUE(substituted.toBytes().contains("<x>hello world</x>"));
}

// Each bad input must fail through load and through loadBytes. Each failure must leave the earlier
// document, <kept/>, in place, and load's message must name the file along with the parser's
// words.
TEST_F(XmlDocumentTest, FailedLoadReportsTheFileAndKeepsTheDocument)
{
    const struct {
        QByteArray bytes;
        QString expected; // part of the parser's message
    } cases[] = {
        {"<a><b></a>", QStringLiteral("mismatch")},
        {"", QStringLiteral("empty")},
        {"<?xml version=\"1.0\"?>", QStringLiteral("")},
        {"<a/><b/>", QStringLiteral("Extra content")},
        {"<a x='1' x='2'/>", QStringLiteral("redefined")},
        {"\x01\x02garbage", QStringLiteral("")},
    };
    XmlDocument doc;
    ASSERT_TRUE(doc.loadBytes("<kept/>"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes.constData());
        const QString file = write(QStringLiteral("bad.xml"), c.bytes);
        const Status status = doc.load(file);
        ASSERT_FALSE(status);
        EXPECT_TRUE(status.message().contains(file)) << status.message().toStdString();
        // An empty expected string is found in any message, so those cases only check that loading
        // fails.
        EXPECT_TRUE(status.message().contains(c.expected, Qt::CaseInsensitive))
            << status.message().toStdString();
        // The message must be more than the path plus a short prefix; 15 extra characters is the
        // floor for the parser's own text.
        EXPECT_GT(status.message().size(), file.size() + 15) << "the parser's message is given";
        EXPECT_EQ(doc.root().name(), QStringLiteral("kept"));

        EXPECT_FALSE(doc.loadBytes(c.bytes));
        EXPECT_EQ(doc.root().name(), QStringLiteral("kept"));
    }

    // A missing file fails the same way and also leaves the loaded document alone.
    const QString missing = path(QStringLiteral("missing.xml"));
    const Status status = doc.load(missing);
    EXPECT_FALSE(status);
    EXPECT_TRUE(status.message().contains(missing));
    EXPECT_EQ(doc.root().name(), QStringLiteral("kept"));
}

TEST_F(XmlDocumentTest, ErrorPositionIsReported)
{
    XmlDocument doc;
    const Status status = doc.loadBytes("<a>\n<b>\n</a>");
    ASSERT_FALSE(status);
    EXPECT_TRUE(status.message().contains(QStringLiteral("line 3")))
        << status.message().toStdString();
}

// Any expression that selects attributes, text or a number, matches nothing, or fails to parse or
// evaluate gives an empty list, not an error. The q prefix resolves through the document's own
// xmlns:q, while z has no binding.
TEST_F(XmlDocumentTest, XPathSelectsElementsOnly)
{
    XmlDocument doc;
    ASSERT_TRUE(
        doc.loadBytes("<book xmlns:q=\"urn:q\">"
                      "<ch id=\"c1\"><p id=\"p1\">x</p><p id=\"p2\" kind=\"note\">y</p></ch>"
                      "<ch id=\"c2\"><p id=\"p3\"/><q:extra id=\"e1\"/></ch>"
                      "</book>"));
    const struct {
        const char *xpath;
        QStringList expected;
    } cases[] = {
        {"/book/ch", {"c1", "c2"}},
        {"book/ch/p", {"p1", "p2", "p3"}},
        {"//p[@kind='note']", {"p2"}},
        {"//ch[2]/p", {"p3"}},
        {"//q:extra", {"e1"}},
        {"//p/text()", {}},
        {"//@id", {}},
        {"count(//p)", {}},
        {"//nothing", {}},
        {"//[", {}},
        {"//p[", {}},
        {"unknown(1)", {}},
        {"$undefined", {}},
        {"//z:p", {}},
        {"", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.xpath);
        EXPECT_EQ(names(doc.selectElements(QString::fromUtf8(c.xpath))), c.expected);
    }

    // On an element the path is relative to that element. ../ch/p[1] climbs to book and takes the
    // first p of each ch, giving p1 and p3.
    const XmlElement second = doc.selectElement(QStringLiteral("//ch[@id='c2']"));
    EXPECT_EQ(names(second.selectElements(QStringLiteral("p"))), QStringList{"p3"});
    EXPECT_EQ(names(second.selectElements(QStringLiteral("../ch/p[1]"))),
              QStringList({"p1", "p3"}));
    EXPECT_EQ(second.selectElement(QStringLiteral("q:extra")).attribute(QStringLiteral("id")),
              QStringLiteral("e1"));
    // An unparsable path, or one that matches nothing, gives a null element.
    EXPECT_TRUE(second.selectElement(QStringLiteral("(")).isNull());
    EXPECT_TRUE(doc.selectElement(QStringLiteral("//nothing")).isNull());
}

// The source document is destroyed at the end of the inner block, and the imported copies must
// still read correctly after that.
TEST_F(XmlDocumentTest, ImportedNodesOutliveTheirSource)
{
    XmlDocument target;
    XmlElement root = target.createRoot(QStringLiteral("target"));
    {
        XmlDocument source;
        ASSERT_TRUE(source.loadBytes("<s><item a=\"1\">text<sub>deep</sub></item></s>"));
        const XmlElement item = source.root().firstChildElement();
        root.appendChild(target.importNode(item));
        // With false the copy gets the element and its attributes but none of its children.
        root.appendChild(target.importNode(item, false));
        // The source keeps its own node.
        EXPECT_EQ(item.text(), QStringLiteral("textdeep"));
        // Appending the source's own node is refused with a null result and adds nothing.
        EXPECT_TRUE(root.appendChild(item).isNull()) << "a foreign node must be imported first";
    }
    const QList<XmlElement> items = root.childElements();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].text(), QStringLiteral("textdeep"));
    EXPECT_EQ(items[0].attribute(QStringLiteral("a")), QStringLiteral("1"));
    EXPECT_TRUE(items[1].childNodes().isEmpty());
    EXPECT_EQ(items[1].attribute(QStringLiteral("a")), QStringLiteral("1"));
    // The shallow copy is written as an empty element that keeps its attribute.
    EXPECT_EQ(target.toBytes(XmlDocument::Declaration::None),
              "<target><item a=\"1\">text<sub>deep</sub></item><item a=\"1\"/></target>\n");
}

// Handles stay usable through inserts, moves and removals. Refused edits return a null node, and
// the bytes below show the tree without them.
TEST_F(XmlDocumentTest, EditingKeepsHandlesValid)
{
    XmlDocument doc;
    XmlElement root = doc.createRoot(QStringLiteral("r"));
    const XmlNode first = root.appendChild(doc.createText(QStringLiteral("one")));
    const XmlNode second = root.appendChild(doc.createText(QStringLiteral("two")));
    ASSERT_FALSE(second.isNull());
    EXPECT_EQ(root.childNodes().size(), 2) << "adjacent texts are not merged";
    EXPECT_EQ(first.text(), QStringLiteral("one"));
    EXPECT_EQ(second.text(), QStringLiteral("two"));

    XmlElement head = doc.createElement(QStringLiteral("head"));
    EXPECT_EQ(root.insertBefore(head, first), head);
    XmlElement inner = head.appendElement(QStringLiteral("inner"));
    // A null reference node means append at the end. inner was head's child, so it leaves head.
    EXPECT_EQ(root.insertBefore(inner, XmlNode()), inner) << "a linked node moves";
    EXPECT_TRUE(head.childNodes().isEmpty());
    EXPECT_EQ(inner.parent(), root);
    EXPECT_TRUE(inner.appendChild(root).isNull()) << "an ancestor cannot become a child";
    XmlNode stray = doc.createText(QStringLiteral("x"));
    // head has no children, so first is not its child and the insert is refused. Removing the
    // unlinked stray keeps it out of the output.
    EXPECT_TRUE(head.insertBefore(stray, first).isNull()) << "the reference must be a child";
    stray.remove();
    EXPECT_EQ(doc.toBytes(XmlDocument::Declaration::None), "<r><head/>onetwo<inner/></r>\n");

    // remove is called on a copy of first's handle, and afterwards that copy is null.
    XmlNode doomed = first;
    doomed.remove();
    EXPECT_TRUE(doomed.isNull());
    root.setAttribute(QStringLiteral("k"), QStringLiteral("v"));
    // Attribute values are stored as given, so &amp; reads back as those five characters.
    root.setAttribute(QStringLiteral("k"), QStringLiteral("&amp;"));
    EXPECT_EQ(root.attribute(QStringLiteral("k")), QStringLiteral("&amp;"));
    root.removeAttribute(QStringLiteral("k"));
    EXPECT_FALSE(root.hasAttribute(QStringLiteral("k")));
    EXPECT_EQ(root.attribute(QStringLiteral("k"), QStringLiteral("none")), QStringLiteral("none"));
    // setText stores raw text, so writing escapes the & and gives &amp;lt;.
    head.setText(QStringLiteral("a &lt; b"));
    EXPECT_EQ(head.text(), QStringLiteral("a &lt; b"));
    EXPECT_EQ(doc.toBytes(XmlDocument::Declaration::None),
              "<r><head>a &amp;lt; b</head>two<inner/></r>\n");

    EXPECT_TRUE(root.parent().isNull()) << "the document node is no element";
    // createRoot on a document that already has a root replaces it, children and all.
    doc.createRoot(QStringLiteral("fresh"));
    EXPECT_EQ(doc.toBytes(XmlDocument::Declaration::None), "<fresh/>\n");
    doc.clear();
    EXPECT_FALSE(doc.hasRoot());
}

// Saving into a missing folder fails with the path and creates nothing. Saving over an existing
// file leaves only the new bytes.
TEST_F(XmlDocumentTest, SaveIntoMissingFolderFailsAndSaveReplacesFiles)
{
    XmlDocument doc;
    doc.createRoot(QStringLiteral("r"));
    const QString nowhere = path(QStringLiteral("missing/folder/doc.xml"));
    const Status failed = doc.save(nowhere);
    EXPECT_FALSE(failed);
    EXPECT_TRUE(failed.message().contains(nowhere)) << failed.message().toStdString();
    EXPECT_FALSE(QFile::exists(nowhere));

    const QString file = write(QStringLiteral("doc.xml"), "old content that is longer");
    // The old content is longer than the new, so reading back just <r/> shows no old bytes remain
    // past the new end.
    ASSERT_TRUE(doc.save(file, XmlDocument::Declaration::None));
    EXPECT_EQ(test::readFile(file), "<r/>\n");
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{"doc.xml"})
        << "no temporary file is left";
}

// A move leaves the source empty but usable. It can take a new root, and move assignment then
// carries that root into b.
TEST_F(XmlDocumentTest, MovedDocumentsStayUsable)
{
    XmlDocument a;
    a.createRoot(QStringLiteral("a"));
    XmlDocument b(std::move(a));
    EXPECT_EQ(b.root().name(), QStringLiteral("a"));
    EXPECT_FALSE(a.hasRoot()); // a moved-from document is empty, not broken
    a.createRoot(QStringLiteral("again"));
    EXPECT_EQ(a.toBytes(XmlDocument::Declaration::None), "<again/>\n");
    b = std::move(a);
    EXPECT_EQ(b.root().name(), QStringLiteral("again"));
}

} // namespace
} // namespace qfm
