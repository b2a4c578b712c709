#include "platform/picture/PictureReading.h"

#include <QFile>
#include <QImageReader>

#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace qfm::PictureReading {

namespace {

/// How far into a JPEG file its frame header is looked for: the segments
/// before it are at most 64 KB each, and seldom more than a few.
constexpr qint64 kJpegSearch = 1 << 20;
/// How much of a JPEG file is read at a time while its frame is looked for.
constexpr qint64 kJpegBlock = 4096;

/// What a decoder holds besides its picture, whatever the picture: its own
/// state, a few rows, and the text chunks a PNG may carry (the PNG library
/// gives a chunk at most 8 MB).
constexpr qint64 kDecoderBytes = qint64(16) << 20;

/// A picture file that stops giving bytes once its reader is told to stop,
/// so that a decoder under way ends at its next read, not at the picture's
/// end.
class StoppableFile : public QFile {
  public:
    explicit StoppableFile(std::function<bool()> stop) : m_stop(std::move(stop)) {}
    bool stopped() const { return m_stopped; }

  protected:
    qint64 readData(char *data, qint64 size) override
    {
        // Once stopped it stays so, and the stop is not asked again.
        if (m_stopped || (m_stop && m_stop())) {
            m_stopped = true;
            setErrorString(QStringLiteral("stopped on request"));
            return -1;
        }
        return QFile::readData(data, size);
    }

