#include "core/PictureSize.h"

#include "platform/base/MemoryBudget.h"

#include <QFile>
#include <QImageReader>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>

namespace qfm {

namespace {

/// How far into a JPEG file its frame header is looked for; metadata
/// segments before it are at most 64 KB each, and seldom more than a few.
constexpr std::size_t kJpegSearch = 1 << 20;

std::uint32_t bigEndian32(const unsigned char *at)
{
    return std::uint32_t(at[0]) << 24 | std::uint32_t(at[1]) << 16 | std::uint32_t(at[2]) << 8 |
           std::uint32_t(at[3]);
}

std::uint32_t bigEndian16(const unsigned char *at)
{
    return std::uint32_t(at[0]) << 8 | std::uint32_t(at[1]);
}

std::optional<QSize> validSize(std::uint32_t width, std::uint32_t height)
{
    constexpr std::uint32_t limit = 0x7fffffffu;
    if (width == 0 || height == 0 || width > limit || height > limit)
        return std::nullopt;
    return QSize(int(width), int(height));
}

/// Reads up to `length` bytes at the file's current place.
std::size_t readSome(int fd, unsigned char *into, std::size_t length)
{
    std::size_t total = 0;
    while (total < length) {
        const ssize_t got = ::read(fd, into + total, length - total);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        total += std::size_t(got);
    }
    return total;
}

/// The signature, the IHDR chunk first with its checksum right.
std::optional<QSize> pngSize(const unsigned char *head, std::size_t length)
{
    static constexpr unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (length < 33 || std::memcmp(head, kSignature, sizeof kSignature) != 0 ||
        bigEndian32(head + 8) != 13 || std::memcmp(head + 12, "IHDR", 4) != 0 ||
        ::crc32(0, head + 12, 17) != bigEndian32(head + 29))
        return std::nullopt;
    return validSize(bigEndian32(head + 16), bigEndian32(head + 20));
}

/// The first frame header (SOF0-15 but DHT, JPG and DAC), reached through
/// the segments before it; nothing past the start of the scan.
std::optional<QSize> jpegSize(int fd, const unsigned char *head, std::size_t length)
{
    if (length < 4 || head[0] != 0xff || head[1] != 0xd8)
        return std::nullopt;
    std::size_t at = 2;
    std::array<unsigned char, 9> segment{};
    while (at < kJpegSearch) {
        if (::lseek(fd, off_t(at), SEEK_SET) != off_t(at) ||
            readSome(fd, segment.data(), segment.size()) < 4 || segment[0] != 0xff)
            return std::nullopt;
        const unsigned char marker = segment[1];
        // Fill bytes before a marker.
        if (marker == 0xff) {
            at += 1;
            continue;
        }
        // Markers without a length.
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {
            at += 2;
            continue;
        }
        if (marker == 0xd9 || marker == 0xda)
            return std::nullopt;
        const std::uint32_t segmentLength = bigEndian16(segment.data() + 2);
        if (segmentLength < 2)
            return std::nullopt;
        const bool frame =
            marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame) {
            if (segmentLength < 7)
                return std::nullopt;
            return validSize(bigEndian16(segment.data() + 7), bigEndian16(segment.data() + 5));
        }
        at += 2 + segmentLength;
    }
    return std::nullopt;
}

} // namespace

QSize readPictureSize(const QString &path, QString &error)
{
    // A file that cannot be opened gets the reader's own words for it.
    if (const int fd =
            ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        fd >= 0) {
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd);
            error = QStringLiteral("Not a picture file");
            return {};
        }
        std::array<unsigned char, 33> head{};
        const std::size_t length = readSome(fd, head.data(), head.size());
        std::optional<QSize> size = pngSize(head.data(), length);
        if (!size)
            size = jpegSize(fd, head.data(), length);
        ::close(fd);
        if (size)
            return *size;
    }

    QImageReader reader(path);
    const QSize read = reader.size();
    if (!read.isValid())
        error = reader.errorString();
    return read;
}

void allowLargePictures()
{
    QImageReader::setAllocationLimit(
        int(std::min<qint64>(kPictureReadLimitMB, MemoryBudget::process().total() >> 20)));
}

} // namespace qfm
