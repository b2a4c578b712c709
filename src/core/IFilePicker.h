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

/// A file picker for tests: answers `answer` and records what it was asked.
class FakeFilePicker : public IFilePicker {
public:
    QString openFile(const QString &title, const QStringList &filters) override
    {
        ++asked;
        lastTitle = title;
        lastFilters = filters;
        return answer;
    }

    QString answer;
    int asked = 0;
    QString lastTitle;
    QStringList lastFilters;
};

} // namespace qfm
