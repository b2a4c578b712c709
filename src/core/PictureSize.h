#pragma once

#include <QSize>
#include <QString>

namespace qfm {

/// The size in pixels of the picture in `path`, from its header. A run over
/// a shelf asks it for every page, on several threads at once: PNG and JPEG
/// headers are read here directly (a few bytes, no image plug-in, no lock
/// shared between threads); anything else, or a header that does not read
/// cleanly, is left to the toolkit's picture reader, whose answer and error
/// text stand. Only a regular file is read, so that a named pipe cannot
/// hold the caller up. An invalid size on failure, with its reason in
/// `error`.
QSize readPictureSize(const QString &path, QString &error);

/// Sets the toolkit's limit for reading one picture, whose default of
/// 128 MB refuses a capture of a large screen, to the process's memory
/// budget (`MemoryBudget::process()`), which follows the machine's memory
/// down: every picture of a shelf is counted against that budget before it
/// is read (`PictureReading::read`), and the toolkit's limit, one figure
/// for every thread, stays a second line at the same figure. Called once
/// at start-up, before any picture is read.
void allowLargePictures();

} // namespace qfm
