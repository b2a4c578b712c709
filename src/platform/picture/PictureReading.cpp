#include "platform/picture/PictureReading.h"

#include <QFile>
#include <QImageReader>
#include <QTransform>

#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cstring>

namespace qfm::PictureReading {

namespace {

/// Counts of bytes stop here rather than overflow: far above any budget,
/// and far enough below the largest number that a sum of a few is exact.
constexpr qint64 kMostBytes = qint64(1) << 60;

qint64 product(qint64 a, qint64 b)
{
    if (a <= 0 || b <= 0)
        return 0;
    return a > kMostBytes / b ? kMostBytes : std::min(a * b, kMostBytes);
}

qint64 sum(qint64 a, qint64 b)
{
    return std::min(kMostBytes, std::max<qint64>(a, 0) + std::max<qint64>(b, 0));
}

/// How much of a picture file is read at a time while its parts are
/// walked.
constexpr qint64 kWalkBlock = 64 * 1024;

/// What a decoder holds besides its picture and its colour profile,
/// whatever the picture: its own state and a few rows. Texts, comments and
/// other programs' metadata never reach it.
constexpr qint64 kDecoderBytes = qint64(16) << 20;

/// The PNG library's limit on a chunk it inflates (a colour profile): a
/// larger one is left out with a warning.
constexpr qint64 kPngInflateLimit = 8000000;

/// The most parts of a picture file left out of what its decoder is
/// given: a picture has a few dozen; one of millions is built to be one.
constexpr qsizetype kMostLeftOut = 1 << 16;

/// What the decoder holds of a colour profile of `bytes`: the profile as
/// the format's library keeps it, the toolkit's copy, and the tables made
/// from it.
qint64 profileCost(qint64 bytes)
{
    return product(bytes, 4);
}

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

const uchar *bytesOf(const QByteArray &bytes)
{
    return reinterpret_cast<const uchar *>(bytes.constData());
}

/// A picture file read a block at a time for a walk over its parts: what
/// the walk passes over is skipped, never kept.
class Cursor {
  public:
    explicit Cursor(QIODevice &device) : m_device(device), m_size(device.size()) {}

    qint64 size() const { return m_size; }

    /// The byte at `at`; -1 past the end, or where the file cannot be read.
    int byte(qint64 at)
    {
        if (!load(at))
            return -1;
        return uchar(m_block.at(at - m_blockAt));
    }

    /// The `count` bytes from `at`; empty unless the file holds all of them.
    QByteArray bytes(qint64 at, qint64 count)
    {
        if (at < 0 || count <= 0 || count > m_size - at)
            return {};
        if (m_blockAt >= 0 && at >= m_blockAt && at + count <= m_blockAt + m_block.size())
            return m_block.mid(at - m_blockAt, count);
        if (!m_device.seek(at))
            return {};
        QByteArray read = m_device.read(count);
        return read.size() == count ? read : QByteArray();
    }

    /// Where the first 0xff at or after `at` is; -1 where there is none.
    qint64 nextMarkerByte(qint64 at)
    {
        while (load(at)) {
            const char *from = m_block.constData() + (at - m_blockAt);
            const qint64 left = m_block.size() - (at - m_blockAt);
            if (const void *found = std::memchr(from, 0xff, size_t(left)))
                return at + (static_cast<const char *>(found) - from);
            at += left;
        }
        return -1;
    }

  private:
    bool load(qint64 at)
    {
        if (at < 0 || at >= m_size)
            return false;
        if (m_blockAt >= 0 && at >= m_blockAt && at < m_blockAt + m_block.size())
            return true;
        m_blockAt = -1;
        if (!m_device.seek(at))
            return false;
        m_block = m_device.read(kWalkBlock);
        if (m_block.isEmpty())
            return false;
        m_blockAt = at;
        return true;
    }

