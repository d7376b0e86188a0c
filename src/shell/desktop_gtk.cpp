// Launching the desktop's default applications with GIO, on this display.
#include <gio/gio.h>
#include <gtk/gtk.h>

#include "shell/desktop_gtk.h"

namespace {

// The desktop's launch: the application starts on this display and, with the
// time of the user's click or key, comes up in front of the window.
Error launch(GAppInfo* app, GList* files, GList* uris) {
    GError* error = nullptr;
    GdkAppLaunchContext* context = gdk_display_get_app_launch_context(gdk_display_get_default());
    gdk_app_launch_context_set_timestamp(context, gtk_get_current_event_time());
    // Each caller fills one list and passes null for the other: a file travels as a GFile, an
    // address as a URI string.
    const bool launched = files ? g_app_info_launch(app, files, G_APP_LAUNCH_CONTEXT(context), &error)
                                : g_app_info_launch_uris(app, uris, G_APP_LAUNCH_CONTEXT(context), &error);
    g_object_unref(context);
    if (launched) return Error::none();
    Error failure = Error::of(error ? error->message : "unknown error");
    g_clear_error(&error);
    return failure;
}

}  // namespace

// The name is set before the lookup, so a failure can be logged too: it stays "the text editor"
// when no application is found and otherwise gains the application's name in brackets.
Error openInTextEditor(const std::string& path, std::string& name) {
    name = "the text editor";
    // FALSE also accepts an editor that takes only local paths, not URIs.
    GAppInfo* editor = g_app_info_get_default_for_type("text/plain", FALSE);
    if (!editor) return Error::of("no application is set for text/plain");
    name += std::string(" (") + g_app_info_get_name(editor) + ")";
    GFile* file = g_file_new_for_path(path.c_str());
    GList* files = g_list_append(nullptr, file);
    const Error failure = launch(editor, files, nullptr);
    // Frees the list's node only; the file reference is released on its own.
    g_list_free(files);
    g_object_unref(file);
    g_object_unref(editor);
    return failure;
}

Error openWithDefaultHandler(const std::string& address, std::string& name) {
    name = "the default browser";
    char* scheme = g_uri_parse_scheme(address.c_str());
    GAppInfo* browser = scheme ? g_app_info_get_default_for_uri_scheme(scheme) : nullptr;
    // Copied before the free because the failure text still needs it; an address without a scheme
    // leaves it empty and skips the lookup.
    const std::string schemeName = scheme ? scheme : "";
    g_free(scheme);
    if (!browser) return Error::of("no application is set for " + schemeName + " addresses");
    name += std::string(" (") + g_app_info_get_name(browser) + ")";
    // The list borrows the address's characters, so only its node is freed below.
    GList* uris = g_list_append(nullptr, const_cast<char*>(address.c_str()));
    const Error failure = launch(browser, nullptr, uris);
    g_list_free(uris);
    g_object_unref(browser);
    return failure;
}
