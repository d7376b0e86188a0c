// Downloads in the Linux program: the user chooses where each one goes (the
// desktop's file chooser, starting in the download folder) or cancels it; a
// bar under the tab strip shows its progress and, once it is done, offers to
// open the file or its folder. The Windows runtime has a download bubble of
// its own.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

struct gtkDownloadBar {
    GtkWidget* row = nullptr;  // hidden until the first download
    GtkWidget* label = nullptr;
    GtkWidget* progress = nullptr;
    GtkWidget* openButton = nullptr;
    GtkWidget* folderButton = nullptr;
    std::string path;  // where the last download went
};

// Follows the downloads of every view of `context`.
gtkDownloadBar* newDownloadBar(WebKitWebContext* context);
