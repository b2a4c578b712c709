#pragma once

#include "capture/ICaptureService.h"

#include <QStringList>

namespace qfm {

struct PagePictures;

/// A capture service for tests: writes nothing, records each call (name and
/// arguments joined by "|") and answers with `result`. With `pictures` set,
/// a capture puts `nextPicture` into their `LEAD1`.
class FakeCaptureService : public ICaptureService {
public:
    void aboutToHideWindows() override {}
    Status SnapAndSave(const QString &p, const QString &f, const QString &Filetype,
                       int snaptype) override;
    Status processLEADImage(const QString &folderPath, const QString &fileName) override;
    Status savePNGHighRes() override { return record(QStringLiteral("savePNGHighRes")); }
    Status saveJPGHighRes() override { return record(QStringLiteral("saveJPGHighRes")); }
    Status savePNGOnly() override { return record(QStringLiteral("savePNGOnly")); }
    Status saveJPGOnly() override { return record(QStringLiteral("saveJPGOnly")); }
    bool isCapturing() const override { return capturing; }
    /// Keeps `done` in `pendingArea`; answers `areaStarts`.
    bool startAreaCapture(std::function<void(const QImage &)> done) override;

    /// Records "cancelAreaCapture" and ends a pending area capture with a
    /// null picture.
    void cancelAreaCapture() override;

    /// Ends a pending area capture with `picture`.
    void finishAreaCapture(const QImage &picture);

    PagePictures *pictures = nullptr;
    QImage nextPicture;
    Status result;
    bool capturing = false;
    bool areaStarts = true;
    std::function<void(const QImage &)> pendingArea;
    QStringList calls;

private:
    Status record(const QString &call);
};

} // namespace qfm
