// Opens the file named on its command line in the desktop's text editor and
// prints why none started. A process of its own, because GIO reads the
// desktop's entries and the user's folders once per process: each run of
// the editor's test gives it a desktop of its own, and its own descriptor
// limit to start with.
#include "platform/base/DescriptorLimit.h"
#include "platform/desktop/DesktopTextEditor.h"

#include <cstdio>

int main(int argc, char **argv)
{
    // With the program's own limits.
    qfm::raiseDescriptorLimit();
    if (argc != 2)
        return 2;
    const qfm::Status started = qfm::DesktopTextEditor::open(QString::fromLocal8Bit(argv[1]));
    if (started)
        return 0;
    std::fputs(started.message().toUtf8().constData(), stdout);
    return 1;
}
