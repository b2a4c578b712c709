// How a desktop entry of the desktop's text editor becomes the program and
// arguments that open a file: the entry's escapes, the command line's
// quoting and its field codes.
#include "core/DesktopTextEditor.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace qfm;

namespace {

// %f and %F expand to the plain path, %u and %U to this file address, and a line with no field
// code gets the path appended, as the mousepad case shows.
const QString kFile = QStringLiteral("/shelf/My Shelf/index.htm");
const QString kAddress = QStringLiteral("file:///shelf/My Shelf/index.htm");

} // namespace

TEST(DesktopTextEditor, CommandLinesOpenTheFileWhereTheirFieldCodesSay)
{
    using Command = DesktopTextEditor::Command;
    struct Case {
        const char *exec;
        Command expected; // an empty program: the line is refused
    };
    const Case cases[] = {
        {"gedit %U", {"gedit", {kAddress}}},
        {"mousepad", {"mousepad", {kFile}}},
        {"kate -b %F", {"kate", {"-b", kFile}}},
        {"\"/opt/My Editor/ed\" --new %f", {"/opt/My Editor/ed", {"--new", kFile}}},
        {"ed  --file=%f", {"ed", {"--file=" + kFile}}},
        {"ed %i %c %k --go %F", {"ed", {"--go", kFile}}},
        {"ed --line=%%1 %u", {"ed", {"--line=%1", kAddress}}},
        {"sh -c \"echo \\\"a b\\\" \\$HOME \\\\ \\`x\\`\" %f",
         {"sh", {"-c", "echo \"a b\" $HOME \\ `x`", kFile}}},
        {"ed \"\" %f", {"ed", {"", kFile}}},
        {"", {}},
        {"   ", {}},
        {"ed \"unclosed %f", {}},
        {"%F", {}},
    };
    for (const Case &c : cases) {
        Command command;
        const Status made =
            DesktopTextEditor::execCommand(QString::fromUtf8(c.exec), kFile, command);
        // An empty expected program means refusal is expected.
        EXPECT_EQ(made.ok(), !c.expected.program.isEmpty()) << c.exec;
        if (made) {
            EXPECT_EQ(command, c.expected)
                << c.exec << " gave " << command.program.toStdString() << " "
                << command.arguments.join(QLatin1Char('|')).toStdString();
        }
    }
}

TEST(DesktopTextEditor, OnlyTheEntrysOwnCommandLineOutsideATerminalServes)
{
    using Command = DesktopTextEditor::Command;
    struct Case {
        const char *entry;
        Command expected; // an empty program: refused
        const char *why;  // a fragment of the refusal
    };
    const Case cases[] = {
        {"[Desktop Entry]\nName=Ed\nExec=/opt/My\\sEditor/ed %F\n",
         {"/opt/My", {"Editor/ed", kFile}},
         ""},
        {"[Desktop Entry]\nExec=\"/opt/My\\sEditor/ed\" %F\n", {"/opt/My Editor/ed", {kFile}}, ""},
        {"[Desktop Entry]\nExec=sh -c \"echo \\\\\"x\\\\\"\" %f\n",
         {"sh", {"-c", "echo \"x\"", kFile}},
         ""},
        {"# comment\n[Desktop Entry]\nTerminal=false\nExec=ed %f\n[Desktop Action new]\nExec=other "
         "%f\n",
         {"ed", {kFile}},
         ""},
        {"[Desktop Entry]\nExec=vim %F\nTerminal=true\n", {}, "terminal"},
        {"[Desktop Entry]\nName=Ed\n[Desktop Action new]\nExec=ed --new %f\n",
         {},
         "no command line"},
    };
    for (const Case &c : cases) {
        Command command;
        const Status made =
            DesktopTextEditor::commandOf(QString::fromUtf8(c.entry), kFile, command);
        EXPECT_EQ(made.ok(), !c.expected.program.isEmpty()) << c.entry;
        if (made)
            EXPECT_EQ(command, c.expected)
                << c.entry << " gave " << command.program.toStdString() << " "
                << command.arguments.join(QLatin1Char('|')).toStdString();
        else
            EXPECT_TRUE(made.message().contains(QLatin1String(c.why)))
                << made.message().toStdString();
    }
}