  private:
    std::function<bool()> m_stop;
    bool m_stopped = false;
};

quint32 bigEndian32(const uchar *at)
{
    return quint32(at[0]) << 24 | quint32(at[1]) << 16 | quint32(at[2]) << 8 | quint32(at[3]);
}

quint32 bigEndian16(const uchar *at)
{
    return quint32(at[0]) << 8 | quint32(at[1]);
}

quint32 littleEndian32(const uchar *at)
{
    return quint32(at[3]) << 24 | quint32(at[2]) << 16 | quint32(at[1]) << 8 | quint32(at[0]);
}

quint32 littleEndian16(const uchar *at)
{
    return quint32(at[1]) << 8 | quint32(at[0]);
}

/// A PNG's size from its first chunk, which the format requires to be its
/// header.
bool pngHeader(const QByteArray &head, Header &header)
{
    static constexpr uchar kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const auto *bytes = reinterpret_cast<const uchar *>(head.constData());
    if (head.size() < 29 || std::memcmp(bytes, kSignature, sizeof kSignature) != 0)
        return false;
    header.format = QByteArrayLiteral("png");
    if (head.size() < 33 || bigEndian32(bytes + 8) != 13 || std::memcmp(bytes + 12, "IHDR", 4) != 0 ||
        ::crc32(0, bytes + 12, 17) != bigEndian32(bytes + 29))
        return true;
    const quint32 width = bigEndian32(bytes + 16), height = bigEndian32(bytes + 20);
    if (width > 0 && height > 0 && width <= 0x7fffffffu && height <= 0x7fffffffu)
        header.size = QSize(int(width), int(height));
    header.bitDepth = bytes[24];
    return true;
}

/// A BMP's size from its information header (of either kind).
bool bmpHeader(const QByteArray &head, Header &header)
{
    const auto *bytes = reinterpret_cast<const uchar *>(head.constData());
    if (head.size() < 26 || bytes[0] != 'B' || bytes[1] != 'M')
        return false;
    header.format = QByteArrayLiteral("bmp");
    const quint32 infoSize = littleEndian32(bytes + 14);
    qint64 width = 0, height = 0;
    if (infoSize == 12) {
        width = littleEndian16(bytes + 18);
        height = littleEndian16(bytes + 20);
    } else if (infoSize >= 40 && head.size() >= 26) {
        width = qint32(littleEndian32(bytes + 18));
        height = std::abs(qint64(qint32(littleEndian32(bytes + 22))));
    }
    if (width > 0 && height > 0 && height <= 0x7fffffff)
        header.size = QSize(int(width), int(height));
    return true;
}

/// The orientation an EXIF segment's data gives (its TIFF header, then the
/// first directory's orientation entry), or 0 when it is no EXIF data or
/// gives none.
int exifOrientation(const uchar *data, qsizetype size)
{
    if (size < 6 + 8 || std::memcmp(data, "Exif\0\0", 6) != 0)
        return 0;
    const uchar *tiff = data + 6;
    const qsizetype length = size - 6;
    const bool little = tiff[0] == 'I' && tiff[1] == 'I';
    if (!little && !(tiff[0] == 'M' && tiff[1] == 'M'))
        return 0;
    const auto at16 = [&](qsizetype at) {
        return little ? littleEndian16(tiff + at) : bigEndian16(tiff + at);
    };
    const auto at32 = [&](qsizetype at) {
        return little ? littleEndian32(tiff + at) : bigEndian32(tiff + at);
    };
    if (at16(2) != 42)
        return 0;
    const qint64 directory = at32(4);
    if (directory < 8 || directory + 2 > length)
        return 0;
    const qint64 entries = at16(directory);
    for (qint64 i = 0; i < entries && directory + 2 + (i + 1) * 12 <= length; ++i) {
        const qsizetype entry = directory + 2 + i * 12;
        // A short of count 1, held in the entry itself.
        if (at16(entry) == 0x0112 && at16(entry + 2) == 3 && at32(entry + 4) == 1) {
            const quint32 value = at16(entry + 8);
            return value >= 1 && value <= 8 ? int(value) : 0;
        }
    }
    return 0;
}

/// A JPEG's size from its first frame header, reached through the segments
/// before it as the decoder reaches it (stray bytes between segments and
/// fill bytes skipped); nothing past the start of the scan. On the way it
/// notes whether the segments lie as the standard lays them out, and the
/// first EXIF segment's orientation.
bool jpegHeader(QIODevice &file, const QByteArray &head, Header &header)
{
    const auto *start = reinterpret_cast<const uchar *>(head.constData());
    if (head.size() < 3 || start[0] != 0xff || start[1] != 0xd8)
        return false;
    header.format = QByteArrayLiteral("jpeg");
    if (!file.seek(0))
        return true;
    // Read as far as the search goes, a block at a time: the frame header
    // is seldom more than a few kilobytes in.
    QByteArray data;
    const auto has = [&](qsizetype length) {
        while (data.size() < length && data.size() < kJpegSearch) {
            const QByteArray more = file.read(std::min<qint64>(kJpegBlock, kJpegSearch - data.size()));
            if (more.isEmpty())
                break;
            data += more;
        }
        return data.size() >= length;
    };
    qsizetype at = 2;
    bool plain = true;
    bool exif = false;
    while (has(at + 10) || at + 4 <= data.size()) {
        const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
        const qsizetype end = data.size();
        if (bytes[at] != 0xff || bytes[at + 1] == 0xff) { // stray and fill bytes
            plain = false;
            ++at;
            continue;
        }
        const uchar marker = bytes[at + 1];
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) { // no length
            plain = false;
            at += 2;
            continue;
        }
        if (marker == 0xd9 || marker == 0xda)
            return true;
        const quint32 length = bigEndian16(bytes + at + 2);
        if (length < 2)
            return true;
        const bool frame =
            marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame) {
            if (length < 8 || at + 10 > end)
                return true;
            const quint32 height = bigEndian16(bytes + at + 5), width = bigEndian16(bytes + at + 7);
            if (width > 0 && height > 0)
                header.size = QSize(int(width), int(height));
            header.components = int(bytes[at + 9]);
            // Baseline and extended sequential frames are decoded a few rows
            // at a time; every other kind keeps the whole picture's
            // coefficients until its last scan.
            header.multiScan = marker != 0xc0 && marker != 0xc1 && marker != 0xc9;
            header.plainSegments = plain;
            return true;
        }
        // A second start of image has no segment for other readers.
        if (marker == 0xd8)
            plain = false;
        if (marker == 0xe1 && !exif && has(at + 2 + qsizetype(length))) {
            const int orientation = exifOrientation(
                reinterpret_cast<const uchar *>(data.constData()) + at + 4, qsizetype(length) - 2);
            if (orientation > 0) {
                header.orientation = orientation;
                exif = true;
            }
        }
        at += 2 + qsizetype(length);
    }
    return true;
}

Status refused(const QString &path, const QString &reason)
{
    return Status::failure(
        QStringLiteral("The picture %1 could not be read: %2").arg(path, reason));
}

