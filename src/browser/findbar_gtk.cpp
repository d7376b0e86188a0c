// The find bar's widgets and the engine's find controller behind them.
#include "browser/findbar_gtk.h"

#include <gdk/gdkkeysyms.h>

#include <string>

namespace {

constexpr guint findOptions = WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;
// More matches than anyone steps through; the engine stops counting there.
constexpr guint maxMatches = 1000;

void showCount(gtkFindBar& bar) {
    const bool haveText = gtk_entry_get_text_length(GTK_ENTRY(bar.entry)) > 0;
    gtk_label_set_text(GTK_LABEL(bar.count), findCountText(bar.state, haveText).c_str());
}

// Every change of the text is a new search from the top of the page; the
// engine counts the matches apart from finding the first.
void onFindChanged(GtkEditable*, gpointer data) {
    auto& bar = *static_cast<gtkFindBar*>(data);
    const char* text = gtk_entry_get_text(GTK_ENTRY(bar.entry));
    bar.state = {};
    if (!*text) {
        webkit_find_controller_search_finish(bar.finder);
    } else {
        webkit_find_controller_search(bar.finder, text, findOptions, maxMatches);
        webkit_find_controller_count_matches(bar.finder, text, findOptions, maxMatches);
    }
    showCount(bar);
}

// Past maxMatches the engine says G_MAXUINT: more matches than it counts.
// A count that did not change keeps the current match.
void onCountedMatches(WebKitFindController*, guint count, gpointer data) {
    auto& bar = *static_cast<gtkFindBar*>(data);
    const findState counted = findCounted(count, maxMatches);
    if (bar.state.total != counted.total || bar.state.more != counted.more) bar.state = counted;
    showCount(bar);
}

void onFailedToFind(WebKitFindController*, gpointer data) {
    auto& bar = *static_cast<gtkFindBar*>(data);
    bar.state = {};
    showCount(bar);
}

// Shift+Enter steps back and Escape closes; plain Enter comes as the entry's
// activate, once an input method has finished with it.
gboolean onFindKey(GtkWidget*, GdkEventKey* event, gpointer data) {
    auto& bar = *static_cast<gtkFindBar*>(data);
    const bool shift = (event->state & GDK_SHIFT_MASK) != 0;
    switch (event->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
        if (!shift) return FALSE;
        bar.step(false);
        return TRUE;
    case GDK_KEY_Escape: bar.close(); return TRUE;
    default: return FALSE;
    }
}

void onFindActivate(GtkEntry*, gpointer data) { static_cast<gtkFindBar*>(data)->step(true); }

void onPreviousClicked(GtkButton*, gpointer data) { static_cast<gtkFindBar*>(data)->step(false); }
void onNextClicked(GtkButton*, gpointer data) { static_cast<gtkFindBar*>(data)->step(true); }
void onCloseClicked(GtkButton*, gpointer data) { static_cast<gtkFindBar*>(data)->close(); }

// A button that the mouse uses; the keyboard has Enter, Shift+Enter and
// Escape, so the bar is one place in the window's focus order.
GtkWidget* barButton(GtkWidget* row, const char* icon, const char* name, GCallback handler, gtkFindBar* bar) {
    GtkWidget* button = gtk_button_new_from_icon_name(icon, GTK_ICON_SIZE_MENU);
    gtk_widget_set_can_focus(button, FALSE);
    gtk_widget_set_tooltip_text(button, name);
    atk_object_set_name(gtk_widget_get_accessible(button), name);
    g_signal_connect(button, "clicked", handler, bar);
    gtk_box_pack_start(GTK_BOX(row), button, FALSE, FALSE, 0);
    return button;
}

}  // namespace

bool gtkFindBar::isOpen() const { return gtk_widget_get_visible(row); }

void gtkFindBar::open() {
    gtk_widget_show(row);
    gtk_widget_grab_focus(entry);
    gtk_editable_select_region(GTK_EDITABLE(entry), 0, -1);
}

void gtkFindBar::step(bool forward) {
    if (!isOpen()) {
        open();
        return;
    }
    if (state.total <= 0) return;
    if (forward) webkit_find_controller_search_next(finder);
    else webkit_find_controller_search_previous(finder);
    state = findStep(state, forward);
    showCount(*this);
}

void gtkFindBar::close() {
    webkit_find_controller_search_finish(finder);
    gtk_widget_hide(row);
    if (onClosed) onClosed();
}

gtkFindBar* newFindBar(WebKitWebView* view, void (*onClosed)()) {
    auto* bar = new gtkFindBar;
    bar->onClosed = onClosed;
    bar->finder = webkit_web_view_get_find_controller(view);
    bar->row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_widget_set_margin_start(bar->row, 8);
    gtk_widget_set_margin_end(bar->row, 8);
    gtk_widget_set_margin_top(bar->row, 4);
    gtk_widget_set_margin_bottom(bar->row, 4);
    bar->entry = gtk_entry_new();
    atk_object_set_name(gtk_widget_get_accessible(bar->entry), "Find in page");
    gtk_entry_set_width_chars(GTK_ENTRY(bar->entry), 30);
    bar->count = gtk_label_new("");
    gtk_box_pack_start(GTK_BOX(bar->row), bar->entry, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(bar->row), bar->count, FALSE, FALSE, 0);
    barButton(bar->row, "go-up-symbolic", "Previous match", G_CALLBACK(onPreviousClicked), bar);
    barButton(bar->row, "go-down-symbolic", "Next match", G_CALLBACK(onNextClicked), bar);
    GtkWidget* close = barButton(bar->row, "window-close-symbolic", "Close the find bar", G_CALLBACK(onCloseClicked), bar);
    gtk_box_set_child_packing(GTK_BOX(bar->row), close, FALSE, FALSE, 0, GTK_PACK_END);
    g_signal_connect(bar->entry, "changed", G_CALLBACK(onFindChanged), bar);
    g_signal_connect(bar->entry, "key-press-event", G_CALLBACK(onFindKey), bar);
    g_signal_connect(bar->entry, "activate", G_CALLBACK(onFindActivate), bar);
    g_signal_connect(bar->finder, "counted-matches", G_CALLBACK(onCountedMatches), bar);
    g_signal_connect(bar->finder, "failed-to-find-text", G_CALLBACK(onFailedToFind), bar);
    gtk_widget_show_all(bar->row);
    gtk_widget_hide(bar->row);
    return bar;
}
