// Each download is followed from its start to its end; the bar shows the
// latest one.
#include "browser/downloads_gtk.h"

#include <fcntl.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "browser/download_status.h"
#include "shell/log.h"

namespace {

// One download as the bar follows it.
struct tracked {
    gtkDownloadBar* bar;
    WebKitDownload* download;  // the engine's, alive until it has ended
    std::string name;          // the file's name as chosen, or as the site suggested it
    std::string target;        // the chosen file
    std::string temporary;     // where it is written until it has finished
    bool ended = false;
};

// The downloads with a temporary file, for the bar's going.
std::set<tracked*> unfinished;

void show(gtkDownloadBar& bar, const tracked& download, downloadState state, double progress) {
    gtk_label_set_text(GTK_LABEL(bar.label), downloadText(download.name, state, progress).c_str());
    const bool running = state == downloadState::running;
    bar.running = running ? download.download : nullptr;
    gtk_widget_set_visible(bar.progress, running);
    if (running && progress >= 0) gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(bar.progress), progress);
    gtk_widget_set_visible(bar.cancelButton, running);
    gtk_widget_set_visible(bar.openButton, state == downloadState::done);
    gtk_widget_set_visible(bar.folderButton, state == downloadState::done);
    gtk_widget_show(bar.row);
}

// The temporary file goes, whatever the engine left of it.
void removeTemporary(tracked& t) {
    if (!t.temporary.empty()) g_unlink(t.temporary.c_str());
    t.temporary.clear();
    unfinished.erase(&t);
}

void end(tracked& t, downloadState state) {
    if (t.ended) return;
    t.ended = true;
    if (state == downloadState::done && rename(t.temporary.c_str(), t.target.c_str()) != 0) {
        logf("download %.150s: not moved to its place: %s", untrustedText{t.name}, std::strerror(errno));
        state = downloadState::failed;
    }
    if (state == downloadState::done) {
        t.temporary.clear();
        t.bar->path = t.target;
        t.bar->name = t.name;
    }
    removeTemporary(t);
    show(*t.bar, t, state, 1);
    logDownloadEnd(t.name, state);
}

std::string downloadFolder() {
    const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    return folder ? folder : g_get_home_dir();
}

// A new, empty file beside `target`, made with the process's umask as the
// download will be; its path, or "" when the folder cannot be written.
std::string makeTemporaryBeside(const std::string& target) {
    char* folder = g_path_get_dirname(target.c_str());
    char* base = g_path_get_basename(target.c_str());
    char* path = g_build_filename(folder, temporaryDownloadName(base).c_str(), nullptr);
    std::string made;
    const int fd = g_mkstemp_full(path, O_RDWR | O_CLOEXEC, 0666);
    if (fd >= 0) {
        close(fd);
        made = path;
    }
    g_free(path);
    g_free(base);
    g_free(folder);
    return made;
}

// The user chooses the file, starting in the download folder with the name
// the site suggests; cancelling the chooser cancels the download.
gboolean onDecideDestination(WebKitDownload* download, const gchar* suggested, gpointer data) {
    auto& t = *static_cast<tracked*>(data);
    t.name = suggested && *suggested ? suggested : "download";
    WebKitWebView* view = webkit_download_get_web_view(download);
    GtkWidget* top = view ? gtk_widget_get_toplevel(GTK_WIDGET(view)) : nullptr;
    GtkWidget* chooser = gtk_file_chooser_dialog_new("Save the download", GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr,
                                                     GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel", GTK_RESPONSE_CANCEL,
                                                     "_Save", GTK_RESPONSE_ACCEPT, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), downloadFolder().c_str());
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), t.name.c_str());
    char* path = nullptr;
    if (gtk_dialog_run(GTK_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT)
        path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
    gtk_widget_destroy(chooser);
    if (path) {
        t.target = path;
        char* base = g_path_get_basename(path);
        t.name = base;
        g_free(base);
        g_free(path);
        t.temporary = makeTemporaryBeside(t.target);
    }
    if (t.temporary.empty()) {
        if (!t.target.empty()) logf("download %.150s: its folder cannot be written", untrustedText{t.name});
        webkit_download_cancel(download);
        return TRUE;
    }
    unfinished.insert(&t);
    // The temporary file is ours, made empty for the engine to fill.
    webkit_download_set_allow_overwrite(download, TRUE);
    char* uri = g_filename_to_uri(t.temporary.c_str(), nullptr, nullptr);
    webkit_download_set_destination(download, uri);
    g_free(uri);
    show(*t.bar, t, downloadState::running, -1);
    return TRUE;
}

void onReceivedData(WebKitDownload* download, guint64, gpointer data) {
    auto& t = *static_cast<tracked*>(data);
    if (!t.ended) show(*t.bar, t, downloadState::running, webkit_download_get_estimated_progress(download));
}

void onFailed(WebKitDownload*, GError* error, gpointer data) {
    const bool cancelled = g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER);
    end(*static_cast<tracked*>(data), cancelled ? downloadState::cancelled : downloadState::failed);
}

