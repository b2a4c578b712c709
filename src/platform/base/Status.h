#pragma once

#include <QString>

namespace qfm {

/// Outcome of an operation that can fail: success, or a readable message
/// that a window may show.
class Status {
public:
    Status() = default;

    static Status success() { return {}; }
    static Status failure(QString message) { return Status(std::move(message)); }

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const QString &message() const { return m_message; }

private:
    explicit Status(QString message) : m_failed(true), m_message(std::move(message)) {}

    bool m_failed = false;
    QString m_message;
};

} // namespace qfm
