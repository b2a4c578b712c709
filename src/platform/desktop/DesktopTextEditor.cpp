#include "platform/desktop/DesktopTextEditor.h"

#include "platform/base/DescriptorLimit.h"

#include <QFile>

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <memory>

namespace qfm {

namespace {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T> using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GErrorFree {
    void operator()(GError *error) const { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

/// In the editor's process between fork and exec: the editor gets the
/// descriptor limit the program was started with.
void restoreLimitInChild(gpointer)
{
    restoreStartingDescriptorLimit();
}

} // namespace

Status DesktopTextEditor::open(const QString &file)
{
    const GObjectPtr<GAppInfo> editor(g_app_info_get_default_for_type("text/plain", FALSE));
    if (!editor)
        return Status::failure(QStringLiteral("the desktop names no program for plain text."));
    const char *id = g_app_info_get_id(editor.get());
    const QString name = QString::fromUtf8(id ? id : g_app_info_get_name(editor.get()));
    const auto failed = [&name](const QString &why) {
        return Status::failure(
            QStringLiteral("the desktop's program for plain text (%1) cannot be started: %2")
                .arg(name, why));
    };
    // GIO would run a terminal editor in whichever terminal program it
    // finds first; only an editor with a window of its own is started.
    if (G_IS_DESKTOP_APP_INFO(editor.get()) &&
        g_desktop_app_info_get_boolean(G_DESKTOP_APP_INFO(editor.get()), "Terminal"))
        return failed(QStringLiteral("it runs in a terminal."));

    // GIO puts the file where the entry's field codes ask for it, quoted for
    // the entry's command line, so a file's name never becomes a command.
    const GObjectPtr<GFile> target(g_file_new_for_path(QFile::encodeName(file).constData()));
    GError *rawError = nullptr;
    gboolean started = FALSE;
    if (G_IS_DESKTOP_APP_INFO(editor.get())) {
        // The launch of a desktop entry that runs our code in the child; an
        // editor the session bus starts is no child of ours.
        const std::unique_ptr<char, decltype(&g_free)> uri(g_file_get_uri(target.get()), g_free);
        GList uris{uri.get(), nullptr, nullptr};
        started = g_desktop_app_info_launch_uris_as_manager(
            G_DESKTOP_APP_INFO(editor.get()), &uris, nullptr, G_SPAWN_SEARCH_PATH,
            restoreLimitInChild, nullptr, nullptr, nullptr, &rawError);
    } else {
        GList files{target.get(), nullptr, nullptr};
        started = g_app_info_launch(editor.get(), &files, nullptr, &rawError);
    }
    const GErrorPtr error(rawError);
    if (!started)
        return failed(error ? QString::fromUtf8(error->message)
                            : QStringLiteral("it did not start."));
    return Status::success();
}

} // namespace qfm
