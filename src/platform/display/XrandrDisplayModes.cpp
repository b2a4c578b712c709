#include "platform/display/DisplayModes.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cmath>
#include <memory>

namespace qfm {

namespace {

int refreshOf(const XRRModeInfo &mode)
{
    if (mode.dotClock == 0 || mode.hTotal == 0 || mode.vTotal == 0)
        return 0;
    double lines = mode.vTotal;
    if (mode.modeFlags & RR_DoubleScan)
        lines *= 2;
    if (mode.modeFlags & RR_Interlace)
        lines /= 2;
    return int(std::lround(double(mode.dotClock) / (double(mode.hTotal) * lines)));
}

struct ResourcesDeleter {
    void operator()(XRRScreenResources *r) const { XRRFreeScreenResources(r); }
};
struct OutputDeleter {
    void operator()(XRROutputInfo *o) const { XRRFreeOutputInfo(o); }
};
struct CrtcDeleter {
    void operator()(XRRCrtcInfo *c) const { XRRFreeCrtcInfo(c); }
};
using Resources = std::unique_ptr<XRRScreenResources, ResourcesDeleter>;
using Output = std::unique_ptr<XRROutputInfo, OutputDeleter>;
using Crtc = std::unique_ptr<XRRCrtcInfo, CrtcDeleter>;

// The screen's modes through XRandR 1.2 on the first connected output that
// drives a CRTC. The backend keeps its own connection to the X server, so
// it also works while the toolkit is shutting down.
class XrandrDisplayModes : public IDisplayModes {
public:
    explicit XrandrDisplayModes(Display *display) : m_display(display)
    {
        // Keeps the connection's idea of the screen size current (see
        // screenSize()).
        XRRSelectInput(m_display, root(), RRScreenChangeNotifyMask);
    }
    ~XrandrDisplayModes() override { XCloseDisplay(m_display); }

    std::vector<DisplayMode> modes() override
    {
        std::vector<DisplayMode> list;
        Resources res(XRRGetScreenResourcesCurrent(m_display, root()));
        if (!res)
            return list;
        Output output = firstOutput(res.get());
        if (!output)
            return list;
        for (int i = 0; i < output->nmode; ++i) {
            if (const XRRModeInfo *info = modeInfo(res.get(), output->modes[i]))
                list.push_back({int(info->width), int(info->height), depth(), refreshOf(*info)});
        }
        return list;
    }

    bool current(DisplayMode &mode) override
    {
        Resources res(XRRGetScreenResourcesCurrent(m_display, root()));
        if (!res)
            return false;
        Output output = firstOutput(res.get());
        if (!output)
            return false;
        Crtc crtc(XRRGetCrtcInfo(m_display, res.get(), output->crtc));
        if (!crtc)
            return false;
        const XRRModeInfo *info = modeInfo(res.get(), crtc->mode);
        mode = {int(crtc->width), int(crtc->height), depth(), info ? refreshOf(*info) : 0};
        return true;
    }

    bool setMode(const DisplayMode &wanted, QString &error) override
    {
        Resources res(XRRGetScreenResources(m_display, root()));
        Output output = res ? firstOutput(res.get()) : Output();
        Crtc crtc = output ? Crtc(XRRGetCrtcInfo(m_display, res.get(), output->crtc)) : Crtc();
        if (!crtc) {
            error = QStringLiteral("The display cannot be read.");
            return false;
        }
        RRMode chosen = 0;
        for (int i = 0; i < output->nmode && !chosen; ++i) {
            const XRRModeInfo *info = modeInfo(res.get(), output->modes[i]);
            if (info && int(info->width) == wanted.width && int(info->height) == wanted.height &&
                refreshOf(*info) == wanted.refresh)
                chosen = info->id;
        }
        if (!chosen) {
            error = QStringLiteral("The display offers no such mode.");
            return false;
        }
        const ScreenSize before = screenSize();
        if (!m_beforeFirstSwitch)
            m_beforeFirstSwitch = before;
        // The size in millimetres sets the screen's dots per inch for every
        // program: the way back gives the earlier size exactly.
        const ScreenSize after = screenSizeAfterSwitch(before, m_beforeFirstSwitch, wanted.width, wanted.height);
        // A larger screen first, so that the new mode fits; a smaller one
        // after the CRTC has shrunk.
        const bool grow = wanted.width > before.width || wanted.height > before.height;
        const auto setScreenSize = [&] {
            XRRSetScreenSize(m_display, root(), after.width, after.height, after.widthMm, after.heightMm);
        };
        XGrabServer(m_display);
        if (grow)
            setScreenSize();
        const Status status =
            XRRSetCrtcConfig(m_display, res.get(), output->crtc, CurrentTime, crtc->x, crtc->y,
                             chosen, crtc->rotation, crtc->outputs, crtc->noutput);
        if (status == RRSetConfigSuccess && !grow)
            setScreenSize();
        XUngrabServer(m_display);
        XSync(m_display, False);
        if (status != RRSetConfigSuccess) {
            error = QStringLiteral("The X server refused the mode (%1).").arg(int(status));
            return false;
        }
        // Back where the program found the screen: a later switch starts
        // from the screen as it is then.
        if (after == *m_beforeFirstSwitch)
            m_beforeFirstSwitch.reset();
        return true;
    }

private:
    // The screen's size as the X server has it now. Xlib keeps the size it
    // was given when the connection opened; the change notices carry every
    // later change, whoever made it.
    ScreenSize screenSize()
    {
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            XRRUpdateConfiguration(&event);
        }
        Window rootReturn = 0;
        int x = 0, y = 0;
        unsigned width = 0, height = 0, border = 0, rootDepth = 0;
        XGetGeometry(m_display, root(), &rootReturn, &x, &y, &width, &height, &border, &rootDepth);
        const int screen = DefaultScreen(m_display);
        return {int(width), int(height), DisplayWidthMM(m_display, screen), DisplayHeightMM(m_display, screen)};
    }

    Window root() const { return DefaultRootWindow(m_display); }
    int depth() const { return DefaultDepth(m_display, DefaultScreen(m_display)); }

    Output firstOutput(XRRScreenResources *res) const
    {
        for (int i = 0; i < res->noutput; ++i) {
            Output output(XRRGetOutputInfo(m_display, res, res->outputs[i]));
            if (output && output->connection == RR_Connected && output->crtc)
                return output;
        }
        return {};
    }

    static const XRRModeInfo *modeInfo(const XRRScreenResources *res, RRMode id)
    {
        for (int i = 0; i < res->nmode; ++i) {
            if (res->modes[i].id == id)
                return &res->modes[i];
        }
        return nullptr;
    }

    Display *m_display;
    std::optional<ScreenSize> m_beforeFirstSwitch;
};

// No X server or no XRandR: nothing can be read or switched.
class NoDisplayModes : public IDisplayModes {
public:
    std::vector<DisplayMode> modes() override { return {}; }
    bool current(DisplayMode &) override { return false; }
    bool setMode(const DisplayMode &, QString &error) override
    {
        error = QStringLiteral("The display modes cannot be changed in this session.");
        return false;
    }
};

} // namespace

std::unique_ptr<IDisplayModes> createDisplayModes()
{
    if (Display *display = XOpenDisplay(nullptr)) {
        int event = 0, error = 0, major = 0, minor = 0;
        if (XRRQueryExtension(display, &event, &error) &&
            XRRQueryVersion(display, &major, &minor) && (major > 1 || minor >= 2))
            return std::make_unique<XrandrDisplayModes>(display);
        XCloseDisplay(display);
    }
    return std::make_unique<NoDisplayModes>();
}

} // namespace qfm
