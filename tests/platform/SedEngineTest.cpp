#include "platform/text/SedEngine.h"

#include <gtest/gtest.h>

#include <QString>

using qfm::SedEngine;

namespace {

struct SedCase {
    const char *command;
    QString input;
    QString expected;
};

void expectCases(std::initializer_list<SedCase> cases)
{
    const SedEngine sed;
    for (const SedCase &c : cases) {
        SCOPED_TRACE(std::string(c.command) + " on \"" + c.input.toStdString() + "\"");
        EXPECT_TRUE(SedEngine::isValidCommand(QString::fromUtf8(c.command)));
        EXPECT_EQ(sed.apply(c.input, QString::fromUtf8(c.command)), c.expected);
    }
}

} // namespace

// The commands the program itself runs over pages and values.
TEST(SedEngine, ProgramCommandsGiveTheIntendedText)
{
    expectCases({
        {"s|'.*$||", "title = 'Chapter 1' end", "title = "},
        {"s|'.*$||", "no quote here", "no quote here"},
        {"s|><|>\\r\\n<|gi", "<ul><li>a</li><li>b</li></ul>",
         "<ul>\r\n<li>a</li>\r\n<li>b</li>\r\n</ul>"},
        {"s|<br>|\\r\\n|gi", "one<br>two<BR>three<Br>", "one\r\ntwo\r\nthree\r\n"},
        {"s|<[^>]*>||g", "<p>Hello <b>bold</b> world</p>", "Hello bold world"},
        {"s|(<[^>]+?)\\s+class=\"[^\"]*\"|$1|gi",
         "<p class=\"x\">a</p><SPAN CLASS=\"y\" id=\"z\">b</SPAN>",
         "<p>a</p><SPAN id=\"z\">b</SPAN>"},
        {"s/&nbsp;/ /g", "a&nbsp;b&nbsp;&nbsp;c", "a b  c"},
        // Non-greedy and across lines: the text between the two scripts stays.
        {"s|<script.*?</script>||gis",
         "a<SCRIPT type=\"x\">\nvar s = 1;\r\n</script>b<script>y</Script>c", "abc"},
    });
}

TEST(SedEngine, FlagsChangeWhatMatches)
{
    expectCases({
        {"s|a|x|", "banana", "bxnana"},
        {"s|a|x|g", "banana", "bxnxnx"},
        {"s|A|x|g", "banana", "banana"},
        {"s|A|x|gi", "bAnana", "bxnxnx"},
        {"s|b.c|x|", "b\nc", "b\nc"},
        {"s|b.c|x|s", "b\nc", "x"},
        {"s|^x|y|g", "x\nx", "y\nx"},
        {"s|^x|y|gm", "x\nx", "y\ny"},
        {"s|x$|y|g", "x\nx", "x\ny"},
        {"s|x$|y|gm", "x\nx", "y\ny"},
        {"s|ä|ae|gi", QString::fromUtf8("Ä und ä"), "ae und ae"},
    });
}

TEST(SedEngine, ReplacementReferencesAndEscapes)
{
    expectCases({
        {"s|(\\w+) (\\w+)|$2 $1|", "hello world", "world hello"},
        {"s|b+|[$0]|g", "abbcb", "a[bb]c[b]"},
        {"s|(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)|${10}$1|", "abcdefghij", "ja"},
        // "$" without a group number is text, as is "\$".
        {"s|price|$ 5, $x, ${y} $|", "price", "$ 5, $x, ${y} $"},
        {"s|(a)|\\$1=$1|", "a", "$1=a"},
        {"s|,|\\t|g", "a,b", "a\tb"},
        {"s|x|\\\\|g", "axb", "a\\b"},
        {"s|x|\\n|", "axb", "a\nb"},
        // A group that took no part in the match inserts nothing.
        {"s|(a)?b|[$1]|g", "b ab", "[] [a]"},
        // An escaped delimiter is the character itself on both sides.
        {"s|a\\|b|c\\|d|", "1 a|b 2", "1 c|d 2"},
        {"s/\\/usr\\/lib/\\/opt/", "/usr/lib/x", "/opt/x"},
        // Replacement text is never read as a pattern.
        {"s|x|.*(|g", "axb", "a.*(b"},
    });
}

TEST(SedEngine, EmptyMatchesAdvanceThroughTheText)
{
    expectCases({
        {"s|x*|-|g", "abc", "-a-b-c-"},
        {"s|^|> |gm", "one\ntwo", "> one\n> two"},
        {"s|$|;|", "", ";"},
    });
}

TEST(SedEngine, MalformedCommandsLeaveTheTextUnchanged)
{
    const QString text = QStringLiteral("keep (this) | text $1");
    const SedEngine sed;
    for (const char *command : {
             "", "s", "s|",
             "s|a|b",     // no closing delimiter
             "x|a|b|",    // not a substitution
             "sa|b|c|",   // a letter cannot delimit
             "s\\a\\b\\", // neither can a backslash
             "s|(|x|",    // pattern does not compile
             "s|[a|x|",   // pattern does not compile
             "s||x|",     // nothing to look for
             "s|a|b|q",   // unknown flag
             "s|a|b|g x", // junk after the flags
             "s|k|$2|",   // group the pattern does not have
             "s|(k)|${2}|",
             "s|k|x\\", // dangling backslash
         }) {
        SCOPED_TRACE(command);
        EXPECT_FALSE(SedEngine::isValidCommand(QString::fromUtf8(command)));
        EXPECT_EQ(sed.apply(text, QString::fromUtf8(command)), text);
    }
}

TEST(SedEngine, ReplaceLiteralTakesBothValuesLiterally)
{
    struct Case {
        QString text, from, to;
        Qt::CaseSensitivity cs;
        QString expected;
    };
    const Case cases[] = {
        {"Title: %TITLE%", "%TITLE%", "Costs $1 \\n (.*)", Qt::CaseSensitive,
         "Title: Costs $1 \\n (.*)"},
        {"a.b a.b axb", "a.b", "[$0]", Qt::CaseSensitive, "[$0] [$0] axb"},
        {"Name NAME name", "name", "x", Qt::CaseSensitive, "Name NAME x"},
        {"Name NAME name", "name", "x", Qt::CaseInsensitive, "x x x"},
        {"aaa", "aa", "b", Qt::CaseSensitive, "ba"},
        {"aa", "a", "aa", Qt::CaseSensitive, "aaaa"},
        {"s|x|y|", "|", "\\|", Qt::CaseSensitive, "s\\|x\\|y\\|"},
        {"unchanged", "", "x", Qt::CaseSensitive, "unchanged"},
        {"remove-me", "-me", "", Qt::CaseSensitive, "remove"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " / " + c.from.toStdString());
        EXPECT_EQ(SedEngine::replaceLiteral(c.text, c.from, c.to, c.cs), c.expected);
    }
}

// A word list turned into a pattern must match its words and nothing else.
TEST(SedEngine, EscapedPatternMatchesOnlyTheLiteral)
{
    const SedEngine sed;
    for (const QString &literal :
         {QStringLiteral("a.b"), QStringLiteral("(x)*+?"), QStringLiteral("[a-z]{2}"),
          QStringLiteral("^$"), QStringLiteral("a|b/c\\d"), QStringLiteral("C++ & Ünïcode")}) {
        SCOPED_TRACE(literal.toStdString());
        const QString command = "s|" + SedEngine::escapePattern(literal) + "|#|g";
        ASSERT_TRUE(SedEngine::isValidCommand(command)) << command.toStdString();
        EXPECT_EQ(sed.apply("<" + literal + "> axb ab b", command), "<#> axb ab b");
    }
}