/// The header of the picture open in `file`, checked against what the
/// format's own decoder reads from the same bytes; `reader` is left on
/// that decoder, ready to read.
Status inspect(const QString &path, QFile &file, QImageReader &reader, Header &header)
{
    if (!sniff(file, header))
        return refused(path, QStringLiteral("it is not a PNG, JPEG or BMP picture, whatever its "
                                            "name says."));
    if (!header.size.isValid())
        return refused(path, QStringLiteral("its %1 header does not say its size.")
                                 .arg(QString::fromLatin1(header.format.toUpper())));
    if (!file.seek(0))
        return refused(path, file.errorString() + QLatin1Char('.'));
    // Only the decoder of the format its bytes are: a decoder chosen by
    // name or by guessing could read a picture the header does not
    // describe.
    reader.setDevice(&file);
    reader.setFormat(header.format);
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    reader.setAutoTransform(false);
    const QSize decoded = reader.size();
    if (!decoded.isValid())
        return refused(path, reader.errorString() + QLatin1Char('.'));
    if (decoded != header.size)
        return refused(path, QStringLiteral("its decoder does not read the size its header says."));
    header.decoded = reader.imageFormat();
    return Status::success();
}

/// Bits a pixel that the decoded picture is counted at: what the decoder
/// says it makes, and never less than 32 (64 for 16-bit samples), so that
/// a decoder that makes more than it said is still within the count.
int countedDepth(const Header &header)
{
    const int floor = header.format == "png" && header.bitDepth == 16 ? 64 : 32;
    if (header.decoded == QImage::Format_Invalid)
        return 64;
    return std::max(floor, int(QImage::toPixelFormat(header.decoded).bitsPerPixel()));
}

} // namespace

qint64 bytesToConvert(int depth, bool alone, QSize size)
{
    // The toolkit converts a picture that nothing else shares in place when
    // the new format has as many bits a pixel; a picture of more bits is
    // converted in place too, but the allocator then moves what is left
    // to a smaller block, which is a copy at the new size all the same.
    if (depth == 32 && alone)
        return 0;
    return imageBytes(size, QImage::Format_RGB32);
}

qint64 imageBytes(QSize size, QImage::Format format)
{
    if (size.isEmpty())
        return 0;
    const int depth =
        format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
    // QImage's rows are whole 32-bit words.
    const qint64 row = ((qint64(size.width()) * depth + 31) / 32) * 4;
    return row * size.height();
}

Status openRegular(const QString &path, QFile &file)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return refused(path, QString::fromLocal8Bit(std::strerror(errno)) + QLatin1Char('.'));
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return refused(path, QStringLiteral("it is not a regular file."));
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return refused(path, file.errorString() + QLatin1Char('.'));
    }
    return Status::success();
}

bool sniff(QIODevice &file, Header &header)
{
    header = Header();
    if (!file.seek(0))
        return false;
    const QByteArray head = file.read(64);
    return pngHeader(head, header) || bmpHeader(head, header) || jpegHeader(file, head, header);
}

Status readHeader(const QString &path, Header &header)
{
    QFile file;
    if (Status opened = openRegular(path, file); !opened)
        return opened;
    QImageReader reader;
    return inspect(path, file, reader, header);
}

qint64 bytesToRead(const Header &header, QSize scaledTo)
{
    const QSize full = header.size;
    if (full.isEmpty())
        return 0;
    if (scaledTo.isEmpty())
        scaledTo = full;
    const bool scaled = scaledTo != full;
    qint64 bytes = kDecoderBytes;
    if (header.format == "jpeg") {
        // The coefficients of every block of every component, two bytes
        // each, rows and columns rounded up to whole blocks of the largest
        // sampling.
        if (header.multiScan)
            bytes += qint64(std::max(header.components, 1)) * 2 * (qint64(full.width()) + 32) *
                     (qint64(full.height()) + 32);
        QSize decoded = full;
        if (scaled) {
            // The decoder's scale (a power of two or eighths, by the
            // toolkit's version) leaves at most about twice the size asked
            // for, or an eighth of the whole, and then resamples smoothly.
            decoded = QSize(
                std::min<qint64>(full.width(), 2 * qint64(scaledTo.width()) + full.width() / 8 + 2),
                std::min<qint64>(full.height(),
                                 2 * qint64(scaledTo.height()) + full.height() / 8 + 2));
            bytes += imageBytes(scaledTo, QImage::Format_RGB32);
            // A grey picture is resampled in colour.
            if (header.components == 1)
                bytes += imageBytes(decoded, QImage::Format_RGB32);
        }
        return bytes + imageBytes(decoded, QImage::Format_RGB32);
    }
    bytes += ((qint64(full.width()) * countedDepth(header) + 31) / 32) * 4 * full.height();
    if (scaled) {
        // Brought to 32 bits beside the decoded picture (see
        // `makeScalable`) unless it has them already, and resampled.
        if (header.decoded != QImage::Format_RGB32 &&
            header.decoded != QImage::Format_ARGB32_Premultiplied)
            bytes += bytesToConvert(header.decoded == QImage::Format_Invalid
                                        ? 0
                                        : QImage::toPixelFormat(header.decoded).bitsPerPixel(),
                                    true, full);
        bytes += imageBytes(scaledTo, QImage::Format_ARGB32_Premultiplied);
    }
    return bytes;
}

