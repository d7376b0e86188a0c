// A page's full screen (a video's, a slide show's): the engine fills the
// screen with the window, and the page is all it shows: the window's own rows
// (the menu bar, the search row, the tab strip, the find bar, the download
// bar) hide until the page leaves it. The host says when (browser/page_area.h
// decides): by the page's own exit or the user's Escape, after which the
// engine takes the window out of full screen itself, or by the end of the
// page's web process, after which the engine says nothing and the window is
// taken out of full screen here.
#include "app/app_gtk.h"
#include "browser/downloads_gtk.h"
#include "browser/findbar_gtk.h"
#include "browser/webhost_gtk.h"

namespace {

// The bars that were open come back after full screen; the others stay closed.
bool findBarWasOpen = false;
bool downloadBarWasShown = false;

void hideBar(GtkWidget* row, bool& wasShown) {
    wasShown = gtk_widget_get_visible(row);
    gtk_widget_hide(row);
}

void showWindowRows(bool show) {
    for (GtkWidget* row : {menuBar, searchRow, tabStrip}) gtk_widget_set_visible(row, show);
    if (!show) {
        if (findBar) hideBar(findBar->row, findBarWasOpen);
        if (downloadBar) hideBar(downloadBar->row, downloadBarWasShown);
        return;
    }
    if (findBar && findBarWasOpen) gtk_widget_show(findBar->row);
    if (downloadBar && downloadBarWasShown) gtk_widget_show(downloadBar->row);
    findBarWasOpen = downloadBarWasShown = false;
}

void onPageFullScreen(bool full) {
    if (windowClosed) return;
    showWindowRows(!full);
    if (!full) gtk_window_unfullscreen(GTK_WINDOW(mainWindow));
}

}  // namespace

void followFullScreen(gtkWebHost& host) { host.onFullScreen = onPageFullScreen; }
