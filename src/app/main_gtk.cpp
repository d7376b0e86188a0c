// Entry point of the Linux program: the start-up sequence and GTK's main loop.
// One thread does everything, as on Windows.
#include <gtk/gtk.h>

#include <cmath>
#include <cstdlib>

#include "app/app_gtk.h"
#include "app/layout.h"
#include "browser/webhost_gtk.h"
#include "search/engines.h"
#include "search/search.h"
#include "shell/folders_gtk.h"
#include "shell/log.h"
#include "shell/paths.h"

std::string dataDir;

namespace {

std::string environmentVariable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The screen's logical DPI as GTK renders text, 96 when it does not say.
int64_t screenDPI() {
    const double resolution = gdk_screen_get_resolution(gdk_screen_get_default());
    return resolution > 0 ? std::llround(resolution) : 96;
}

// The log, the sites' data and cache are the user's alone by their folders'
// modes (0700, and the log 0600), not by a narrower umask: the engine's
// processes and the applications the program starts inherit the process's
// umask, and the user's own one is what downloads and files made in those
// applications are to have.
int run() {
    dataDir = linuxDataFolder(environmentVariable("XDG_STATE_HOME"), g_get_home_dir());
    const std::string cacheDir = linuxCacheFolder(environmentVariable("XDG_CACHE_HOME"), g_get_home_dir());
    std::string unwritable, noCache;
    const bool dataWritable = makePrivateFolder(dataDir, unwritable);
    openLog(dataDir);
    logStarting();
    if (!dataWritable) logDataFolderUnwritable(unwritable);
    if (!makePrivateFolder(cacheDir, noCache)) logCacheFolderUnwritable(noCache);
    if (!gtk_init_check(nullptr, nullptr)) {
        logMainWindowFailed();
        return 0;
    }
    dpi = screenDPI();
    logScreenDpi(dpi);
    resetCurrentURLs();
    runtimeFound("WebKitGTK", webEngineVersion(), Error::none());

    createMainWindow();
    gtk_window_set_title(GTK_WINDOW(mainWindow), startingBrowserTitle().c_str());
    const bool ready = embedBrowser(dataWritable ? dataDir : "", cacheDir);
    if (windowClosed) return 0;
    startupDone = true;
    updateTitle(ready);
    gtk_widget_grab_focus(searchEntry);
    if (!dataWritable) showDataFolderMessage(unwritable);
    gtk_main();
    logExit();
    return 0;
}

}  // namespace

// The program takes nothing from its command line.
int main() { return run(); }