// Comes after failed too, which has already ended it.
void onFinished(WebKitDownload*, gpointer data) { end(*static_cast<tracked*>(data), downloadState::done); }

void forget(gpointer data, GClosure*) {
    auto* t = static_cast<tracked*>(data);
    removeTemporary(*t);
    if (t->bar->running == t->download) t->bar->running = nullptr;
    delete t;
}

void onDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer data) {
    auto* t = new tracked{static_cast<gtkDownloadBar*>(data), download, "download", "", "", false};
    g_signal_connect_data(download, "decide-destination", G_CALLBACK(onDecideDestination), t, forget, GConnectFlags(0));
    g_signal_connect(download, "received-data", G_CALLBACK(onReceivedData), t);
    g_signal_connect(download, "failed", G_CALLBACK(onFailed), t);
    g_signal_connect(download, "finished", G_CALLBACK(onFinished), t);
}

// The desktop's application for the file (or its folder), started on the
// bar's display with the time of the user's click, so that it comes up in
// front; the bar says so when nothing could.
void launch(gtkDownloadBar& bar, const std::string& path, downloadAction action) {
    GFile* file = g_file_new_for_path(path.c_str());
    char* uri = g_file_get_uri(file);
    GdkAppLaunchContext* context = gdk_display_get_app_launch_context(gtk_widget_get_display(bar.row));
    gdk_app_launch_context_set_timestamp(context, gtk_get_current_event_time());
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(uri, G_APP_LAUNCH_CONTEXT(context), &error)) {
        logNothingOpened(bar.name, action, error ? error->message : "");
        gtk_label_set_text(GTK_LABEL(bar.label), nothingOpenedText(bar.name, action).c_str());
    }
    if (error) g_error_free(error);
    g_object_unref(context);
    g_free(uri);
    g_object_unref(file);
}

void onOpenClicked(GtkButton*, gpointer data) {
    auto& bar = *static_cast<gtkDownloadBar*>(data);
    launch(bar, bar.path, downloadAction::open);
}

void onFolderClicked(GtkButton*, gpointer data) {
    auto& bar = *static_cast<gtkDownloadBar*>(data);
    char* folder = g_path_get_dirname(bar.path.c_str());
    launch(bar, folder, downloadAction::showFolder);
    g_free(folder);
}

void onCancelClicked(GtkButton*, gpointer data) {
    if (WebKitDownload* running = static_cast<gtkDownloadBar*>(data)->running) webkit_download_cancel(running);
}

// Close only hides the bar: a running download goes on, and shows again as it does.
void onCloseClicked(GtkButton*, gpointer data) { gtk_widget_hide(static_cast<gtkDownloadBar*>(data)->row); }

// The program quits: what has not finished is cancelled and its temporary
// file removed, and the file it was to replace stays as it was.
void onBarDestroyed(GtkWidget*, gpointer) {
    while (!unfinished.empty()) {
        tracked& t = **unfinished.begin();
        t.ended = true;
        logDownloadEnd(t.name, downloadState::cancelled);
        removeTemporary(t);
        webkit_download_cancel(t.download);
    }
}

GtkWidget* button(GtkWidget* row, const char* label, GCallback handler, gtkDownloadBar* bar) {
    GtkWidget* b = gtk_button_new_with_mnemonic(label);
    g_signal_connect(b, "clicked", handler, bar);
    gtk_box_pack_start(GTK_BOX(row), b, FALSE, FALSE, 0);
    return b;
}

}  // namespace

gtkDownloadBar* newDownloadBar(WebKitWebContext* context) {
    auto* bar = new gtkDownloadBar;
    bar->row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    gtk_widget_set_margin_start(bar->row, 8);
    gtk_widget_set_margin_end(bar->row, 8);
    gtk_widget_set_margin_top(bar->row, 4);
    gtk_widget_set_margin_bottom(bar->row, 4);
    bar->label = gtk_label_new("");
    bar->progress = gtk_progress_bar_new();
    gtk_widget_set_valign(bar->progress, GTK_ALIGN_CENTER);
    gtk_box_pack_start(GTK_BOX(bar->row), bar->label, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(bar->row), bar->progress, TRUE, TRUE, 0);
    bar->cancelButton = button(bar->row, "C_ancel", G_CALLBACK(onCancelClicked), bar);
    bar->openButton = button(bar->row, "_Open", G_CALLBACK(onOpenClicked), bar);
    bar->folderButton = button(bar->row, "Show in _folder", G_CALLBACK(onFolderClicked), bar);
    GtkWidget* close = button(bar->row, "_Close", G_CALLBACK(onCloseClicked), bar);
    gtk_box_set_child_packing(GTK_BOX(bar->row), close, FALSE, FALSE, 0, GTK_PACK_END);
    gtk_widget_show_all(bar->row);
    gtk_widget_hide(bar->row);
    g_signal_connect(bar->row, "destroy", G_CALLBACK(onBarDestroyed), nullptr);
    g_signal_connect(context, "download-started", G_CALLBACK(onDownloadStarted), bar);
    return bar;
}
