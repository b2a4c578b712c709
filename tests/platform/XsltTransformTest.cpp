#include "platform/xslt/XsltTransform.h"
#include "platform/xslt/XsltSandbox.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <libxml/globals.h>
#include <libxml/xmlmemory.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>

#include <malloc.h>

#include <functional>
#include <thread>
#include <vector>

namespace qfm {
namespace {

const QByteArray kOpen = "<xsl:stylesheet version=\"1.0\" "
                         "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">";
const QByteArray kClose = "</xsl:stylesheet>";

/// The body of a sheet that doubles a result tree fragment forty times:
/// its memory grows node by node, without end.
const QByteArray kTreeThatDoubles =
    "<xsl:template match=\"/\"><xsl:call-template name=\"grow\"><xsl:with-param name=\"t\">"
    "<p>0123456789abcdef</p></xsl:with-param></xsl:call-template></xsl:template>"
    "<xsl:template name=\"grow\"><xsl:param name=\"t\"/><xsl:param name=\"n\" select=\"0\"/>"
    "<xsl:choose><xsl:when test=\"$n = 40\"><r><xsl:copy-of select=\"$t\"/></r></xsl:when>"
    "<xsl:otherwise><xsl:call-template name=\"grow\"><xsl:with-param name=\"t\">"
    "<xsl:copy-of select=\"$t\"/><xsl:copy-of select=\"$t\"/></xsl:with-param>"
    "<xsl:with-param name=\"n\" select=\"$n + 1\"/></xsl:call-template></xsl:otherwise>"
    "</xsl:choose></xsl:template>";

constexpr int kManyNodes = 100'000;

class XsltTransformTest : public ::testing::Test {
protected:
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QString write(const QString &name, const QByteArray &bytes) const
    {
        test::writeFile(path(name), bytes);
        return path(name);
    }

    /// Loads a sheet from a body placed between the usual opening and
    /// closing tags; fails the test when it does not compile.
    void loadSheet(const QByteArray &body, const QString &name = QStringLiteral("sheet.xsl"))
    {
        const Status status = m_sheet.load(write(name, kOpen + body + kClose));
        ASSERT_TRUE(status) << status.message().toStdString();
    }

    XmlDocument input(const QByteArray &bytes) const
    {
        XmlDocument doc;
        EXPECT_TRUE(doc.loadBytes(bytes));
        return doc;
    }

    /// A document of a hundred `n` elements, for loops that run long.
    XmlDocument hundredNodes() const
    {
        return input("<doc>" + QByteArray("<n/>").repeated(100) + "</doc>");
    }

    /// A document of `kManyNodes` `n` elements, whose nodes let a
    /// transformation take some 650 MB.
    XmlDocument manyNodes() const
    {
        return input("<doc>" + QByteArray("<n/>").repeated(kManyNodes) + "</doc>");
    }

    QString toText(const XmlDocument &doc, const XsltTransform::Parameters &parameters = {})
    {
        QString output;
        const Status status = m_sheet.transformToText(doc, parameters, output);
        EXPECT_TRUE(status) << status.message().toStdString();
        return output;
    }

