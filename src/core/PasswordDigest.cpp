/*
 * Creates and checks salted PBKDF2-SHA256 password digests, stored as "$"-separated text: scheme,
 * iteration count, salt in hex and derived key in hex. make draws a fresh random salt on each
 * call. matches reads the count and salt back from the stored text, so a digest written with a
 * different count still checks.
 */
#include "core/PasswordDigest.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace qfm::PasswordDigest {

namespace {
constexpr int kIterations = 100000;
constexpr int kDigestBytes = 32;
const QString kScheme = QStringLiteral("pbkdf2-sha256");

QByteArray derive(const QString &password, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                              iterations, kDigestBytes);
}
} // namespace

QString make(const QString &password)
{
    if (password.isEmpty())
        return {};
    QByteArray salt(16, Qt::Uninitialized);
    // The sixteen salt bytes are filled as four 32-bit words from the system's random source.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()),
                                          salt.size() / int(sizeof(quint32)));
    return QStringList{kScheme, QString::number(kIterations), QString::fromLatin1(salt.toHex()),
                       QString::fromLatin1(derive(password, salt, kIterations).toHex())}
        .join(QLatin1Char('$'));
}

bool matches(const QString &password, const QString &digest)
{
    const QStringList parts = digest.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != kScheme)
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations <= 0)
        return false;
    const QByteArray salt = QByteArray::fromHex(parts[2].toLatin1());
    // The comparison is between hex texts, and toHex writes lower case, as make stores it.
    return derive(password, salt, iterations).toHex() == parts[3].toLatin1();
}

} // namespace qfm::PasswordDigest
