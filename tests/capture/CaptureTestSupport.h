// Shared pieces of the capture tests: a book with one page in a temporary
// shelf, the program state with a recording reporter, and picture checks.
#pragma once

#include "TestSupport.h"
#include "book/clsLab.h"
#include "capture/FakePageEditorHost.h"
#include "capture/PagePictures.h"
#include "core/AppState.h"

#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <ostream>

/// Texts in failure messages of the capture tests.
inline std::ostream &operator<<(std::ostream &os, const QString &text)
{
    return os << text.toStdString();
}

namespace qfm::test {

/// A temporary shelf with one book whose page `page` is current.
class CaptureFixture {
public:
    explicit CaptureFixture(int page = 1) : lab(app)
    {
        app.reporter = &reporter;
        lab.TopDir = dir.path() + QStringLiteral("/shelf/");
        lab.LabType = QStringLiteral("Software");
        lab.LabCategory = QStringLiteral("Editors");
        lab.CurrentFormat = QStringLiteral("Book");
        lab.LabName = QStringLiteral("Intro");
        QDir().mkpath(lab.labPath());
        for (int i = 1; i <= page; ++i)
            lab.GoToSlide(std::int16_t(i));
        editor.book = &lab;
    }

    QString book(const QString &name = {}) const { return lab.labPath() + name; }

    QTemporaryDir dir;
    RecordingReporter reporter;
    AppState app;
    clsLab lab;
    FakePageEditorHost editor;
};

/// What a picture file holds: its format by content, size and whether it
/// has an 8-bit palette. Null format when it cannot be read.
struct FileFacts {
    QByteArray format;
    QSize size;
    bool palette = false;
};

inline FileFacts factsOf(const QString &path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    FileFacts facts;
    facts.format = reader.format();
    const QImage image = reader.read();
    facts.size = image.size();
    facts.palette = image.format() == QImage::Format_Indexed8;
    return facts;
}

/// A picture of `size` in one colour with a second colour in its top-left
/// quarter, so that scaled and cropped copies can be told apart.
inline QImage twoColours(QSize size, QColor main = QColor(200, 40, 40),
                         QColor corner = QColor(40, 40, 200))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(main);
    for (int y = 0; y < size.height() / 2; ++y)
        for (int x = 0; x < size.width() / 2; ++x)
            image.setPixelColor(x, y, corner);
    return image;
}

/// True when two colours differ by at most `tolerance` in each channel.
inline bool near(QColor a, QColor b, int tolerance = 12)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace qfm::test