    QTemporaryDir m_dir;
    XsltTransform m_sheet;
};

TEST_F(XsltTransformTest, HtmlOutputIsHtmlWithoutXmlDeclaration)
{
    loadSheet("<xsl:output method=\"html\"/>"
              "<xsl:template match=\"/\"><html><head><script src=\"a.js\"></script></head>"
              "<body><p><xsl:value-of select=\"/doc/title\"/></p><br/></body></html>"
              "</xsl:template>");
    EXPECT_EQ(m_sheet.outputMethod(), QStringLiteral("html"));
    const QString html = toText(input("<doc><title>R\xC3\xA9sum\xC3\xA9 &amp; more</title></doc>"));
    EXPECT_FALSE(html.contains(QStringLiteral("<?xml"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("<script src=\"a.js\"></script>")))
        << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("<br>"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("R\u00E9sum\u00E9 &amp; more"))) << html.toStdString();
}

TEST_F(XsltTransformTest, XmlOutputLosesOnlyItsDeclaration)
{
    loadSheet("<xsl:output method=\"xml\" encoding=\"ISO-8859-1\"/>"
              "<xsl:template match=\"/\"><out><xsl:value-of select=\"/in\"/></out></xsl:template>");
    // The sheet names Latin-1, yet the text is characters, not Latin-1 bytes.
    EXPECT_EQ(toText(input("<in>\xC3\xA9</in>")), QStringLiteral("<out>\u00E9</out>\n"));
}

TEST_F(XsltTransformTest, TextOutputIsTheTextAsItIs)
{
    loadSheet("<xsl:output method=\"text\"/>"
              "<xsl:template match=\"/\"><xsl:text>&lt;?xml &amp; </xsl:text>"
              "<xsl:value-of select=\"/in\"/></xsl:template>");
    EXPECT_EQ(m_sheet.outputMethod(), QStringLiteral("text"));
    EXPECT_EQ(toText(input("<in>a &lt; b</in>")), QStringLiteral("<?xml & a < b"));
}

TEST_F(XsltTransformTest, ParametersAreStringsWhateverTheyHold)
{
    loadSheet("<xsl:output method=\"text\"/><xsl:param name=\"p\" select=\"'unset'\"/>"
              "<xsl:template match=\"/\"><xsl:value-of select=\"$p\"/></xsl:template>");
    const QString values[] = {
        QStringLiteral("plain"),
        QStringLiteral("it's"),
        QStringLiteral("say \"hi\""),
        QStringLiteral("both ' and \" here '\"'"),
        QStringLiteral("1+1"),
        QStringLiteral("/doc"),
        QStringLiteral("concat('a','b')"),
        QStringLiteral("\u00E9t\u00E9 \u65E5"),
        QString(),
    };
    const XmlDocument doc = input("<doc>content</doc>");
    for (const QString &value : values)
        EXPECT_EQ(toText(doc, {{QStringLiteral("p"), value}}), value);
    EXPECT_EQ(toText(doc), QStringLiteral("unset"));
}

TEST_F(XsltTransformTest, WritingFilesIsRefused)
{
    const QString target = path(QStringLiteral("written.txt"));
    const QString nested = path(QStringLiteral("new/folder/written.txt"));
    const QByteArray bodies[] = {
        "<xsl:template match=\"/\"><exsl:document href=\"" + target.toUtf8() +
            "\" method=\"text\">leak</exsl:document></xsl:template>",
        "<xsl:template match=\"/\"><exsl:document href=\"" + nested.toUtf8() +
            "\" method=\"text\">leak</exsl:document></xsl:template>",
        "<xsl:template match=\"/\"><exsl:document href=\"written.txt\" "
        "method=\"text\">leak</exsl:document></xsl:template>",
    };
    for (const QByteArray &body : bodies) {
        SCOPED_TRACE(body.constData());
        const QByteArray sheet = "<xsl:stylesheet version=\"1.0\" "
                                 "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
                                 "xmlns:exsl=\"http://exslt.org/common\" "
                                 "extension-element-prefixes=\"exsl\">" +
                                 body + kClose;
        ASSERT_TRUE(m_sheet.load(write(QStringLiteral("sheet.xsl"), sheet)));
        QString output;
        const Status status = m_sheet.transformToText(input("<doc/>"), {}, output);
        EXPECT_FALSE(status);
        EXPECT_TRUE(status.message().contains(QStringLiteral("sheet.xsl")))
            << status.message().toStdString();
        EXPECT_FALSE(QFile::exists(target));
        EXPECT_FALSE(QFile::exists(nested));
        EXPECT_FALSE(QDir(path(QStringLiteral("new"))).exists());
        // A relative name would land in the working folder.
        EXPECT_FALSE(QFile::exists(QDir::current().filePath(QStringLiteral("written.txt"))));
    }

    // The XSLT 1.1 element does the same through its own code path.
    const QByteArray xslDocument =
        "<xsl:stylesheet version=\"1.1\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
        "<xsl:template match=\"/\"><xsl:document href=\"" +
        target.toUtf8() + "\" method=\"text\">leak</xsl:document></xsl:template>" + kClose;
    ASSERT_TRUE(m_sheet.load(write(QStringLiteral("sheet.xsl"), xslDocument)));
    QString output;
    EXPECT_FALSE(m_sheet.transformToText(input("<doc/>"), {}, output));
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(XsltTransformTest, LocalFilesAreReadAndNetworkAddressesAreNot)
{
    // A space in the folder name checks that relative references resolve
    // against a proper file URL.
    write(QStringLiteral("with space/data.xml"), "<data>from file</data>");
    write(QStringLiteral("with space/common.xsl"),
          kOpen + "<xsl:template name=\"shared\">[shared]</xsl:template>" + kClose);
    const QString sheet =
        write(QStringLiteral("with space/sheet.xsl"),
              kOpen +
                  "<xsl:import href=\"common.xsl\"/><xsl:output method=\"text\"/>"
                  "<xsl:template match=\"/\"><xsl:call-template name=\"shared\"/>"
                  "<xsl:value-of select=\"document('data.xml')/data\"/>|"
                  "<xsl:value-of select=\"document('missing.xml')/data\"/>|"
                  "<xsl:if test=\"$net\">"
                  "<xsl:value-of select=\"document('http://127.0.0.1:9/x.xml')/x\"/></xsl:if>"
                  "</xsl:template><xsl:param name=\"net\"/>" +
                  kClose);
    const Status loaded = m_sheet.load(sheet);
    ASSERT_TRUE(loaded) << loaded.message().toStdString();
    EXPECT_EQ(toText(input("<doc/>")).toStdString(), "[shared]from file||");

    QString output;
    const Status status = m_sheet.transformToText(
        input("<doc/>"), {{QStringLiteral("net"), QStringLiteral("y")}}, output);
    EXPECT_FALSE(status);
    EXPECT_TRUE(status.message().contains(QStringLiteral("http://127.0.0.1:9/x.xml")))
        << status.message().toStdString();
}

TEST_F(XsltTransformTest, SheetEntitiesAreInternalOnly)
{
    const QString secret = write(QStringLiteral("secret.txt"), "TOP-SECRET");
    const QByteArray sheet =
        "<!DOCTYPE xsl:stylesheet [<!ENTITY nbsp \"&#160;\">"
        "<!ENTITY leak SYSTEM \"" +
        QUrl::fromLocalFile(secret).toEncoded() + "\">]>" + kOpen +
        "<xsl:output method=\"text\"/>"
        "<xsl:template match=\"/\">a&nbsp;b&leak;<xsl:value-of select=\"document('data.xml')\"/>"
        "</xsl:template>" +
        kClose;
    write(QStringLiteral("data.xml"),
          "<!DOCTYPE d [<!ENTITY leak SYSTEM \"secret.txt\">]><d>[&leak;]</d>");
    ASSERT_TRUE(m_sheet.load(write(QStringLiteral("sheet.xsl"), sheet)));
    EXPECT_EQ(toText(input("<doc/>")), QStringLiteral("a\u00A0b[]"));
}

TEST_F(XsltTransformTest, NodeIsTransformedOnItsOwn)
{
    loadSheet("<xsl:output method=\"text\"/>"
              "<xsl:template match=\"/chapter\"><xsl:value-of select=\"@id\"/>:"
              "<xsl:value-of select=\"count(//para)\"/>:<xsl:value-of select=\"count(//book)\"/>"
              "</xsl:template>"
              "<xsl:template match=\"book\">whole</xsl:template>");
    const XmlDocument doc = input("<book><chapter id=\"c1\"><para/></chapter>"
                                  "<chapter id=\"c2\"><para/><para/></chapter></book>");
    QString output;
    ASSERT_TRUE(
        m_sheet.transformToText(doc.selectElement(QStringLiteral("//chapter[2]")), {}, output));
    EXPECT_EQ(output, QStringLiteral("c2:2:0"));
    EXPECT_EQ(toText(doc), QStringLiteral("whole"));
    EXPECT_EQ(doc.selectElements(QStringLiteral("//para")).size(), 3) << "the source is untouched";
}

TEST_F(XsltTransformTest, TransformGivesADocumentAndLeavesTheInput)
{
    loadSheet("<xsl:strip-space elements=\"*\"/>"
              "<xsl:template match=\"/\"><list><xsl:for-each select=\"//i\">"
              "<item n=\"{position()}\"><xsl:value-of select=\".\"/></item>"
              "</xsl:for-each></list></xsl:template>");
    const QByteArray source = "<r>\n  <i>a</i>\n  <i>b</i>\n</r>";
    const XmlDocument doc = input(source);
    XmlDocument result;
    const Status status = m_sheet.transform(doc, {}, result);
    ASSERT_TRUE(status) << status.message().toStdString();
    EXPECT_EQ(result.toBytes(XmlDocument::Declaration::None),
              "<list><item n=\"1\">a</item><item n=\"2\">b</item></list>\n");
    EXPECT_EQ(doc.toBytes(XmlDocument::Declaration::None), source + "\n")
        << "strip-space must not strip the caller's document";
}

TEST_F(XsltTransformTest, FailuresCarryLibxsltMessages)
{
    loadSheet("<xsl:output method=\"text\"/><xsl:template match=\"/\">first</xsl:template>");
    const struct {
        QByteArray sheet;
        QString expected;
    } badSheets[] = {
        {kOpen + "<xsl:template match=\"/\">", QStringLiteral("")},
        {kOpen + "<xsl:template match=\"/\"><xsl:value-of select=\"((\"/></xsl:template>" + kClose,
         QStringLiteral("((")},
        {"<notasheet/>", QStringLiteral("")},
    };
    for (const auto &bad : badSheets) {
        SCOPED_TRACE(bad.sheet.constData());
        const QString file = write(QStringLiteral("bad.xsl"), bad.sheet);
        const Status status = m_sheet.load(file);
        ASSERT_FALSE(status);
        EXPECT_TRUE(status.message().contains(file)) << status.message().toStdString();
        EXPECT_TRUE(status.message().contains(bad.expected)) << status.message().toStdString();
        EXPECT_EQ(toText(input("<doc/>")), QStringLiteral("first")) << "the old sheet stays";
    }

    loadSheet("<xsl:template match=\"/\"><xsl:message terminate=\"yes\">stop here</xsl:message>"
              "</xsl:template>");
    QString output;
    const Status stopped = m_sheet.transformToText(input("<doc/>"), {}, output);
    EXPECT_FALSE(stopped);
    EXPECT_TRUE(stopped.message().contains(QStringLiteral("stop here")))
        << stopped.message().toStdString();

    XsltTransform empty;
    EXPECT_FALSE(empty.isLoaded());
    EXPECT_FALSE(empty.transformToText(input("<doc/>"), {}, output));
}

TEST_F(XsltTransformTest, ReadsStayInsideTheGivenFolders)
{
    // The sheet's folder may be read, the folder beside it may not; links
    // inside the readable folder lead out of it.
    write(QStringLiteral("outside/secret.xml"), "<s>SECRET-OUTSIDE</s>");
    write(QStringLiteral("outside/common.xsl"),
          kOpen + "<xsl:template name=\"shared\">SECRET-OUTSIDE</xsl:template>" + kClose);
    write(QStringLiteral("shelf/inside.xml"), "<s>inside</s>");
    write(QStringLiteral("shelf/config.xml"), "<s>SECRET-CONFIG</s>");
    write(QStringLiteral("shelf/common.xsl"),
          kOpen + "<xsl:template name=\"shared\">shared</xsl:template>" + kClose);
    ASSERT_TRUE(QFile::link(path(QStringLiteral("outside/secret.xml")),
                            path(QStringLiteral("shelf/link.xml"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("outside")), path(QStringLiteral("shelf/out"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("outside/common.xsl")),
                            path(QStringLiteral("shelf/linked.xsl"))));
    const QString outsideUrl = QString::fromUtf8(
        QUrl::fromLocalFile(path(QStringLiteral("outside/secret.xml"))).toEncoded());

    XsltTransform::Bounds bounds;
    bounds.readableFolders = {path(QStringLiteral("shelf"))};
    bounds.unreadableFiles = {path(QStringLiteral("shelf/config.xml"))};

    struct Case {
        const char *what;
        QByteArray body; // between the sheet's tags
        bool compiles;
        bool transforms;
        QString expected; // the output, when the sheet transforms
        QString named;    // in the failure message
    };
    const auto document = [](const QString &href) {
        return "<xsl:output method=\"text\"/><xsl:template match=\"/\">[<xsl:value-of "
               "select=\"document('" +
               href.toUtf8() + "')\"/>]</xsl:template>";
    };
    const auto include = [](const char *element, const char *href) {
        return QByteArray("<xsl:") + element + " href=\"" + href +
               "\"/><xsl:output method=\"text\"/><xsl:template match=\"/\">"
               "<xsl:call-template name=\"shared\"/></xsl:template>";
    };
    const Case cases[] = {
        {"a file of the folder",
         document(QStringLiteral("inside.xml")),
         true,
         true,
         QStringLiteral("[inside]"),
         {}},
        {"a missing file of the folder",
         document(QStringLiteral("missing.xml")),
         true,
         true,
         QStringLiteral("[]"),
         {}},
        {"an include of the folder",
         include("include", "common.xsl"),
         true,
         true,
         QStringLiteral("shared"),
         {}},
        {"an absolute path outside",
         document(path(QStringLiteral("outside/secret.xml"))),
         true,
         false,
         {},
         QStringLiteral("secret.xml")},
        {"a file address outside",
         document(outsideUrl),
         true,
         false,
         {},
         QStringLiteral("secret.xml")},
        {"a path up and out",
         document(QStringLiteral("../outside/secret.xml")),
         true,
         false,
         {},
         QStringLiteral("secret.xml")},
        {"a link to a file outside",
         document(QStringLiteral("link.xml")),
         true,
         false,
         {},
         QStringLiteral("link.xml")},
        {"a file below a linked folder",
         document(QStringLiteral("out/secret.xml")),
         true,
         false,
         {},
         QStringLiteral("out/secret.xml")},
        {"a file the folder holds but may not be read",
         document(QStringLiteral("config.xml")),
         true,
         false,
         {},
         QStringLiteral("config.xml")},
        {"an include from outside",
         include("include", "../outside/common.xsl"),
         false,
         false,
         {},
         QStringLiteral("common.xsl")},
        {"an import through a link",
         include("import", "linked.xsl"),
         false,
         false,
         {},
         QStringLiteral("linked.xsl")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        XsltTransform sheet;
        const Status loaded =
            sheet.load(write(QStringLiteral("shelf/sheet.xsl"), kOpen + c.body + kClose), bounds);
        ASSERT_EQ(loaded.ok(), c.compiles) << loaded.message().toStdString();
        if (!c.compiles) {
            EXPECT_TRUE(loaded.message().contains(c.named)) << loaded.message().toStdString();
            continue;
        }
        QString output;
        const Status status = sheet.transformToText(input("<doc/>"), {}, output, bounds);
        EXPECT_EQ(status.ok(), c.transforms) << status.message().toStdString();
        EXPECT_FALSE(output.contains(QStringLiteral("SECRET"))) << output.toStdString();
        if (c.transforms)
            EXPECT_EQ(output, c.expected);
        else
            EXPECT_TRUE(status.message().contains(c.named)) << status.message().toStdString();
    }

    // The sheet itself is read too.
    const Status linked = m_sheet.load(path(QStringLiteral("shelf/linked.xsl")), bounds);
    EXPECT_FALSE(linked);
    EXPECT_TRUE(linked.message().contains(QStringLiteral("linked.xsl")))
        << linked.message().toStdString();
}

// The blocks one transformation frees serve the next ones on its thread:
// strings of every small size, freed and taken again, on several threads at
// once, come out whole.
TEST_F(XsltTransformTest, FreedMemoryServesLaterTransformationsWhole)
{
    loadSheet("<xsl:output method=\"text\"/><xsl:param name=\"long\"/>"
              "<xsl:template match=\"/\"><xsl:call-template name=\"grow\">"
              "<xsl:with-param name=\"n\" select=\"1\"/></xsl:call-template></xsl:template>"
              "<xsl:template name=\"grow\"><xsl:param name=\"n\"/>"
              "<xsl:if test=\"$n &lt;= 600\"><xsl:variable name=\"t\"><w>"
              "<xsl:value-of select=\"substring($long, 1, $n)\"/></w></xsl:variable>"
              "<xsl:value-of select=\"concat(string($t), '|')\"/>"
              "<xsl:call-template name=\"grow\"><xsl:with-param name=\"n\" select=\"$n + 1\"/>"
              "</xsl:call-template></xsl:if></xsl:template>");
    QString text;
    for (int i = 0; text.size() < 600; ++i)
        text += QString::number(i * 7919 % 1000) + QLatin1Char(i % 2 ? '-' : '+');
    text.truncate(600);
    QString expected;
    for (int n = 1; n <= 600; ++n)
        expected += text.left(n) + QLatin1Char('|');

    constexpr int kThreads = 4;
    constexpr int kRounds = 4;
    std::vector<QStringList> outputs(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                XmlDocument doc;
                QString output;
                if (doc.loadBytes("<doc/>"))
                    (void)m_sheet.transformToText(doc, {{QStringLiteral("long"), text}}, output);
                outputs[std::size_t(t)].append(output);
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    for (const QStringList &results : outputs) {
        ASSERT_EQ(results.size(), kRounds);
        for (const QString &output : results)
            EXPECT_EQ(output, expected);
    }

    // Every block the libraries get holds what they asked for, the second
    // time round too, when freed blocks are given out again (largest
    // first, so that each size could take a smaller one's block).
    for (const bool largestFirst : {false, true}) {
        std::vector<std::pair<std::size_t, void *>> blocks;
        for (std::size_t n = 1; n <= 600; ++n) {
            const std::size_t size = largestFirst ? 601 - n : n;
            blocks.emplace_back(size, xmlMalloc(size));
        }
        for (const auto &[size, block] : blocks) {
            ASSERT_NE(block, nullptr);
            EXPECT_GE(malloc_usable_size(block), size) << "largest first: " << largestFirst;
        }
        for (const auto &[size, block] : blocks)
            xmlFree(block);
    }
}

TEST_F(XsltTransformTest, ExpansionWithoutEndStopsAtTheMemoryBudget)
{
    struct Case {
        const char *what;
        QByteArray body;
    };
    const Case cases[] = {
        // Thirty-one doublings make a string of 2 GB.
        {"a string that doubles",
         "<xsl:output method=\"text\"/><xsl:template match=\"/\"><xsl:call-template "
         "name=\"grow\"><xsl:with-param name=\"s\" select=\"'0123456789abcdef'\"/>"
         "</xsl:call-template></xsl:template>"
         "<xsl:template name=\"grow\"><xsl:param name=\"s\"/><xsl:param name=\"n\" select=\"0\"/>"
         "<xsl:choose><xsl:when test=\"$n = 40\"><xsl:value-of select=\"$s\"/></xsl:when>"
         "<xsl:otherwise><xsl:call-template name=\"grow\"><xsl:with-param name=\"s\" "
         "select=\"concat($s, $s)\"/><xsl:with-param name=\"n\" select=\"$n + 1\"/>"
         "</xsl:call-template></xsl:otherwise></xsl:choose></xsl:template>"},
        {"a tree that doubles", kTreeThatDoubles},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        loadSheet(c.body);
        QString output;
        const Status status = m_sheet.transformToText(input("<doc/>"), {}, output);
        EXPECT_FALSE(status);
        EXPECT_TRUE(status.message().contains(QStringLiteral("memory")))
            << status.message().toStdString();
        EXPECT_TRUE(output.isEmpty());
    }
    // The next transformation has its whole budget again.
    loadSheet("<xsl:output method=\"text\"/><xsl:template match=\"/\">after</xsl:template>");
    EXPECT_EQ(toText(input("<doc/>")), QStringLiteral("after"));
}

// The budget grows with the nodes of the input: a sheet that makes 3 KB of
// each of many nodes, more than the budget of a small input, ends whole.
TEST_F(XsltTransformTest, TheBudgetGrowsWithTheNodesOfTheInput)
{
    static_assert(qint64(kManyNodes) * 3 * 1024 > XsltTransform::kMemoryBudget);
    loadSheet("<xsl:output method=\"text\"/><xsl:param name=\"text\"/>"
              "<xsl:template match=\"/\" xmlns:exsl=\"http://exslt.org/common\">"
              "<xsl:variable name=\"made\"><xsl:for-each select=\"//n\"><p>"
              "<xsl:value-of select=\"$text\"/></p></xsl:for-each></xsl:variable>"
              "<xsl:value-of select=\"count(exsl:node-set($made)/p)\"/></xsl:template>");
    EXPECT_EQ(toText(manyNodes(), {{QStringLiteral("text"), QString(3 * 1024, QLatin1Char('x'))}}),
              QString::number(kManyNodes));
}

// Over an input whose nodes would let it take more, a sheet that blows up
// stops at the ceiling of the budget, and the process's memory with it: in
// a process of its own, so that its peak is the transformation's alone.
TEST_F(XsltTransformTest, TheBudgetGrowsNoFurtherThanItsCeiling)
{
    constexpr qint64 kCeilingMb = 320;
    // The ceiling and its reserve for winding down, what the allocator
    // holds besides the blocks it gives out (a quarter more for so many
    // small nodes), and the process itself with its input.
    constexpr qint64 kMostPeakMb = kCeilingMb * 3 / 2 + 64;
    ASSERT_GT(XsltTransform::kMemoryBudget + kManyNodes * XsltTransform::kBudgetPerInputNode,
              kMostPeakMb << 20)
        << "without the ceiling the input's nodes would allow no more";
    QProcess child;
    child.start(QStringLiteral(QFM_XSLT_BUDGET_CHILD),
                {write(QStringLiteral("doubles.xsl"), kOpen + kTreeThatDoubles + kClose),
                 QString::number(kManyNodes), QString::number(kCeilingMb)});
    ASSERT_TRUE(child.waitForFinished(300000)) << child.errorString().toStdString();
    ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[1].contains("more than 320 MB of memory")) << lines[1].toStdString();
    EXPECT_LT(lines[0].toLongLong() >> 10, kMostPeakMb);
}

// The transformation's context is freed before the caller uses the result,
// which still allocates under the sandbox: the sandbox has let go of the
// context by then, so that a stop or the budget's end met while the page
// is written never reaches the freed context.
TEST_F(XsltTransformTest, TheSandboxLetsGoOfTheContextBeforeTheResultIsUsed)
{
    loadSheet("<xsl:template match=\"/\"><out><xsl:value-of select=\"name(*)\"/></out>"
              "</xsl:template>");
    bool watched = true;
    QByteArray written;
    const Status status = m_sheet.transform(
        input("<doc/>"), {},
        [&](XmlDocument &result, XsltTransform::ResultMemory &memory) {
            watched = memory.watchesContext();
            written = result.toBytes(XmlDocument::Declaration::None);
            return Status::success();
        });
    ASSERT_TRUE(status) << status.message().toStdString();
    EXPECT_FALSE(watched);
    EXPECT_EQ(written.trimmed(), QByteArray("<out>doc</out>"));
}

TEST_F(XsltTransformTest, AStopRequestEndsATransformationThatWouldRunOn)
{
    // A hundred nodes six loops deep: 10^12 rounds.
    loadSheet("<xsl:output method=\"text\"/><xsl:template match=\"/\">"
              "<xsl:for-each select=\"//n\"><xsl:for-each select=\"//n\">"
              "<xsl:for-each select=\"//n\"><xsl:for-each select=\"//n\">"
              "<xsl:for-each select=\"//n\"><xsl:for-each select=\"//n\">"
              "<xsl:if test=\"false()\">x</xsl:if>"
              "</xsl:for-each></xsl:for-each></xsl:for-each></xsl:for-each></xsl:for-each>"
              "</xsl:for-each></xsl:template>");
    int asked = 0;
    XsltTransform::Bounds bounds;
    bounds.stopRequested = [&asked] { return ++asked >= 50; };
    QString output;
    const Status status = m_sheet.transformToText(hundredNodes(), {}, output, bounds);
    EXPECT_FALSE(status);
    EXPECT_EQ(asked, 50);
    EXPECT_TRUE(status.message().contains(QStringLiteral("stopped")))
        << status.message().toStdString();
}

TEST_F(XsltTransformTest, AStopEndsATransformationUnderWayOnlyWhenAskedToStopAtOnce)
{
    // A hundred nodes three loops deep: a million rounds, well within what
    // a transformation may run on after a stop request.
    loadSheet("<xsl:output method=\"text\"/><xsl:template match=\"/\">"
              "<xsl:for-each select=\"//n\"><xsl:for-each select=\"//n\">"
              "<xsl:for-each select=\"//n\"><xsl:if test=\"false()\">x</xsl:if>"
              "</xsl:for-each></xsl:for-each></xsl:for-each>done</xsl:template>");
    const XmlDocument doc = hundredNodes();
    struct Case {
        const char *what;
        std::function<bool()> XsltTransform::Bounds::*stop;
        bool ends;
    };
    const Case cases[] = {
        {"a stop request lets it end as it would have", &XsltTransform::Bounds::stopRequested,
         true},
        {"a stop at once ends it", &XsltTransform::Bounds::stopAtOnce, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int asked = 0;
        XsltTransform::Bounds bounds;
        bounds.*c.stop = [&asked] { return ++asked >= 50; };
        QString output;
        const Status status = m_sheet.transformToText(doc, {}, output, bounds);
        EXPECT_EQ(asked, 50);
        EXPECT_EQ(bool(status), c.ends) << status.message().toStdString();
        EXPECT_EQ(output.toStdString(), c.ends ? "done" : "");
        if (!c.ends) {
            EXPECT_TRUE(status.message().contains(QStringLiteral("stopped")))
                << status.message().toStdString();
        }
    }
}

// A run counts only the blocks it took: one taken before it began and
// freed or grown while it runs lowers nothing, whatever the allocator
// gives back in its place.
TEST(XsltSandbox, ABlockTakenBeforeARunCountsNothingWhenFreedDuringIt)
{
    XsltTransform::initialise();
    xsltStylesheetPtr sheet = xsltNewStylesheet();
    xmlDocPtr doc = xmlNewDoc(reinterpret_cast<const xmlChar *>("1.0"));
    xsltTransformContextPtr context = xsltNewTransformContext(sheet, doc);
    ASSERT_NE(context, nullptr);
    constexpr std::size_t kBlock = 1 << 20;
    void *freed = xmlMalloc(kBlock);
    void *grown = xmlMalloc(kBlock);
    {
        const XsltTransform::Bounds bounds;
        XsltSandbox sandbox(bounds);
        sandbox.watch(context);
        EXPECT_EQ(sandbox.taken(), 0);
        EXPECT_FALSE(XsltSandbox::isCounted(freed));

        void *own = xmlMalloc(1000);
        ASSERT_NE(own, nullptr);
        EXPECT_TRUE(XsltSandbox::isCounted(own));
        const qint64 withOwn = sandbox.taken();
        EXPECT_GE(withOwn, 1000);
        xmlFree(freed);
        EXPECT_EQ(sandbox.taken(), withOwn);
        // Grown while it runs, the whole block is the run's.
        grown = xmlRealloc(grown, 2 * kBlock);
        ASSERT_NE(grown, nullptr);
        EXPECT_GE(sandbox.taken(), withOwn + qint64(2 * kBlock));
        xmlFree(grown);
        EXPECT_EQ(sandbox.taken(), withOwn);
        xmlFree(own);
        EXPECT_EQ(sandbox.taken(), 0);
    }
    xsltFreeTransformContext(context);
    xmlFreeDoc(doc);
    xsltFreeStylesheet(sheet);
}

} // namespace
} // namespace qfm