    QIODevice &m_device;
    qint64 m_size;
    QByteArray m_block;
    qint64 m_blockAt = -1;
};

bool isJpegFrame(uchar marker)
{
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

/// Walks the segments of the JPEG in `file` as its decoder meets them,
/// from the start of image on, reading where each starts and how long it
/// is, never what it holds. Bytes between segments that are none (stray
/// bytes, fill bytes, the coded data of a scan, where 0xff comes only as
/// 0xff 0x00 or before a restart marker) are passed over as the decoder
/// passes over them. `visit` is given each segment's marker, where it
/// starts and its length with its marker (two bytes for a marker that
/// has no segment); false ends the walk. So does the end of the image, a
/// length that is none, and a segment that goes past the file's end,
/// which is visited first.
template <typename Visit> void walkJpeg(Cursor &file, Visit &&visit)
{
    qint64 at = 2;
    while ((at = file.nextMarkerByte(at)) >= 0) {
        const int next = file.byte(at + 1);
        if (next < 0)
            return;
        const auto marker = uchar(next);
        if (marker == 0xff) { // a fill byte
            ++at;
            continue;
        }
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {
            at += 2;
            continue;
        }
        if (marker == 0xd8 || marker == 0xd9) {
            if (!visit(marker, at, qint64(2)) || marker == 0xd9)
                return;
            at += 2;
            continue;
        }
        const QByteArray length = file.bytes(at + 2, 2);
        if (length.size() < 2 || bigEndian16(bytesOf(length)) < 2)
            return;
        const qint64 whole = 2 + qint64(bigEndian16(bytesOf(length)));
        if (!visit(marker, at, whole) || at + whole > file.size())
            return;
        at += whole;
    }
}

/// Walks the chunks of the PNG in `file` after its signature, reading
/// where each starts, its type and its length, never what it holds:
/// `visit` is given each chunk's type, where it starts and its length with
/// its length, type and checksum; false ends the walk. So does the image's
/// end chunk, a length that is none, and a chunk that goes past the file's
/// end, which is visited first.
template <typename Visit> void walkPng(Cursor &file, Visit &&visit)
{
    qint64 at = 8;
    for (;;) {
        const QByteArray head = file.bytes(at, 8);
        if (head.size() < 8)
            return;
        const quint32 length = bigEndian32(bytesOf(head));
        if (length > 0x7fffffffu)
            return;
        const quint32 type = bigEndian32(bytesOf(head) + 4);
        const qint64 whole = 12 + qint64(length);
        if (!visit(type, at, whole) || at + whole > file.size())
            return;
        if (type == 0x49454e44u) // IEND
            return;
        at += whole;
    }
}

constexpr quint32 chunkType(const char (&name)[5])
{
    return quint32(uchar(name[0])) << 24 | quint32(uchar(name[1])) << 16 |
           quint32(uchar(name[2])) << 8 | quint32(uchar(name[3]));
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

/// A PNG's size from its first chunk, which the format requires to be its
/// header.
bool pngHeader(const QByteArray &head, Header &header)
{
    static constexpr uchar kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const auto *bytes = bytesOf(head);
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

/// A BMP's size from its information header (of either kind). A BMP stored
/// from its top row down says so with a negative height.
bool bmpHeader(const QByteArray &head, Header &header)
{
    const auto *bytes = bytesOf(head);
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

/// A JPEG's size from its first frame header, reached through the segments
/// before it as the decoder reaches it, however far into the file it is.
/// On the way it notes whether the segments lie as the standard lays them
/// out (each right after the one before, with no stray bytes, fill bytes,
/// markers without a segment or second start of image between them), and
/// the first EXIF segment's orientation. Nothing past the start of the scan.
bool jpegHeader(Cursor &file, const QByteArray &head, Header &header)
{
    const auto *start = bytesOf(head);
    if (head.size() < 3 || start[0] != 0xff || start[1] != 0xd8)
        return false;
    header.format = QByteArrayLiteral("jpeg");
    bool exif = false;
    bool plain = true;
    qint64 expected = 2;
    walkJpeg(file, [&](uchar marker, qint64 at, qint64 length) {
        if (at != expected || marker == 0xd8)
            plain = false;
        expected = at + length;
        if (marker == 0xd9 || marker == 0xda)
            return false;
        if (isJpegFrame(marker)) {
            const QByteArray frame = file.bytes(at + 4, 6);
            if (length < 10 || frame.size() < 6)
                return false;
            const auto *bytes = bytesOf(frame);
            const quint32 height = bigEndian16(bytes + 1), width = bigEndian16(bytes + 3);
            if (width > 0 && height > 0)
                header.size = QSize(int(width), int(height));
            header.components = int(bytes[5]);
            // Baseline and extended sequential frames are decoded a few rows
            // at a time; every other kind keeps the whole picture's
            // coefficients until its last scan.
            header.multiScan = marker != 0xc0 && marker != 0xc1 && marker != 0xc9;
            header.plainSegments = plain;
            return false;
        }
        if (marker == 0xe1 && !exif) {
            const QByteArray data = file.bytes(at + 4, length - 4);
            if (const int orientation = exifOrientation(bytesOf(data), data.size());
                orientation > 0) {
                header.orientation = orientation;
                exif = true;
            }
        }
        return true;
    });
    return true;
}

/// The length of the colour profile a PNG's profile chunk of `length` at
/// `at` holds, as its compressed data says (which is what the PNG library
/// makes room for); the library's limit where the data does not say.
qint64 pngProfileBytes(Cursor &file, qint64 at, qint64 length)
{
    // A name of 1 to 79 bytes, its end, the compression method, then the
    // compressed profile, whose first four bytes say its length.
    const QByteArray data = file.bytes(at + 8, std::min<qint64>(length - 12, 1024));
    const qsizetype name = data.indexOf('\0');
    if (name < 1 || name > 79 || data.size() < name + 2)
        return kPngInflateLimit;
    uchar inflated[4] = {};
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return kPngInflateLimit;
    stream.next_in = const_cast<Bytef *>(bytesOf(data) + name + 2);
    stream.avail_in = uInt(data.size() - name - 2);
    stream.next_out = inflated;
    stream.avail_out = sizeof inflated;
    const int result = inflate(&stream, Z_SYNC_FLUSH);
    const bool read = stream.avail_out == 0 && (result == Z_OK || result == Z_STREAM_END);
    inflateEnd(&stream);
    return read ? qint64(bigEndian32(inflated)) : kPngInflateLimit;
}

Status refused(const QString &path, const QString &reason)
{
    return Status::failure(
        QStringLiteral("The picture %1 could not be read: %2").arg(path, reason));
}

QString formatName(const Header &header)
{
    return QString::fromLatin1(header.format.toUpper());
}

/// Why the decoder of `header`'s format could not read the picture, in
/// words a user can act on, with the decoder's own where it has any.
QString undecodable(const Header &header, const QImageReader &reader)
{
    QString reason =
        QStringLiteral("its %1 data is damaged, or of a kind of %1 the program does not read")
            .arg(formatName(header));
    if (reader.error() != QImageReader::UnknownError && !reader.errorString().isEmpty())
        reason += QStringLiteral(" (%1)").arg(reader.errorString());
    return reason + QLatin1Char('.');
}

/// The bytes of a picture file that its decoder is given: the file without
/// the parts that decoding does not need, each left out whole, so that the
/// format stays as it was (a PNG's texts and other programs' chunks; a
/// JPEG's comments, EXIF and XMP data, thumbnails and other programs'
/// segments: everything but how its colours are coded and its colour
/// profile). What the decoders do with such parts (inflate every text a
/// PNG holds, keep every comment of a JPEG, and copy them all) would
/// otherwise take memory that nobody counted before the picture was read.
///
/// It gives no more bytes once the reader is told to stop, and notes a read
/// of the file that failed, and one that asked for more than the file
/// holds: the decoders take either for the end of the picture, and give
/// what they had so far as if it were all of it.
class DecoderView : public QIODevice {
  public:
    DecoderView(QFile &file, std::function<bool()> stop) : m_file(file), m_stop(std::move(stop)) {}

    /// Builds the view of the file of `header` (sniffed): of all of it, or
    /// (`whole` false) of as much as its decoder reads for the picture's
    /// size. Notes the colour profile it keeps in `header`.
    Status build(const QString &path, Header &header, bool whole)
    {
        Cursor file(m_file);
        m_size = file.size();
        bool tooManyParts = false;
        const auto leaveOut = [&](qint64 at, qint64 length) {
            length = std::min(length, m_size - at);
            if (!m_leftOut.isEmpty() && m_leftOut.last().first + m_leftOut.last().second == at)
                m_leftOut.last().second += length;
            else
                m_leftOut.append({at, length});
            tooManyParts = m_leftOut.size() > kMostLeftOut;
            return !tooManyParts;
        };
        header.profileBytes = 0;
        if (header.format == "jpeg") {
            bool scanned = false;
            walkJpeg(file, [&](uchar marker, qint64 at, qint64 length) {
                if (marker == 0xda) {
                    // What tells the picture's size ends at the first scan.
                    if (!whole)
                        return false;
                    scanned = true;
                }
                // How the colours are coded (JFIF, Adobe) stays; so does the
                // colour profile where the decoder takes it (before the
                // scan), which is counted.
                if (marker == 0xe2 && !scanned && length > 16 &&
                    file.bytes(at + 4, 12) == QByteArray("ICC_PROFILE\0", 12)) {
                    header.profileBytes += length - 4;
                    return true;
                }
                const bool application = marker >= 0xe0 && marker <= 0xef;
                if (marker == 0xfe || (application && marker != 0xe0 && marker != 0xee))
                    return leaveOut(at, length);
                return true;
            });
        } else if (header.format == "png") {
            bool profile = false, data = false;
            walkPng(file, [&](quint32 type, qint64 at, qint64 length) {
                data = data || type == chunkType("IDAT");
                // The library takes one colour profile, before the image
                // data, inflated to at most its limit.
                if (type == chunkType("iCCP") && !profile && !data) {
                    profile = true;
                    const qint64 bytes = pngProfileBytes(file, at, length);
                    if (bytes <= kPngInflateLimit) {
                        header.profileBytes = bytes;
                        return true;
                    }
                    return leaveOut(at, length);
                }
                // A chunk that decoding cannot do without (its type's first
                // letter a capital) stays, so that the decoder refuses one
                // it does not know as before; of the others, those that say
                // how the pixels show.
                const bool critical = !(type & 0x20000000u);
                if (critical || type == chunkType("tRNS") || type == chunkType("gAMA") ||
                    type == chunkType("cHRM") || type == chunkType("sRGB") ||
                    type == chunkType("sBIT") || type == chunkType("pHYs"))
                    return true;
                return leaveOut(at, length);
            });
        }
        if (tooManyParts)
            return refused(path, QStringLiteral("it is made of more parts than a picture has "
                                                "(over %1): it is damaged.")
                                     .arg(kMostLeftOut));
        // The parts that stay, in order.
        qint64 from = 0, at = 0;
        for (const auto &[out, length] : std::as_const(m_leftOut)) {
            if (out > from) {
                m_pieces.append({at, from, out - from});
                at += out - from;
            }
            from = out + length;
        }
        if (m_size > from) {
            m_pieces.append({at, from, m_size - from});
            at += m_size - from;
        }
        m_viewSize = at;
        m_leftOut = {};
        if (!QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            return refused(path, errorString() + QLatin1Char('.'));
        return Status::success();
    }

    qint64 size() const override { return m_viewSize; }
    bool isSequential() const override { return false; }

    bool stopped() const { return m_stopped; }

    /// Whether all the decoder asked for came from the file: a read that
    /// failed, or that asked for more than the file holds (`exact`: the
    /// decoder asks for what the picture needs, not a block at a time),
    /// fails, naming `path`.
    Status whole(const QString &path, bool exact) const
    {
        if (!m_failure.isEmpty())
            return refused(path, QStringLiteral("the file could not be read: %1.").arg(m_failure));
        if (m_ranOut || (exact && m_short))
            return refused(path, QStringLiteral("the file ends before its picture does: it was cut "
                                                "off, perhaps by a copy or download that did not "
                                                "finish."));
        return Status::success();
    }

  protected:
    qint64 readData(char *data, qint64 size) override
    {
        // Once stopped it stays so, and the stop is not asked again.
        if (m_stopped || (m_stop && m_stop())) {
            m_stopped = true;
            setErrorString(QStringLiteral("stopped on request"));
            return -1;
        }
        const qint64 from = pos();
        if (size <= 0)
            return 0;
        if (from >= m_viewSize) {
            m_ranOut = true;
            return 0;
        }
        if (size > m_viewSize - from)
            m_short = true;
        auto piece = std::upper_bound(m_pieces.cbegin(), m_pieces.cend(), from,
                                      [](qint64 at, const Piece &p) { return at < p.at; });
        --piece;
        qint64 done = 0;
        while (done < size && piece != m_pieces.cend()) {
            const qint64 offset = from + done - piece->at;
            const qint64 wanted = std::min(size - done, piece->length - offset);
            const ssize_t read = ::pread(m_file.handle(), data + done, size_t(wanted),
                                         off_t(piece->from + offset));
            if (read < 0 && errno == EINTR)
                continue;
            if (read <= 0) {
                // The disk failed, or the file was made shorter under the
                // read.
                m_failure = read < 0 ? QString::fromLocal8Bit(std::strerror(errno))
                                     : QStringLiteral("it became shorter while it was read");
                setErrorString(m_failure);
                return -1;
            }
            done += read;
            if (read == wanted)
                ++piece;
        }
        return done;
    }

    qint64 writeData(const char *, qint64) override { return -1; }

  private:
    /// `length` bytes of the file from `from`, at `at` in the view.
    struct Piece {
        qint64 at;
        qint64 from;
        qint64 length;
    };

    QFile &m_file;
    std::function<bool()> m_stop;
    qint64 m_size = 0;
    qint64 m_viewSize = 0;
    QList<std::pair<qint64, qint64>> m_leftOut;
    QList<Piece> m_pieces;
    bool m_stopped = false;
    bool m_ranOut = false;
    bool m_short = false;
    QString m_failure;
};

/// The header of the picture open in `file`, checked against what the
/// format's own decoder reads from the same bytes, given to it through
/// `view` (of the whole file when `whole`); `reader` is left on that
/// decoder, ready to read.
Status inspect(const QString &path, QFile &file, DecoderView &view, QImageReader &reader,
               Header &header, bool whole)
{
    if (!sniff(file, header))
        return refused(path, QStringLiteral("it is not a PNG, JPEG or BMP picture, whatever its "
                                            "name says."));
    if (!header.size.isValid())
        return refused(path,
                       QStringLiteral("its %1 header does not say its size.").arg(formatName(header)));
    if (Status built = view.build(path, header, whole); !built)
        return built;
    // Only the decoder of the format its bytes are: a decoder chosen by
    // name or by guessing could read a picture the header does not
    // describe.
    reader.setDevice(&view);
    reader.setFormat(header.format);
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    reader.setAutoTransform(false);
    QSize decoded = reader.size();
    // The toolkit gives the height of a BMP stored from its top row down
    // as the file does, with a minus.
    if (header.format == "bmp")
        decoded.setHeight(std::abs(decoded.height()));
    if (Status status = view.whole(path, false); !status)
        return status;
    if (!decoded.isValid())
        return refused(path, undecodable(header, reader));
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
    return product(row, size.height());
}

bool turnsAQuarter(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}

QSize turned(QSize size, int orientation)
{
    return turnsAQuarter(orientation) ? size.transposed() : size;
}

QSize shownSize(const Header &header)
{
    return turned(header.size, header.orientation);
}

QImage turnedAsShown(QImage image, int orientation)
{
    if (image.isNull() || orientation < 2 || orientation > 8)
        return image;
    // As EXIF numbers them: mirrored left to right (2), turned half way
    // (3), mirrored top to bottom (4); the last, the first and no mirror
    // then turned a quarter clockwise (5 to 7); turned a quarter the other
    // way (8).
    if (orientation == 8)
        return image.transformed(QTransform().rotate(270));
    const bool across = orientation == 2 || orientation == 3 || orientation == 7;
    const bool down = orientation == 3 || orientation == 4 || orientation == 5;
    if (across || down)
        image = std::move(image).mirrored(across, down);
    if (orientation >= 5)
        return image.transformed(QTransform().rotate(90));
    return image;
}

qint64 bytesToTurn(QSize size, int orientation)
{
    // Mirrored in place; turned a quarter into a picture of its own.
    return turnsAQuarter(orientation) ? imageBytes(size, QImage::Format_ARGB32) : 0;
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
    Cursor cursor(file);
    const QByteArray head = cursor.bytes(0, std::min<qint64>(64, cursor.size()));
    return pngHeader(head, header) || bmpHeader(head, header) || jpegHeader(cursor, head, header);
}

Status readHeader(const QString &path, Header &header)
{
    QFile file;
    if (Status opened = openRegular(path, file); !opened)
        return opened;
    DecoderView view(file, {});
    QImageReader reader;
    return inspect(path, file, view, reader, header, false);
}

qint64 bytesToRead(const Header &header, QSize scaledTo)
{
    const QSize full = header.size;
    if (full.isEmpty())
        return 0;
    if (scaledTo.isEmpty())
        scaledTo = full;
    const bool scaled = scaledTo != full;
    qint64 bytes = sum(kDecoderBytes, profileCost(header.profileBytes));
    if (header.format == "jpeg") {
        // The coefficients of every block of every component, two bytes
        // each, rows and columns rounded up to whole blocks of the largest
        // sampling.
        if (header.multiScan)
            bytes = sum(bytes, product(product(qint64(std::max(header.components, 1)) * 2,
                                               qint64(full.width()) + 32),
                                       qint64(full.height()) + 32));
        QSize decoded = full;
        if (scaled) {
            // The decoder's scale (a power of two or eighths, by the
            // toolkit's version) leaves at most about twice the size asked
            // for, or an eighth of the whole, and then resamples smoothly.
            decoded = QSize(
                std::min<qint64>(full.width(), 2 * qint64(scaledTo.width()) + full.width() / 8 + 2),
                std::min<qint64>(full.height(),
                                 2 * qint64(scaledTo.height()) + full.height() / 8 + 2));
            bytes = sum(bytes, imageBytes(scaledTo, QImage::Format_RGB32));
            // A grey picture is resampled in colour.
            if (header.components == 1)
                bytes = sum(bytes, imageBytes(decoded, QImage::Format_RGB32));
        }
        return sum(bytes, imageBytes(decoded, QImage::Format_RGB32));
    }
    bytes = sum(bytes, product(((qint64(full.width()) * countedDepth(header) + 31) / 32) * 4,
                               full.height()));
    if (scaled) {
        // Brought to 32 bits beside the decoded picture (see
        // `makeScalable`) unless it has them already, and resampled.
        if (header.decoded != QImage::Format_RGB32 &&
            header.decoded != QImage::Format_ARGB32_Premultiplied)
            bytes = sum(bytes,
                        bytesToConvert(header.decoded == QImage::Format_Invalid
                                           ? 0
                                           : QImage::toPixelFormat(header.decoded).bitsPerPixel(),
                                       true, full));
        bytes = sum(bytes, imageBytes(scaledTo, QImage::Format_ARGB32_Premultiplied));
    }
    return bytes;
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
    // Its whole size as it is shown is its whole size too.
    if (scaledTo != header.size && scaledTo != shownSize(header))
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

Status readOpen(const QString &path, QFile &file, QImage &image, const Options &options)
{
    // The decoder reads the file through a view that hears the stop.
    DecoderView view(file, options.stop);
    const auto stopped = [&path] {
        return Status::failure(
            QStringLiteral("Reading the picture %1 was stopped on request.").arg(path));
    };
    QImageReader reader;
    Header header;
    if (Status inspected = inspect(path, file, view, reader, header, true); !inspected)
        return view.stopped() ? stopped() : inspected;
    if (Status fits = withinBudget(path, header); !fits)
        return fits;

    const int turn = options.upright ? header.orientation : 1;
    // The size it is decoded at, as it is stored.
    const QSize scaledTo =
        options.scaledTo.isEmpty() ? header.size : turned(options.scaledTo, turn);
    const qint64 reading = bytesToRead(header, scaledTo);
    MemoryBudget::Reservation own;
    MemoryBudget::Reservation &reserved = options.held ? *options.held : own;
    if (Status status = MemoryBudget::process().reserve(
            sum(sum(reading, bytesToTurn(scaledTo, turn)), options.alsoNeeds), reserved,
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
    const bool decoded = reader.read(&read);
    // The decoders take a read of their file that failed or found no more
    // bytes for the end of the picture, and give what they had (a JPEG's
    // rows after it grey, a BMP's as the memory held them): whatever they
    // say, only a picture all of whose bytes were read is one.
    if (view.stopped())
        return stopped();
    if (Status status = view.whole(path, header.format != "jpeg"); !status)
        return status;
    if (!decoded)
        return refused(path, undecodable(header, reader));
    // A second line behind the header's checks: a decoder that made more
    // than was counted does not hand it on.
    if (read.sizeInBytes() > reading)
        return refused(path, QStringLiteral("its decoder made more of it than its header says."));
    if (!jpegScaled && scaledTo != read.size())
        read = scaledSmoothly(std::move(read), scaledTo);
    image = turnedAsShown(std::move(read), turn);
    return Status::success();
}

} // namespace

Status read(const QString &path, QImage &image, const Options &options)
{
    QFile file;
    if (Status opened = openRegular(path, file); !opened)
        return opened;
    return readOpen(path, file, image, options);
}

Status read(const QString &path, QFile &file, QImage &image, const Options &options)
{
    return readOpen(path, file, image, options);
}

} // namespace qfm::PictureReading
