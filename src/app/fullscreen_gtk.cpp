// A page's full screen (a video's, a slide show's): the engine fills the
// screen with the window; the window's own rows (the menu bar, the search
// row, the tab strip, the find bar) hide until the page leaves it, by its
// own exit or the user's Escape, which the engine handles.
#include "app/app_gtk.h"
#include "browser/findbar_gtk.h"

namespace {

// The find bar stays closed after full screen if it was.
bool findBarWasOpen = false;

void showWindowRows(bool show) {
    for (GtkWidget* row : {menuBar, searchRow, tabStrip}) gtk_widget_set_visible(row, show);
    if (!findBar) return;
    if (!show) {
        findBarWasOpen = findBar->isOpen();
        gtk_widget_hide(findBar->row);
    } else if (findBarWasOpen) {
        gtk_widget_show(findBar->row);
    }
}

// FALSE: the engine goes on and puts the window into full screen, or out.
gboolean onEnterFullScreen(WebKitWebView*, gpointer) {
    showWindowRows(false);
    return FALSE;
}

gboolean onLeaveFullScreen(WebKitWebView*, gpointer) {
    showWindowRows(true);
    return FALSE;
}

}  // namespace

void followFullScreen(GtkWidget* view) {
    g_signal_connect(view, "enter-fullscreen", G_CALLBACK(onEnterFullScreen), nullptr);
    g_signal_connect(view, "leave-fullscreen", G_CALLBACK(onLeaveFullScreen), nullptr);
}
