#pragma once

#include <QSize>
#include <QString>

namespace qfm {

/// The size in pixels of the picture in `path`, from its header. A run over
/// a shelf asks it for every page, on several threads at once: PNG, JPEG
/// and BMP headers are read directly, by the program's one reading of
/// picture headers (`PictureReading::sniff`: a few bytes, no image plug-in,
/// no lock shared between threads); anything else, or a header that does
/// not read cleanly, is left to the toolkit's picture reader, whose answer
/// and error text stand. Only a regular file is read, so that a named pipe
/// cannot hold the caller up. An invalid size on failure, with its reason in
/// `error`.
QSize readPictureSize(const QString &path, QString &error);

/// The most memory, in megabytes, that reading one picture may take. Every
/// picture is read at four bytes a pixel: a capture of an 8K screen takes
/// 133 MB, a picture of 8000 by 8000 pixels 256 MB; this lets pictures of
/// up to 16384 pixels square through.
constexpr int kPictureReadLimitMB = 1024;

/// Sets the toolkit's limit for reading one picture, whose default of
/// 128 MB refuses a capture of a large screen, to `kPictureReadLimitMB`, or
/// to the process's memory budget (`MemoryBudget::process()`, which follows
/// the machine's memory) where that is less. Every picture of a shelf is
/// counted against that budget before it is read (`PictureReading::read`);
/// the toolkit's limit, one figure for every thread, is a second line.
/// Called once at start-up, before any picture is read.
void allowLargePictures();

} // namespace qfm
