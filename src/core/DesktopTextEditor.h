#pragma once

#include "platform/base/Status.h"

#include <QString>
#include <QStringList>

namespace qfm {

/// The desktop's text editor: the program the desktop names as the default
/// for plain text ("xdg-mime query default text/plain"), started from its
/// desktop entry with an argument list, never through a shell. A file's
/// own type does not matter: an HTML page opens as text too.
class DesktopTextEditor {
  public:
    /// A program and its arguments.
    struct Command {
        QString program;
        QStringList arguments;

        bool operator==(const Command &) const = default;
    };

    /// Starts the editor on `file`; a failure says why none could be
    /// started.
    static Status open(const QString &file);

    /// The command of a desktop entry (the text of a ".desktop" file) that
    /// opens `file`. Fails for an entry without a command line, with one
    /// that cannot be read, or that runs in a terminal.
    static Status commandOf(const QString &entry, const QString &file, Command &command);

    /// The command of an entry's "Exec" value (its escapes already undone)
    /// for `file`: words parted by blanks, double quotes around a word that
    /// holds them (with "\" before a quote, "`", "$" or "\" inside), the
    /// file where a field code asks for a file or an address (after the
    /// others when none does), other field codes dropped and "%%" kept as
    /// "%". Fails for an empty value or an unclosed quote.
    static Status execCommand(const QString &exec, const QString &file, Command &command);
};

} // namespace qfm
