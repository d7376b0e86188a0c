// Each request is answered by the user in a modal question naming the site;
// Deny is the default answer (Enter, Escape, closing the question). The
// engine would answer by itself what nobody answers (granting pointer lock):
// every kind is asked, pointer lock too.
#include "browser/permissions_gtk.h"

#include <string>

#include "browser/permission_question.h"

namespace {

// A screen shared is asked as a media request for neither microphone nor
// camera: the display's flag is read first.
permissionKind mediaKindOf(WebKitUserMediaPermissionRequest* media) {
    if (webkit_user_media_permission_is_for_display_device(media)) return permissionKind::screen;
    const bool audio = webkit_user_media_permission_is_for_audio_device(media);
    const bool video = webkit_user_media_permission_is_for_video_device(media);
    if (audio && video) return permissionKind::microphoneAndCamera;
    return video ? permissionKind::camera : permissionKind::microphone;
}

permissionKind kindOf(WebKitPermissionRequest* request) {
    if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request))
        return mediaKindOf(WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request));
    if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) return permissionKind::location;
    if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return permissionKind::notifications;
    if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) return permissionKind::clipboard;
    if (WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request)) return permissionKind::pointerLock;
    if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) return permissionKind::deviceList;
    if (WEBKIT_IS_MEDIA_KEY_SYSTEM_PERMISSION_REQUEST(request)) return permissionKind::protectedMedia;
    if (WEBKIT_IS_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST(request)) return permissionKind::siteData;
    if (WEBKIT_IS_INSTALL_MISSING_MEDIA_PLUGINS_PERMISSION_REQUEST(request)) return permissionKind::mediaPlugins;
    return permissionKind::other;
}

// The host of the page in the view: the site the user sees.
std::string siteOf(WebKitWebView* view) {
    const char* uri = webkit_web_view_get_uri(view);
    std::string host;
    if (GUri* parsed = uri ? g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr) : nullptr) {
        if (const char* h = g_uri_get_host(parsed)) host = h;
        g_uri_unref(parsed);
    }
    return host;
}

bool ask(GtkWidget* view, const std::string& question) {
    GtkWidget* top = gtk_widget_get_toplevel(view);
    GtkWidget* dialog = gtk_message_dialog_new(GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr, GTK_DIALOG_MODAL,
                                               GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", question.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), "Permission request");
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Deny", GTK_RESPONSE_REJECT, "_Allow", GTK_RESPONSE_ACCEPT, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_REJECT);
    const bool allowed = gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT;
    gtk_widget_destroy(dialog);
    return allowed;
}

gboolean onPermissionRequest(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
    const permissionKind kind = kindOf(request);
    // Site data is asked for by a site embedded in the page: that site is named.
    const std::string site =
        kind == permissionKind::siteData
            ? webkit_website_data_access_permission_request_get_requesting_domain(
                  WEBKIT_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST(request))
            : siteOf(view);
    // The question runs its own loop: the request is held meanwhile.
    g_object_ref(request);
    const bool allowed = ask(GTK_WIDGET(view), permissionQuestion(site, kind));
    logPermissionAnswer(site, kind, allowed);
    if (allowed) webkit_permission_request_allow(request);
    else webkit_permission_request_deny(request);
    g_object_unref(request);
    return TRUE;
}

}  // namespace

void askForPermissions(WebKitWebView* view) {
    g_signal_connect(view, "permission-request", G_CALLBACK(onPermissionRequest), nullptr);
}
