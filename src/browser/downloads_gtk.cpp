// Each download is followed from its start to its end; the bar shows the
// latest one.
#include "browser/downloads_gtk.h"

#include "browser/download_status.h"

namespace {

// One download as the bar follows it.
struct tracked {
    gtkDownloadBar* bar;
    std::string name;  // the file's name as chosen, or as the site suggested it
    bool ended = false;
};

void show(gtkDownloadBar& bar, const tracked& download, downloadState state, double progress) {
    gtk_label_set_text(GTK_LABEL(bar.label), downloadText(download.name, state, progress).c_str());
    const bool running = state == downloadState::running;
    gtk_widget_set_visible(bar.progress, running);
    if (running && progress >= 0) gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(bar.progress), progress);
    gtk_widget_set_visible(bar.openButton, state == downloadState::done);
    gtk_widget_set_visible(bar.folderButton, state == downloadState::done);
    gtk_widget_show(bar.row);
}

void end(WebKitDownload* download, tracked& t, downloadState state) {
    if (t.ended) return;
    t.ended = true;
    show(*t.bar, t, state, 1);
    logDownloadEnd(t.name, state);
    if (state == downloadState::done)
        if (char* path = g_filename_from_uri(webkit_download_get_destination(download), nullptr, nullptr)) {
            t.bar->path = path;
            g_free(path);
        }
}

std::string downloadFolder() {
    const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    return folder ? folder : g_get_home_dir();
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
    char* uri = nullptr;
    if (gtk_dialog_run(GTK_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT)
        uri = gtk_file_chooser_get_uri(GTK_FILE_CHOOSER(chooser));
    gtk_widget_destroy(chooser);
    if (!uri) {
        webkit_download_cancel(download);
        return TRUE;
    }
    if (char* path = g_filename_from_uri(uri, nullptr, nullptr)) {
        char* base = g_path_get_basename(path);
        t.name = base;
        g_free(base);
        g_free(path);
    }
    // The chooser has asked before replacing a file.
    webkit_download_set_allow_overwrite(download, TRUE);
    webkit_download_set_destination(download, uri);
    g_free(uri);
    show(*t.bar, t, downloadState::running, -1);
    return TRUE;
}

void onReceivedData(WebKitDownload* download, guint64, gpointer data) {
    auto& t = *static_cast<tracked*>(data);
    if (!t.ended) show(*t.bar, t, downloadState::running, webkit_download_get_estimated_progress(download));
}

void onFailed(WebKitDownload* download, GError* error, gpointer data) {
    const bool cancelled = g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER);
    end(download, *static_cast<tracked*>(data), cancelled ? downloadState::cancelled : downloadState::failed);
}

// Comes after failed too, which has already ended it.
void onFinished(WebKitDownload* download, gpointer data) {
    end(download, *static_cast<tracked*>(data), downloadState::done);
}

void forget(gpointer data, GClosure*) { delete static_cast<tracked*>(data); }

void onDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer data) {
    auto* t = new tracked{static_cast<gtkDownloadBar*>(data), "download"};
    g_signal_connect_data(download, "decide-destination", G_CALLBACK(onDecideDestination), t, forget, GConnectFlags(0));
    g_signal_connect(download, "received-data", G_CALLBACK(onReceivedData), t);
    g_signal_connect(download, "failed", G_CALLBACK(onFailed), t);
    g_signal_connect(download, "finished", G_CALLBACK(onFinished), t);
}

void launch(const std::string& path) {
    GFile* file = g_file_new_for_path(path.c_str());
    char* uri = g_file_get_uri(file);
    g_app_info_launch_default_for_uri(uri, nullptr, nullptr);
    g_free(uri);
    g_object_unref(file);
}

void onOpenClicked(GtkButton*, gpointer data) { launch(static_cast<gtkDownloadBar*>(data)->path); }

void onFolderClicked(GtkButton*, gpointer data) {
    char* folder = g_path_get_dirname(static_cast<gtkDownloadBar*>(data)->path.c_str());
    launch(folder);
    g_free(folder);
}

void onCloseClicked(GtkButton*, gpointer data) { gtk_widget_hide(static_cast<gtkDownloadBar*>(data)->row); }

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
    bar->openButton = button(bar->row, "_Open", G_CALLBACK(onOpenClicked), bar);
    bar->folderButton = button(bar->row, "Show in _folder", G_CALLBACK(onFolderClicked), bar);
    GtkWidget* close = button(bar->row, "_Close", G_CALLBACK(onCloseClicked), bar);
    gtk_box_set_child_packing(GTK_BOX(bar->row), close, FALSE, FALSE, 0, GTK_PACK_END);
    gtk_widget_show_all(bar->row);
    gtk_widget_hide(bar->row);
    g_signal_connect(context, "download-started", G_CALLBACK(onDownloadStarted), bar);
    return bar;
}