void makeScalable(QImage &image)
{
    if (image.isNull() || image.format() == QImage::Format_RGB32 ||
        image.format() == QImage::Format_ARGB32_Premultiplied)
        return;
    // The toolkit converts a picture it holds alone in place when the new
    // format takes no more bytes a pixel: a copy of the whole is what a
    // large picture cannot afford twice.
    image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                            : QImage::Format_RGB32);
}

qint64 bytesToMakeScalable(const QImage &image)
{
    if (image.isNull() || image.format() == QImage::Format_RGB32 ||
        image.format() == QImage::Format_ARGB32_Premultiplied)
        return 0;
    return bytesToConvert(image.depth(), image.isDetached(), image.size());
}

qint64 bytesToMakeScalable(const Header &header, QSize scaledTo)
{
    if (scaledTo.isEmpty())
        scaledTo = header.size;
    // A picture read smaller comes out of the resampling in 32 bits, but
    // for a grey JPEG that the decoder's own scale brought to the very size.
    if (scaledTo != header.size)
        return header.format == "jpeg" && header.components == 1
                   ? imageBytes(scaledTo, QImage::Format_RGB32)
                   : 0;
    return bytesToConvert(header.decoded == QImage::Format_Invalid
                              ? 0
                              : QImage::toPixelFormat(header.decoded).bitsPerPixel(),
                          true, scaledTo);
}

QImage scaledSmoothly(QImage image, QSize size)
{
    if (image.isNull() || size.isEmpty() || size == image.size())
        return image;
    makeScalable(image);
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

namespace {

Status readOpen(const QString &path, StoppableFile &file, QImage &image, const Options &options)
{
    const auto stopped = [&path] {
        return Status::failure(
            QStringLiteral("Reading the picture %1 was stopped on request.").arg(path));
    };
    QImageReader reader;
    Header header;
    if (Status inspected = inspect(path, file, reader, header); !inspected)
        return file.stopped() ? stopped() : inspected;

    const QSize scaledTo = options.scaledTo.isEmpty() ? header.size : options.scaledTo;
    const qint64 reading = bytesToRead(header, scaledTo);
    MemoryBudget::Reservation own;
    MemoryBudget::Reservation &reserved = options.held ? *options.held : own;
    if (Status status = MemoryBudget::process().reserve(
            reading + std::max<qint64>(options.alsoNeeds, 0), reserved,
            QStringLiteral("Reading the picture %1").arg(path), options.stop);
        !status)
        return status;

    const bool jpegScaled = header.format == "jpeg" && scaledTo != header.size;
    if (jpegScaled) {
        reader.setScaledSize(scaledTo);
        // Accurate decoding and smooth resampling.
        reader.setQuality(100);
    }
    QImage read;
    if (!reader.read(&read)) {
        if (file.stopped())
            return stopped();
        return refused(path, reader.errorString() + QLatin1Char('.'));
    }
    // A second line behind the header's checks: a decoder that made more
    // than was counted does not hand it on.
    if (read.sizeInBytes() > reading)
        return refused(path, QStringLiteral("its decoder made more of it than its header says."));
    if (!jpegScaled && scaledTo != read.size())
        read = scaledSmoothly(std::move(read), scaledTo);
    image = std::move(read);
    return Status::success();
}

} // namespace

Status read(const QString &path, QImage &image, const Options &options)
{
    StoppableFile file(options.stop);
    if (Status opened = openRegular(path, file); !opened)
        return opened;
    return readOpen(path, file, image, options);
}

Status read(const QString &path, QFile &file, QImage &image, const Options &options)
{
    // The caller's descriptor, read through a file that hears the stop.
    StoppableFile stoppable(options.stop);
    if (!stoppable.open(file.handle(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return refused(path, stoppable.errorString() + QLatin1Char('.'));
    return readOpen(path, stoppable, image, options);
}

Status withinBudget(const QString &path, const Header &header)
{
    MemoryBudget &budget = MemoryBudget::process();
    const qint64 whole = bytesToRead(header);
    if (whole <= budget.total())
        return Status::success();
    // The budget's own refusal of a piece larger than its total, which it
    // gives at once.
    MemoryBudget::Reservation none;
    return budget.reserve(whole, none, QStringLiteral("Reading the picture %1").arg(path));
}

} // namespace qfm::PictureReading
