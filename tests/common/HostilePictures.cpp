/*
 * Builds picture files byte by byte for tests. PNG chunks are assembled with their lengths and
 * CRCs, JPEGs written by Qt are patched in their frame header or given extra segments, and a BMP
 * saved by Qt is rewritten top-down. The anonymous helpers write integers in a fixed byte order,
 * and every builder below rests on them. Builders return an empty array when Qt cannot write or a
 * marker is not found, and writePictureFile turns that into a failed test.
 */
#include "HostilePictures.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QtEndian>

#include <zlib.h>

#include <vector>

namespace qfm::test {

namespace {

void appendBigEndian32(QByteArray &bytes, quint32 value)
{
    const quint32 big = qToBigEndian(value);
    bytes.append(reinterpret_cast<const char *>(&big), 4);
}

// Writes the low `size` bytes of `value`, lowest first; with size 2, 0x0112 becomes 0x12 then
// 0x01.
void appendLittleEndian(QByteArray &bytes, quint32 value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.append(char((value >> (8 * i)) & 0xff));
}

// A PNG chunk is its data length, big-endian, then its type and data, then a CRC computed over the
// type and data together but not over the length.
void appendChunk(QByteArray &png, const char *type, const QByteArray &data)
{
    appendBigEndian32(png, quint32(data.size()));
    QByteArray typed = QByteArray(type, 4) + data;
    png += typed;
    appendBigEndian32(png, quint32(::crc32(0, reinterpret_cast<const Bytef *>(typed.constData()),
                                           uInt(typed.size()))));
}

} // namespace

QByteArray largePng(int width, int height, PngKind kind)
{
    // The defaults are 8-bit RGB; colour type 6 adds alpha and 0 is grey, as the PNG standard
    // numbers them.
    int channels = 3, depth = 8, colourType = 2;
    switch (kind) {
    case PngKind::Rgb:
        break;
    case PngKind::Rgba:
        channels = 4;
        colourType = 6;
        break;
    case PngKind::Grey:
        channels = 1;
        colourType = 0;
        break;
    case PngKind::Rgba16:
        channels = 4;
        colourType = 6;
        depth = 16;
        break;
    }
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    appendBigEndian32(header, quint32(width));
    appendBigEndian32(header, quint32(height));
    header.append(char(depth));
    header.append(char(colourType));
    header.append(3, '\0'); // deflate, adaptive filters, no interlace
    appendChunk(png, "IHDR", header);

    // One row, filtered "Sub" so that all but its first pixel are zeros.
    const int pixelBytes = channels * depth / 8;
    // One filter byte plus the row's samples. The width is widened to 64 bits before multiplying,
    // so an Rgba16 width of 300,000 gives 1 + 300,000 × 8 bytes without int overflow.
    std::vector<unsigned char> row(std::size_t(1 + qint64(width) * pixelBytes), 0);
    // With the Sub filter each byte is added to the byte one pixel earlier, so the zeros repeat
    // the first pixel across the whole row.
    row[0] = 1;
    for (int i = 0; i < pixelBytes; ++i)
        row[std::size_t(1 + i)] = (i % 2) ? 0x80 : 0x40;

    z_stream stream{};
    deflateInit(&stream, 9);
    QByteArray compressed;
    std::vector<unsigned char> out(1 << 16);
    // The same row is fed once per picture row. The extra pass at y == height gives no input and
    // Z_FINISH, so the stream is closed.
    for (int y = 0; y <= height; ++y) {
        const bool last = y == height;
        stream.next_in = last ? nullptr : row.data();
        stream.avail_in = last ? 0 : uInt(row.size());
        // Keeps draining while deflate fills the whole 64 KiB output buffer, since a full buffer
        // can mean more output is still pending.
        do {
            stream.next_out = out.data();
            stream.avail_out = uInt(out.size());
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            compressed.append(reinterpret_cast<const char *>(out.data()),
                              qsizetype(out.size() - stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    appendChunk(png, "IDAT", compressed);
    appendChunk(png, "IEND", {});
    return png;
}

QByteArray iconAround(const QByteArray &png)
{
    QByteArray icon;
    appendLittleEndian(icon, 0, 2); // reserved
    appendLittleEndian(icon, 1, 2); // an icon
    appendLittleEndian(icon, 1, 2); // one picture
    icon.append('\0');              // width 256
    icon.append('\0');              // height 256
    icon.append('\0');              // no palette
    icon.append('\0');
    appendLittleEndian(icon, 1, 2);  // planes
    appendLittleEndian(icon, 32, 2); // bits a pixel
    appendLittleEndian(icon, quint32(png.size()), 4);
    // 22 is the 6-byte icon header plus the one 16-byte directory entry, so the PNG follows
    // immediately.
    appendLittleEndian(icon, 22, 4); // where the picture starts
    return icon + png;
}

QByteArray jpegClaiming(int width, int height, JpegKind kind)
{
    // A real 16 × 16 JPEG is written first; only the dimensions in its frame header are changed
    // afterwards.
    QImage small(16, 16, QImage::Format_RGB32);
    small.fill(Qt::darkCyan);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(kind == JpegKind::Progressive);
    if (!writer.write(small))
        return {};
    // The frame header's height and width.
    const qsizetype frame =
        jpeg.indexOf(kind == JpegKind::Progressive ? "\xff\xc2" : "\xff\xc0");
    if (frame < 0)
        return {};
    // From the marker, the frame header holds 2 marker bytes, a 2-byte length and a precision
    // byte. That puts the height at offsets 5–6 and the width at 7–8, both big-endian.
    jpeg[frame + 5] = char(height >> 8);
    jpeg[frame + 6] = char(height & 0xff);
    jpeg[frame + 7] = char(width >> 8);
    jpeg[frame + 8] = char(width & 0xff);
    // The two zero bytes go in before the frame marker and after the dimensions were patched, so
    // the header itself stays intact.
    if (kind == JpegKind::StrayBytes)
        jpeg.insert(frame, QByteArray(2, '\0'));
    return jpeg;
}

QByteArray exifOrientationSegment(int orientation, bool littleEndian)
{
    QByteArray tiff = littleEndian ? "II" : "MM";
    const auto word = [&](quint32 value, int size) {
        if (littleEndian)
            appendLittleEndian(tiff, value, size);
        else
            for (int i = size - 1; i >= 0; --i)
                tiff.append(char((value >> (8 * i)) & 0xff));
    };
    // TIFF header: the byte-order mark, 42, then the offset of the first directory, 8, counted
    // from the "II" or "MM".
    word(42, 2);
    word(8, 4); // the first directory
    word(1, 2); // of one entry:
    // Orientation tag, type short, count one; the value is padded to four bytes with the following
    // 0 short.
    word(0x0112, 2);
    word(3, 2); // a short,
    word(1, 4); // one,
    word(orientation, 2);
    word(0, 2);
    word(0, 4); // and no next directory
    const QByteArray data = QByteArray("Exif\0\0", 6) + tiff;
    // A JPEG segment length counts its own two bytes but not the marker.
    const int length = int(data.size()) + 2;
    return QByteArray("\xff\xe1", 2) + char(length >> 8) + char(length & 0xff) + data;
}

QByteArray pngWithTexts(int chunks)
{
    QImage small(64, 64, QImage::Format_RGB32);
    small.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!small.save(&buffer, "png"))
        return {};
    // Below the PNG library's limit of 8,000,000 bytes for an inflated
    // chunk.
    const QByteArray text(7900000, 'a');
    // One block of text is compressed once and reused in every chunk; compressBound gives room for
    // the worst case, and compress2 sets `size` to the real length.
    uLongf size = compressBound(uLong(text.size()));
    QByteArray compressed(qsizetype(size), '\0');
    if (compress2(reinterpret_cast<Bytef *>(compressed.data()), &size,
                  reinterpret_cast<const Bytef *>(text.constData()), uLong(text.size()), 9) != Z_OK)
        return {};
    compressed.truncate(qsizetype(size));
    QByteArray texts;
    for (int i = 0; i < chunks; ++i) {
        const QByteArray key = "Comment" + QByteArray::number(i);
        // zTXt layout: the keyword, a null terminator and compression method 0, then the
        // compressed data.
        if (i % 2 == 0)
            appendChunk(texts, "zTXt", key + QByteArray(2, '\0') + compressed);
        else // compressed, no language, no translated key
            appendChunk(texts, "iTXt",
                        key + QByteArray("\0\1\0", 3) + QByteArray(2, '\0') + compressed);
    }
    // After the header chunk (8 + 25 bytes).
    return png.insert(33, texts);
}

QByteArray withSegments(const QByteArray &jpeg, unsigned char marker, const QByteArray &prefix,
                        int segmentBytes, int count, char fill)
{
    QByteArray segments;
    // Each segment's length field covers itself, the prefix and the fill; a 4-byte prefix with
    // 1000 bytes of fill gives 1006.
    const int length = 2 + int(prefix.size()) + segmentBytes;
    for (int i = 0; i < count; ++i) {
        segments.append(char(0xff));
        segments.append(char(marker));
        segments.append(char(length >> 8));
        segments.append(char(length & 0xff));
        segments += prefix;
        segments.append(segmentBytes, fill);
    }
    // Offset 2 is just after the start-of-image marker; the input is copied, so the caller's array
    // is left unchanged.
    return QByteArray(jpeg).insert(2, segments);
}

QByteArray withOrientation(const QByteArray &jpeg, int orientation)
{
    return QByteArray(jpeg).insert(2, exifOrientationSegment(orientation));
}

QByteArray topDownBmp(const QImage &image)
{
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "bmp"))
        return {};
    // The rows in the other order, and the height negative.
    const qint32 height = qint32(qFromLittleEndian<quint32>(bmp.constData() + 22));
    // The BMP header stores the pixel-data offset at byte 10 and the height at byte 22, both
    // little-endian. The loop below treats the stored height as positive and the rows as
    // bottom-up.
    const qsizetype start = qFromLittleEndian<quint32>(bmp.constData() + 10);
    // The row length, padding included, is the pixel data divided evenly by the height; a 3-pixel
    // 24-bit row has 9 bytes padded to 12.
    const qsizetype row = (bmp.size() - start) / height;
    QByteArray rows;
    for (qint32 y = height - 1; y >= 0; --y)
        rows += bmp.mid(start + y * row, row);
    // The rows are replaced in place at the same total length, so the file size and offsets stay
    // as they were.
    bmp.replace(start, rows.size(), rows);
    const quint32 negative = qToLittleEndian(quint32(-height));
    bmp.replace(22, 4, reinterpret_cast<const char *>(&negative), 4);
    return bmp;
}

void writePictureFile(const QString &path, const QByteArray &bytes)
{
    // A failed ASSERT in a void function returns from this function, so the file is then not
    // written.
    ASSERT_FALSE(bytes.isEmpty()) << path.toStdString();
    writeFile(path, bytes);
}

} // namespace qfm::test
