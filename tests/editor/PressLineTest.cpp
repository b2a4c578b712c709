// The line of presses of the page editor: which press acts at once, which
// waits, and in which order the waiting ones act.
#include "editor/PressLine.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace qfm;

namespace {

using Kind = PressLine::Kind;

// Plays `steps` on a line: "run" starts a command, "end" ends it and serves
// the line as the toolbar does, "close" closes the line, "box" puts a
// message box up, "answered" answers it and serves the line, "|" notes the
// moment among what acted; any other step is
// a press "<kind>:<button>[@<time>]" with kind click, key, held (a repeat)
// or hot, and the window system's time of the press if it has one ("serve"
// serves the line from the event loop, as after the hot key). Answers what
// acted, in order.
QStringList play(const QStringList &steps)
{
    PressLine line;
    QStringList acted;
    const auto serve = [&] {
        while (const std::optional<PressLine::Press> next = line.next())
            acted << next->button;
    };
    for (const QString &step : steps) {
        if (step == QLatin1String("run")) {
            line.commandStarted();
        } else if (step == QLatin1String("end")) {
            line.commandEnded();
            serve();
        } else if (step == QLatin1String("serve")) {
            serve();
        } else if (step == QLatin1String("close")) {
            line.close();
        } else if (step == QLatin1String("box")) {
            line.boxShown();
        } else if (step == QLatin1String("answered")) {
            line.boxAnswered();
            serve();
        } else if (step == QLatin1String("|")) {
            acted << step;
        } else {
            const QString kind = step.section(QLatin1Char(':'), 0, 0);
            const QString pressed = step.section(QLatin1Char(':'), 1);
            const QString button = pressed.section(QLatin1Char('@'), 0, 0);
            std::optional<quint32> time;
            if (pressed.contains(QLatin1Char('@')))
                time = pressed.section(QLatin1Char('@'), 1).toUInt();
            const Kind k = kind == QLatin1String("hot")    ? Kind::HotKey
                           : kind == QLatin1String("key")  ? Kind::Key
                           : kind == QLatin1String("held") ? Kind::HeldKey
                                                           : Kind::Click;
            if (line.arrive({button, k, time}))
                acted << button;
        }
    }
    EXPECT_FALSE(line.hasWaiting() && !line.isCommandRunning())
        << "presses left waiting with nothing running";
    return acted;
}

} // namespace

TEST(PressLine, PressesMadeDuringACommandActAfterItOnceInTheOrderPressed)
{
    struct Case {
        const char *name;
        QStringList steps;
        QStringList acted;
    };
    const Case cases[] = {
        {"nothing runs: a key or click acts at once", {"key:next", "click:prev"}, {"next", "prev"}},
        {"the hot key waits for the event loop", {"hot:screenshot", "serve"}, {"screenshot"}},
        // Insert runs; the hot key and Next are pressed meanwhile.
        {"hot key then key during a command",
         {"run", "hot:screenshot", "key:next", "end"},
         {"screenshot", "next"}},
        // The hot key arrives as it is read; a key read after it must not
        // overtake it before the event loop serves the line.
        {"a key after the hot key, nothing running",
         {"hot:screenshot", "key:next", "serve"},
         {"screenshot", "next"}},
        {"key then hot key during a command",
         {"run", "key:next", "hot:screenshot", "end"},
         {"next", "screenshot"}},
        {"every press acts once",
         {"run", "key:next", "key:next", "click:prev", "hot:screenshot", "end"},
         {"next", "next", "prev", "screenshot"}},
        // The presses read in one batch: the hot key is told as it is read,
        // the keys after the batch; each acts in the order of its time.
        {"a key pressed before the hot key, read with it",
         {"hot:screenshot@200", "key:next@170", "serve"},
         {"next", "screenshot"}},
        {"a key pressed before the hot key, during a command",
         {"run", "hot:screenshot@200", "key:next@170", "end"},
         {"next", "screenshot"}},
        {"a key pressed after the hot key, during a command",
         {"run", "hot:screenshot@170", "key:next@200", "end"},
         {"screenshot", "next"}},
        {"presses on either side of the clock's wrap",
         {"run", "hot:screenshot@5", "key:next@4294967290", "key:prev@20", "end"},
         {"next", "screenshot", "prev"}},
        {"a click goes by its time too",
         {"run", "hot:screenshot@300", "click:prev@250", "key:next@280", "end"},
         {"prev", "next", "screenshot"}},
        {"a press with no time keeps its place",
         {"run", "hot:screenshot@200", "click:prev", "key:next@170", "end"},
         {"screenshot", "prev", "next"}},
        // A key held through a command: the keyboard's repeats do not
        // each move on a page once it has ended.
        {"a key held through a command acts once after it",
         {"run", "key:next@100", "held:next@600", "held:next@630", "held:next@660", "end"},
         {"next"}},
        {"a repeat that arrives alone during a command acts once",
         {"run", "held:next@600", "held:next@630", "end"},
         {"next"}},
        {"a repeat of another key than the one that waits still waits",
         {"run", "key:next@100", "held:prev@600", "end"},
         {"next", "prev"}},
        // A message box up outside a command runs an event loop of its
        // own, which serves the line: nothing acts until it is answered.
        {"the hot key while a message box is up acts once it is answered",
         {"box", "hot:screenshot", "serve", "|", "answered"},
         {"|", "screenshot"}},
        {"a key while a message box is up waits for its answer too",
         {"box", "key:next", "|", "answered"},
         {"|", "next"}},
        {"a box shown during a command: presses act after the command",
         {"run", "hot:screenshot", "box", "answered", "|", "end"},
         {"|", "screenshot"}},
        {"boxes over boxes: after the last answer",
         {"box", "box", "hot:screenshot", "answered", "|", "answered"},
         {"|", "screenshot"}},
        {"a closed line drops waiting and new presses",
         {"run", "key:next", "close", "hot:screenshot", "key:prev", "end"},
         {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(play(c.steps), c.acted) << c.name;
}

TEST(PressLine, AWaitingPressIsJudgedWhenItsTurnComes)
{
    struct Case {
        Kind kind;
        bool enabled;
        bool mayRepeat;
        bool acts;
    };
    const Case cases[] = {
        {Kind::Key, true, false, true},
        {Kind::Key, false, false, false},
        {Kind::HeldKey, true, true, true},
        {Kind::HeldKey, true, false, false},
        {Kind::HeldKey, false, true, false},
        // The hot key presses its button whatever its state; a click could
        // only be made on an enabled button.
        {Kind::HotKey, false, false, true},
        {Kind::Click, false, false, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PressLine::mayAct(c.kind, c.enabled, c.mayRepeat), c.acts)
            << int(c.kind) << " " << c.enabled << " " << c.mayRepeat;
}
