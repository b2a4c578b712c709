#pragma once

#include "core/IFilePicker.h"

#include <QString>
#include <QStringList>

namespace qfm {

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
