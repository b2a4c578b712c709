/*
 * SnapAndSave, processLEADImage and the four save calls all go through record, which appends the
 * call to `calls` and returns the one shared `result`. SnapAndSave also puts `nextPicture` into
 * the pictures first, when both are set. An area capture keeps its callback until
 * finishAreaCapture or cancelAreaCapture hands it a picture.
 */
#include "capture/FakeCaptureService.h"

#include "capture/PagePictures.h"

namespace qfm {

Status FakeCaptureService::SnapAndSave(const QString &p, const QString &f,
                                       const QString &Filetype, int snaptype)
{
    if (pictures && !nextPicture.isNull())
        pictures->LEAD1.setImage(nextPicture);
    return record(QStringList{QStringLiteral("SnapAndSave"), p, f, Filetype,
                              QString::number(snaptype)}
                      .join(QLatin1Char('|')));
}

Status FakeCaptureService::processLEADImage(const QString &folderPath, const QString &fileName)
{
    return record(QStringList{QStringLiteral("processLEADImage"), folderPath, fileName}.join(
        QLatin1Char('|')));
}

bool FakeCaptureService::startAreaCapture(std::function<void(const QImage &)> done)
{
    calls.append(QStringLiteral("startAreaCapture"));
    // When `areaStarts` is false, no callback is kept, so a later finish does nothing.
    if (!areaStarts)
        return false;
    pendingArea = std::move(done);
    return true;
}

void FakeCaptureService::cancelAreaCapture()
{
    calls.append(QStringLiteral("cancelAreaCapture"));
    finishAreaCapture(QImage());
}

void FakeCaptureService::finishAreaCapture(const QImage &picture)
{
    // std::exchange empties `pendingArea` before the call, so each callback runs at most once and
    // may start a new area capture itself; with nothing pending, nothing runs.
    if (auto done = std::exchange(pendingArea, nullptr))
        done(picture);
}

Status FakeCaptureService::record(const QString &call)
{
    calls.append(call);
    return result;
}

} // namespace qfm
