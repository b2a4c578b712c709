#pragma once

#include <QString>

namespace qfm::PasswordDigest {

/// A salted PBKDF2-SHA256 digest of a password, as stored in the
/// configuration file: "pbkdf2-sha256$<iterations>$<salt hex>$<digest hex>".
/// An empty password gives an empty text (nothing stored).
QString make(const QString &password);

/// True when `password` gives `digest`.
bool matches(const QString &password, const QString &digest);

} // namespace qfm::PasswordDigest
