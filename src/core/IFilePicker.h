#pragma once

#include <QString>
#include <QStringList>

namespace qfm {

/// Every open-file dialog of the program goes through this interface: the
/// program shows a file dialog, tests answer from a script.
class IFilePicker {
public:
    virtual ~IFilePicker() = default;

    /// Asks for one existing file. `filters` are entries such as
    /// "Photo Files (*.jpg)", the first one chosen at the start. Empty when
    /// the user gave up.
    virtual QString openFile(const QString &title, const QStringList &filters) = 0;
};

} // namespace qfm
