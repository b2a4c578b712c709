#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qfm {

/// One display mode: size in pixels, colour depth in bits and vertical
/// refresh rate in hertz (0 when the system does not say).
struct DisplayMode {
    int width = 0;
    int height = 0;
    int depth = 0;
    int refresh = 0;

    bool operator==(const DisplayMode &) const = default;
};

/// The screen's size in pixels and in millimetres; X derives the screen's
/// dots per inch from the two.
struct ScreenSize {
    int width = 0;
    int height = 0;
    int widthMm = 0;
    int heightMm = 0;

    bool operator==(const ScreenSize &) const = default;
};

/// The size a mode switch gives the screen when it goes from `current` to
/// `width` x `height` pixels. Back at the pixel size of `beforeFirstSwitch`
/// (the screen as it was before the program switched it) the screen gets
/// exactly that size in millimetres again; any other size keeps the current
/// dots per inch, or 96 dpi when the current size says none.
ScreenSize screenSizeAfterSwitch(const ScreenSize &current, const std::optional<ScreenSize> &beforeFirstSwitch,
                                 int width, int height);

/// The display modes of the screen and the switch between them. X11 cannot
/// change the colour depth: every mode reports the root window's depth. The
/// program uses the XRandR backend; tests use `FakeDisplayModes`; without an
/// X server there is a backend that can read nothing.
class IDisplayModes {
public:
    virtual ~IDisplayModes() = default;

    /// Every mode the screen offers, in the order the system lists them.
    virtual std::vector<DisplayMode> modes() = 0;
    /// The mode in force; false when the display cannot be read.
    virtual bool current(DisplayMode &mode) = 0;
    /// Switches the screen to `mode` (width, height and refresh must match
    /// a listed mode); false with `error` set when it failed.
    virtual bool setMode(const DisplayMode &mode, QString &error) = 0;
};

/// The backend for this session: XRandR on X11, else one that reads
/// nothing and switches nothing.
std::unique_ptr<IDisplayModes> createDisplayModes();

/// Calls `restore` once when the process receives SIGTERM, SIGINT or SIGHUP,
/// from the event loop (never inside the signal handler), then `end` with
/// the signal's number; the default `end` ends the program as the signal
/// would have. One guard at a time; the previous handlers come back when it
/// is destroyed.
class SignalRestoreGuard {
public:
    explicit SignalRestoreGuard(std::function<void()> restore,
                                std::function<void(int)> end = {});
    ~SignalRestoreGuard();
    SignalRestoreGuard(const SignalRestoreGuard &) = delete;
    SignalRestoreGuard &operator=(const SignalRestoreGuard &) = delete;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace qfm
