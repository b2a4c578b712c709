#pragma once

#include <QEventLoop>

#include <functional>

namespace qfm {

/// How the book's picture work goes on between its pictures. The book model
/// never serves the event loop itself: its caller decides whether the
/// program answers meanwhile (a long operation's yield, with its progress
/// window) and whether the work stops. Left empty, the work runs to its end
/// without serving any event.
struct PictureSteps {
    /// Called after each picture (or group of pictures made side by side)
    /// with the number done and the number in all; false stops the work
    /// there, with what is done kept.
    std::function<bool(int done, int total)> next;
    /// Runs `loop` until the pictures being made on the other cores are
    /// done (the loop quits then).
    std::function<void(QEventLoop &loop)> wait;
    /// Asked from any of the threads that make pictures, while a picture
    /// waits for memory and while it is read: true stops the work as
    /// `next` answering false does, without waiting for the pictures under
    /// way to end. Read the run's Cancel here, never its window.
    std::function<bool()> stopped;

    bool goOn(int done, int total) const { return !next || next(done, total); }
    bool stopRequested() const { return stopped && stopped(); }
};

} // namespace qfm
