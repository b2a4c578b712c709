/*
 * Gathers facts about a PDF file by running the Poppler tools and qpdf and parsing what they
 * print. It collects pdfinfo's key-value lines, qpdf's check status, qpdf's JSON for outlines and
 * the catalogue's page mode, and one pdftotext run per page. runTool is the one path to every
 * tool, and its success flag feeds the test expectations. The outline tree is rebuilt recursively,
 * and each entry is joined with its object's dictionary for colour and style.
 */
#include "PdfFacts.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <cmath>

namespace qfm::test {

namespace {

QString colorText(const QJsonValue &value)
{
    // Turns an RGB array of 0–1 components into uppercase hex: [1, 0.5, 0] rounds to 255, 128 and
    // 0 and gives "FF8000". Anything but three parts gives an empty string.
    const QJsonArray rgb = value.toArray();
    if (rgb.size() != 3)
        return {};
    QString text;
    for (const QJsonValue &part : rgb)
        text += QStringLiteral("%1").arg(int(std::lround(part.toDouble() * 255)), 2, 16,
                                         QLatin1Char('0'));
    return text.toUpper();
}

QList<PdfOutlineFacts> outlinesOf(const QJsonArray &array, const QJsonObject &objects)
{
    QList<PdfOutlineFacts> entries;
    for (const QJsonValue &value : array) {
        const QJsonObject outline = value.toObject();
        PdfOutlineFacts entry;
        entry.title = outline.value(QStringLiteral("title")).toString();
        entry.page = outline.value(QStringLiteral("destpageposfrom1")).toInt();
        entry.open = outline.value(QStringLiteral("open")).toBool();
        // qpdf names the outline's object by its reference, and the objects map keys it with an
        // "obj:" prefix. A missing key leaves the colour empty and the style 0.
        const QString ref = outline.value(QStringLiteral("object")).toString();
        const QJsonObject dict = objects.value(QStringLiteral("obj:") + ref)
                                     .toObject()
                                     .value(QStringLiteral("value"))
                                     .toObject();
        entry.color = colorText(dict.value(QStringLiteral("/C")));
        entry.style = dict.value(QStringLiteral("/F")).toInt();
        // The recursion follows the kids arrays, so the returned tree mirrors the outline nesting.
        entry.kids = outlinesOf(outline.value(QStringLiteral("kids")).toArray(), objects);
        entries.append(entry);
    }
    return entries;
}

} // namespace

QString runTool(const QString &program, const QStringList &arguments, bool *ok)
{
    QProcess process;
    process.start(program, arguments);
    // Waits up to two minutes. The output is read and returned even when the tool failed or timed
    // out, and `ok` tells which case it was.
    const bool finished = process.waitForFinished(120000);
    const bool success = finished && process.exitStatus() == QProcess::NormalExit &&
                         process.exitCode() == 0;
    if (ok)
        *ok = success;
    return QString::fromUtf8(process.readAllStandardOutput());
}

PdfFacts inspectPdf(const QString &file)
{
    PdfFacts facts;
    bool ok = false;
    const QString info = runTool(QStringLiteral("pdfinfo"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), file}, &ok);
    EXPECT_TRUE(ok) << "pdfinfo failed on " << file.toStdString();
    // The key may hold only letters and spaces, so lines such as "Page size:" match and lines
    // without such a key are skipped.
    static const QRegularExpression line(QStringLiteral("^([A-Za-z ]+):\\s*(.*)$"));
    for (const QString &row : info.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = line.match(row);
        if (match.hasMatch())
            facts.info.insert(match.captured(1), match.captured(2).trimmed());
    }
    // A missing or non-numeric Pages line gives 0 pages, so no page texts are extracted.
    facts.pages = facts.info.value(QStringLiteral("Pages")).toInt();

    // qpdf --check ends with status 2 on errors, 3 on warnings.
    facts.checkOutput = runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), file}, &ok);
    // Any nonzero status, warnings included, leaves checkPassed false.
    facts.checkPassed = ok;

    const QString json = runTool(QStringLiteral("qpdf"),
                                 {QStringLiteral("--json=2"), QStringLiteral("--json-key=outlines"),
                                  QStringLiteral("--json-key=qpdf"), file},
                                 &ok);
    EXPECT_TRUE(ok) << "qpdf --json failed on " << file.toStdString();
    const QJsonObject root = QJsonDocument::fromJson(json.toUtf8()).object();
    // In qpdf's version 2 JSON the "qpdf" array holds a header first and the objects map second.
    const QJsonObject objects = root.value(QStringLiteral("qpdf")).toArray().at(1).toObject();
    facts.outlines = outlinesOf(root.value(QStringLiteral("outlines")).toArray(), objects);
    // The trailer's /Root is a reference string such as "1 0 R", looked up with the same "obj:"
    // prefix as the outline objects.
    const QString catalogue = objects.value(QStringLiteral("trailer"))
                                  .toObject()
                                  .value(QStringLiteral("value"))
                                  .toObject()
                                  .value(QStringLiteral("/Root"))
                                  .toString();
    facts.pageMode = objects.value(QStringLiteral("obj:") + catalogue)
                         .toObject()
                         .value(QStringLiteral("value"))
                         .toObject()
                         .value(QStringLiteral("/PageMode"))
                         .toString();

    // Pages are counted from 1. The status of each run is ignored, so a failed run just adds
    // whatever it printed for that page.
    for (int page = 1; page <= facts.pages; ++page)
        facts.pageTexts.append(runTool(QStringLiteral("pdftotext"),
                                       {QStringLiteral("-layout"), QStringLiteral("-enc"),
                                        QStringLiteral("UTF-8"), QStringLiteral("-f"),
                                        QString::number(page), QStringLiteral("-l"),
                                        QString::number(page), file, QStringLiteral("-")}));
    return facts;
}

bool renderPdfPage(const QString &file, int page, const QString &pngBase)
{
    bool ok = false;
    runTool(QStringLiteral("pdftoppm"),
            {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
             QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
             QString::number(page), QStringLiteral("-singlefile"), file, pngBase},
            &ok);
    // With -singlefile, pdftoppm writes pngBase plus ".png" with no page number in the name; 60
    // dpi keeps the picture small.
    return ok;
}

} // namespace qfm::test
