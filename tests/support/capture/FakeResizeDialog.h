#pragma once

#include "capture/IResizeDialog.h"

#include <QSize>

namespace qfm {

/// A resize dialog for tests: answers `answer` and records what it was asked.
class FakeResizeDialog : public IResizeDialog {
public:
    Result ask(int kind, const QSize &picture, const QSize &region) override
    {
        ++asked;
        lastKind = kind;
        lastPicture = picture;
        lastRegion = region;
        return answer;
    }

    Result answer;
    int asked = 0;
    int lastKind = -1;
    QSize lastPicture;
    QSize lastRegion;
};

} // namespace qfm
