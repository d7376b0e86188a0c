// The pop-up view takes the page view's place in its box; the page view stays
// alive, hidden, so that the pop-up's messages to its opener reach it.
#include "browser/popup_gtk.h"

#include <string>
#include <utility>

#include "browser/webhost_gtk.h"

namespace {

void onPopupClose(WebKitWebView*, gpointer data) { closePopup(*static_cast<gtkWebHost*>(data)); }

// A window opened with the look of a pop-up (given a size: a sign-in, a
// payment) rather than of a new tab.
bool looksLikePopup(WebKitWebView* popup) {
    WebKitWindowProperties* properties = webkit_web_view_get_window_properties(popup);
    if (!properties) return false;
    GdkRectangle size{};
    webkit_window_properties_get_geometry(properties, &size);
    return size.width > 0 || size.height > 0;
}

// Shown once the engine has set it up, in the page's place. A window opened
// as a new tab would be opens in the page area instead, by the same rule as a
// link to a new window; a posted form stays in its window, which has its body.
void onReadyToShow(WebKitWebView* popup, gpointer data) {
    auto& host = *static_cast<gtkWebHost*>(data);
    if (!host.popupPosted && !looksLikePopup(popup)) {
        const std::string address = host.popupAddress;
        closePopup(host);
        if (!address.empty()) host.navigate(address);
        return;
    }
    GtkWidget* page = GTK_WIDGET(host.view);
    GtkWidget* box = gtk_widget_get_parent(page);
    if (!GTK_IS_BOX(box)) {
        closePopup(host);
        return;
    }
    int position = 0;
    gtk_container_child_get(GTK_CONTAINER(box), page, "position", &position, nullptr);
    gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(popup), TRUE, TRUE, 0);
    gtk_box_reorder_child(GTK_BOX(box), GTK_WIDGET(popup), position);
    gtk_widget_hide(page);
    gtk_widget_show(GTK_WIDGET(popup));
    gtk_widget_grab_focus(GTK_WIDGET(popup));
}

// A pop-up replaced by one it opened: gone from the page area now, destroyed
// once the engine has finished making the new one, which it was asked for by
// the old one's view.
gboolean destroyLater(gpointer data) {
    auto* old = static_cast<WebKitWebView*>(data);
    if (gtk_widget_get_parent(GTK_WIDGET(old))) gtk_widget_destroy(GTK_WIDGET(old));
    g_object_unref(old);
    return G_SOURCE_REMOVE;
}

void retire(gtkWebHost& host, WebKitWebView* old) {
    g_signal_handlers_disconnect_by_data(old, &host);
    gtk_widget_hide(GTK_WIDGET(old));
    g_idle_add(destroyLater, old);
}

}  // namespace

WebKitWebView* openPopup(gtkWebHost& host, WebKitWebView* opener, const std::string& address, bool posted) {
    // A content manager of its own: no page script, no channel to the program.
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // The page's settings (how it is drawn among them), related to its opener.
    auto* popup = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", opener, "settings",
                                               webkit_web_view_get_settings(host.view), "user-content-manager",
                                               content, nullptr));
    g_object_unref(content);
    if (WebKitWebView* old = std::exchange(host.popup, nullptr)) retire(host, old);
    host.popupAddress = address;
    host.popupPosted = posted;
    // Held until closed, whether or not it was ever shown.
    g_object_ref_sink(popup);
    host.popup = popup;
    g_signal_connect(popup, "ready-to-show", G_CALLBACK(onReadyToShow), &host);
    g_signal_connect(popup, "close", G_CALLBACK(onPopupClose), &host);
    setUpPageView(host, popup);
    return popup;
}

void closePopup(gtkWebHost& host) {
    WebKitWebView* popup = host.popup;
    if (!popup) return;
    host.popup = nullptr;
    g_signal_handlers_disconnect_by_data(popup, &host);
    GtkWidget* widget = GTK_WIDGET(popup);
    // The page takes the focus back only from the pop-up: a search that
    // closes it keeps the focus in the search box.
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    GtkWidget* focus = GTK_IS_WINDOW(top) ? gtk_window_get_focus(GTK_WINDOW(top)) : nullptr;
    const bool focused = focus && (focus == widget || gtk_widget_is_ancestor(focus, widget));
    if (gtk_widget_get_parent(widget)) gtk_widget_destroy(widget);
    g_object_unref(popup);
    gtk_widget_show(GTK_WIDGET(host.view));
    if (focused) gtk_widget_grab_focus(GTK_WIDGET(host.view));
}
