#pragma once

#include <QThreadPool>

namespace qfm {

/// The program's threads for long work: the books of a regeneration or a
/// web export, the pictures of picture work. Never Qt's global pool: Qt's
/// own painting (the raster engine's image work) waits for a thread of
/// that pool, so work that holds its threads would freeze the windows and
/// their Cancel. One thread per core unless a caller asks for more.
inline QThreadPool &workThreads()
{
    static QThreadPool pool;
    return pool;
}

} // namespace qfm
