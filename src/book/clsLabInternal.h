#pragma once

// What the implementation files of clsLab share about its page lists. Only
// clsLab's own files include this; it is no part of the book model's API.

#include "core/MessageReporter.h"
#include "platform/base/Status.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <limits>

namespace qfm::labinternal {

using Kind = MessageReporter::Kind;

inline const QString kEmpty = QStringLiteral("[Empty]");
inline constexpr int kMaxPage = std::numeric_limits<std::int16_t>::max();

template <typename T> const T *itemAt(const QList<T> &list, int page)
{
    return page >= 1 && page <= list.size() ? &list.at(page - 1) : nullptr;
}

inline QString textAt(const QStringList &list, int page, bool *ok = nullptr)
{
    const QString *item = itemAt(list, page);
    if (ok)
        *ok = item != nullptr;
    return item ? *item : QString();
}

inline Status noSuchPage(int page, qsizetype size)
{
    return Status::failure(
        QStringLiteral("There is no page %1 (the book's list holds %2).").arg(page).arg(size));
}

} // namespace qfm::labinternal
