// Putting the web view into the main window's page area during start-up, and
// taking the loading note out of the title when a load ends.
#include <chrono>

#include "app/app_gtk.h"
#include "app/layout.h"
#include "browser/page_script.h"
#include "browser/downloads_gtk.h"
#include "browser/findbar_gtk.h"
#include "browser/web_message.h"
#include "browser/webhost_gtk.h"
#include "shell/clock.h"

gtkWebHost* browser = nullptr;
gtkFindBar* findBar = nullptr;

namespace {

// Every load ends here, failed ones too (the engine ends a failed load with
// FINISHED after load-failed).
void onNavigationCompleted() {
    if (navigationCompleted()) updateTitle(false);
}

bool viewPlaced = false;

// The find bar closed: the reader goes on in the page.
void onFindBarClosed() {
    if (browser) gtk_widget_grab_focus(GTK_WIDGET(browser->view));
}

void onViewAllocated(GtkWidget*, GdkRectangle* area, gpointer) {
    if (area->width > 1 || area->height > 1) viewPlaced = true;
}

}  // namespace

// The view exists at once; it is ready once it has its place in the window,
// which the first layout after it is packed gives it. GTK's events are
// dispatched meanwhile, so the window can be used or closed.
bool embedBrowser(const std::string& dataFolder, const std::string& cacheFolder) {
    gtkWebHost* host =
        newGtkWebHost(dataFolder, cacheFolder, pageScript, onWebMessage, onNavigationCompleted, onNavigationStarting);
    logEmbedStarting(dataFolder.empty() ? "none, site data in memory only" : dataFolder);
    const int64_t start = monotonicNow();
    GtkWidget* view = GTK_WIDGET(host->view);
    g_signal_connect(view, "size-allocate", G_CALLBACK(onViewAllocated), nullptr);
    g_signal_connect(view, "button-press-event", G_CALLBACK(onPageButton), nullptr);
    g_signal_connect(view, "scroll-event", G_CALLBACK(onPageScroll), nullptr);
    // Full screen for the page's view and its pop-ups' alike.
    host->followViews(followFullScreen);
    gtk_box_pack_start(GTK_BOX(contentBox), view, TRUE, TRUE, 0);
    gtk_widget_show(view);
    while (!viewPlaced && !windowClosed) g_main_context_iteration(nullptr, TRUE);
    if (windowClosed) {
        logEmbedPanic("the main window was closed while the browser started");
        return false;
    }
    logEmbedReady(since(start));
    browser = host;
    findBar = newFindBar(host->view, onFindBarClosed);
    gtk_box_pack_start(GTK_BOX(contentBox), findBar->row, FALSE, FALSE, 0);
    // Under the tab strip, above the page.
    gtkDownloadBar* downloads = newDownloadBar(webkit_web_view_get_context(host->view));
    gtk_box_pack_start(GTK_BOX(contentBox), downloads->row, FALSE, FALSE, 0);
    gtk_box_reorder_child(GTK_BOX(contentBox), downloads->row, 2);
    watchClosing(*host);
    rememberPageArea();
    int left = 0, top = 0, right = 0, bottom = 0;
    const bool have = host->bounds(contentBox, left, top, right, bottom);
    const rect bounds{left, top, right, bottom};
    logBrowserBounds(have ? &bounds : nullptr, Error::none());
    showTab();
    return true;
}
