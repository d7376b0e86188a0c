// Quitting with the page's consent: File > Exit and closing the window ask
// the page first, so that its beforeunload handler can have the user confirm,
// and the program ends when the view says the page may close. A page that
// does not answer (its web process hung) does not keep the program running.

#include "app/app_gtk.h"
#include "browser/webhost_gtk.h"

namespace {

// How long a page may take to let the program close, or to ask the user.
constexpr guint closeAnswerSeconds = 4;

// The user has asked to quit, and has not since chosen to stay.
bool quitting = false;
guint closeTimer = 0;
// The page's question being shown to the user, held until it is answered.
WebKitScriptDialog* pendingQuestion = nullptr;

void stopCloseTimer() {
    if (closeTimer) g_source_remove(closeTimer);
    closeTimer = 0;
}

void endProgram() {
    stopCloseTimer();
    if (mainWindow) gtk_widget_destroy(mainWindow);
}

gboolean onCloseTimeout(gpointer) {
    closeTimer = 0;
    endProgram();
    return G_SOURCE_REMOVE;
}

void waitForPage() {
    stopCloseTimer();
    closeTimer = g_timeout_add_seconds(closeAnswerSeconds, onCloseTimeout, nullptr);
}

// The page may close: the view asks to be closed. The page's own
// window.close() never ends the program.
void onViewClose(WebKitWebView*, gpointer) {
    if (quitting) endProgram();
}

void answerQuestion(bool leave) {
    if (!pendingQuestion) return;
    WebKitScriptDialog* question = pendingQuestion;
    pendingQuestion = nullptr;
    webkit_script_dialog_confirm_set_confirmed(question, leave);
    webkit_script_dialog_close(question);
    webkit_script_dialog_unref(question);
}

void onQuestionResponse(GtkDialog* dialog, gint response, gpointer) {
    const bool leave = response == GTK_RESPONSE_ACCEPT;
    answerQuestion(leave);
    gtk_widget_destroy(GTK_WIDGET(dialog));
    // The page still has to let go; a page that then hangs does not keep
    // the program running either. The page also asks when the user leaves it
    // for another page, and then the program goes on.
    if (leave && quitting) waitForPage();
    if (!leave) quitting = false;
}

// Gone with the window, unanswered: the page is not left waiting.
void onQuestionDestroyed(GtkWidget*, gpointer) { answerQuestion(false); }

// The page's beforeunload handler asks: the user answers in a box over the
// main window. The engine's other dialogs (alert, confirm, prompt) stay its own.
gboolean onScriptDialog(WebKitWebView*, WebKitScriptDialog* question, gpointer) {
    if (webkit_script_dialog_get_dialog_type(question) != WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM)
        return FALSE;
    stopCloseTimer();
    answerQuestion(false);
    pendingQuestion = webkit_script_dialog_ref(question);
    GtkWidget* dialog = gtk_message_dialog_new(GTK_WINDOW(mainWindow),
                                               static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                               GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", leavePageQuestion);
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", leavePageDetail);
    gtk_window_set_title(GTK_WINDOW(dialog), appCaption);
    gtk_dialog_add_button(GTK_DIALOG(dialog), mnemonicLabel(stayOnPageButton).c_str(), GTK_RESPONSE_REJECT);
    gtk_dialog_add_button(GTK_DIALOG(dialog), mnemonicLabel(leavePageButton).c_str(), GTK_RESPONSE_ACCEPT);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_REJECT);
    g_signal_connect(dialog, "response", G_CALLBACK(onQuestionResponse), nullptr);
    g_signal_connect(dialog, "destroy", G_CALLBACK(onQuestionDestroyed), nullptr);
    gtk_widget_show(dialog);
    return TRUE;
}

}  // namespace

void quitProgram() {
    if (!browser) {
        endProgram();
        return;
    }
    // Asked again while the page's question is shown: the question stands.
    if (pendingQuestion) return;
    quitting = true;
    waitForPage();
    webkit_web_view_try_close(browser->view);
}

void watchClosing(gtkWebHost& host) {
    g_signal_connect(host.view, "close", G_CALLBACK(onViewClose), nullptr);
    g_signal_connect(host.view, "script-dialog", G_CALLBACK(onScriptDialog), nullptr);
}
