#include "platform/text/CharsetConverter.h"

#include "platform/fs/AtomicWrite.h"
#include "platform/fs/FileSys.h"

#include <QStringList>
#include <QtEndian>

#include <array>

namespace qfm {

namespace {

// Code page 1252 differs from Latin-1 only in 0x80..0x9F. Written out here
// rather than asked of the system's converters, whose presence and mapping
// of the undefined bytes vary between builds.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98..9F
};

/// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
/// Loose acceptance would let a Windows-1252 file slip through as
/// garbled UTF-8.
bool isValidUtf8(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char lead = p[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        char32_t cp = 0;
        char32_t minimum = 0;
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            cp = lead & 0x1F;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            cp = lead & 0x0F;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            cp = lead & 0x07;
            minimum = 0x10000;
        } else {
            return false;
        }
        if (n - i < length)
            return false;
        for (int k = 1; k < length; ++k) {
            const unsigned char next = p[i + k];
            if ((next & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (next & 0x3F);
        }
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

/// UTF-16 without its byte-order mark. A dangling last byte of a cut-off
/// file becomes U+FFFD rather than vanishing.
QString decodeUtf16(const char *data, qsizetype size, bool littleEndian)
{
    QString text;
    text.reserve(size / 2 + 1);
    for (qsizetype i = 0; i + 1 < size; i += 2) {
        const char16_t unit = littleEndian ? qFromLittleEndian<char16_t>(data + i)
                                           : qFromBigEndian<char16_t>(data + i);
        text += QChar(unit);
    }
    if (size % 2 != 0)
        text += QChar(QChar::ReplacementCharacter);
    return text;
}

} // namespace

QByteArray CharsetConverter::toUtf8(const QString &text)
{
    return text.toUtf8();
}

QString CharsetConverter::decode(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    if (bytes.startsWith("\xFF\xFE"))
        return decodeUtf16(bytes.constData() + 2, bytes.size() - 2, true);
    if (bytes.startsWith("\xFE\xFF"))
        return decodeUtf16(bytes.constData() + 2, bytes.size() - 2, false);
    if (isValidUtf8(bytes))
        return QString::fromUtf8(bytes);
    return decodeWindows1252(bytes);
}

QString CharsetConverter::decodeWindows1252(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        *out++ = (b >= 0x80 && b <= 0x9F) ? QChar(kWindows1252High[b - 0x80]) : QChar(b);
    }
    return text;
}

Status CharsetConverter::writeUtf8File(const QString &path, const QString &text)
{
    return FileSys::writeFileAtomic(path, toUtf8(text));
}

Status CharsetConverter::readTextFile(const QString &path, QString &text)
{
    QByteArray bytes;
    if (Status status = FileSys::readFile(path, bytes); !status) {
        text.clear();
        return status;
    }
    text = decode(bytes);
    return Status::success();
}

Status CharsetConverter::convertFileToUtf8(const QString &path)
{
    QByteArray bytes;
    if (Status status = FileSys::readFile(path, bytes); !status)
        return status;
    const QByteArray utf8 = toUtf8(decode(bytes));
    // A file that is UTF-8 already is left untouched, so converting never
    // fails (or changes the file's time) for nothing.
    if (utf8 == bytes)
        return Status::success();
    return FileSys::writeFileAtomic(path, utf8);
}

QStringList CharsetConverter::splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            continue;
        lines.append(text.sliced(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.sliced(start));
    return lines;
}

} // namespace qfm
