// Downloads in the Linux program: the user chooses where each one goes (the
// desktop's file chooser, starting in the download folder) or cancels it; a
// bar under the tab strip shows its progress with a Cancel button and, once
// it is done, offers to open the file or its folder. A download is written
// to a temporary file beside the chosen one and takes its name only once it
// has finished: a file it replaces is untouched until then, and kept when the
// download fails, is cancelled or the program quits first. The Windows
// runtime has a download bubble of its own.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

struct gtkDownloadBar {
    GtkWidget* row = nullptr;  // hidden until the first download
    GtkWidget* label = nullptr;
    GtkWidget* progress = nullptr;
    GtkWidget* cancelButton = nullptr;  // while the download shown runs
    GtkWidget* openButton = nullptr;
    GtkWidget* folderButton = nullptr;
    std::string path;  // where the last download went
    std::string name;  // its file's name, for the bar's words
    WebKitDownload* running = nullptr;  // the download shown, while it runs
};

// Follows the downloads of every view of `context`. Those still running when
// the bar goes (with the main window) are cancelled, their temporary files
// removed.
gtkDownloadBar* newDownloadBar(WebKitWebContext* context);
