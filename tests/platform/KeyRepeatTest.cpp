// The rule that tells the presses the X server repeats while a key is held
// from new presses: the server sends each repeat as a release and a press
// of that key with the very same time.
#include "platform/base/KeyRepeat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qfm;

namespace {

// One key event as the X server sends it: a press or a release of an X
// key code at the server's time; a press says whether it is a repeat.
struct Event {
    bool press;
    quint32 key;
    quint64 time;
    bool repeat = false;
    bool reset = false; ///< the rule is started afresh before this event
};

Event press(quint32 key, quint64 time, bool repeat = false)
{
    return {true, key, time, repeat};
}

Event release(quint32 key, quint64 time)
{
    return {false, key, time};
}

Event afresh(Event event)
{
    event.reset = true;
    return event;
}

struct Case {
    const char *name;
    std::vector<Event> events;
};

} // namespace

TEST(KeyRepeat, TellsRepeatsFromNewPresses)
{
    const quint32 s = 39, x = 53;
    const Case cases[] = {
        {"a first press", {press(s, 100)}},
        {"a key held: each repeat's press has its release's time",
         {press(s, 100), release(s, 760), press(s, 760, true), release(s, 800), press(s, 800, true),
          release(s, 810)}},
        {"released and pressed again, however soon",
         {press(s, 100), release(s, 150), press(s, 151), release(s, 200), press(s, 250)}},
        {"two presses with no release between are two presses", {press(s, 100), press(s, 200)}},
        {"another key pressed as the first goes up",
         {press(s, 100), release(s, 200), press(x, 200)}},
        {"the last release counts: another key went up since",
         {press(s, 100), press(x, 150), release(s, 200), release(x, 200), press(s, 200)}},
        {"a held key goes on repeating after another key's press",
         {press(s, 100), release(s, 760), press(s, 760, true), press(x, 770), release(s, 800),
          press(s, 800, true)}},
        {"started afresh, a press at the old release's time is new",
         {press(s, 100), release(s, 200), afresh(press(s, 200))}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KeyRepeat rule;
        int index = 0;
        for (const Event &event : c.events) {
            if (event.reset)
                rule.reset();
            if (event.press)
                EXPECT_EQ(rule.isRepeat(event.key, event.time), event.repeat) << "event " << index;
            else
                rule.released(event.key, event.time);
            ++index;
        }
    }
}
