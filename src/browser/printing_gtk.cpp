#include "browser/printing_gtk.h"

#include "shell/log.h"

namespace {

// Not modal: the program goes on while the message is shown.
void onPrintFailed(WebKitPrintOperation*, GError* error, gpointer data) {
    const char* why = error && error->message ? error->message : "no reason given";
    logf("print failed: %.300s", untrustedText{why});
    GtkWindow* parent = data ? GTK_WINDOW(data) : nullptr;
    GtkWidget* message = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_ERROR,
                                                GTK_BUTTONS_CLOSE, "The page could not be printed.");
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(message), "%s", why);
    gtk_window_set_title(GTK_WINDOW(message), "Printing failed");
    g_signal_connect(message, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(message);
}

}  // namespace

// A parent that goes before the print fails takes the handler with it.
void sayWhenPrintingFails(WebKitPrintOperation* operation, GtkWindow* parent) {
    if (parent) g_signal_connect_object(operation, "failed", G_CALLBACK(onPrintFailed), parent, GConnectFlags(0));
    else g_signal_connect(operation, "failed", G_CALLBACK(onPrintFailed), nullptr);
}
