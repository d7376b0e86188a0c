// The program's keys in the GTK window. Every key pressed in the window comes
// here first, from the toplevel's key-press-event, before the focused widget
// (the web view too) sees it; the portable decision (app/keys.h) says whether
// it is ours. Tab and Shift+Tab reach the window as GTK's move-focus, from
// our controls at once and from the page once it has run out of elements;
// onMoveFocus then takes the focus along the program's own order (app/focus.h)
// rather than GTK's chain, which would stop on the tab strip's empty page.
#include <gdk/gdkkeysyms.h>

#include "app/app_gtk.h"
#include "app/focus.h"
#include "app/keys.h"
#include "browser/webhost_gtk.h"
#include "search/engines.h"

namespace {

keyPress keyPressOf(const GdkEventKey& event) {
    keyPress key;
    const guint value = gdk_keyval_to_upper(event.keyval);
    switch (value) {
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab:
    case GDK_KEY_KP_Tab: key.name = keyName::tab; break;
    case GDK_KEY_Page_Up:
    case GDK_KEY_KP_Page_Up: key.name = keyName::pageUp; break;
    case GDK_KEY_Page_Down:
    case GDK_KEY_KP_Page_Down: key.name = keyName::pageDown; break;
    case GDK_KEY_F6: key.name = keyName::f6; break;
    default:
        if (value >= GDK_KEY_0 && value <= GDK_KEY_9) key.name = keyName::digit;
        else if (value >= GDK_KEY_A && value <= GDK_KEY_Z) key.name = keyName::letter;
        if (key.name != keyName::other) key.ch = static_cast<char>(value);
        break;
    }
    key.ctrl = (event.state & GDK_CONTROL_MASK) != 0;
    key.shift = (event.state & GDK_SHIFT_MASK) != 0;
    key.alt = (event.state & GDK_MOD1_MASK) != 0;
    return key;
}

bool focusInPage() {
    if (!browser) return false;
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(mainWindow));
    GtkWidget* view = GTK_WIDGET(browser->view);
    return focus && (focus == view || gtk_widget_is_ancestor(focus, view));
}

// The search box takes the focus with its text selected, ready to type over.
void focusSearchBox() {
    gtk_widget_grab_focus(searchEntry);
    gtk_editable_select_region(GTK_EDITABLE(searchEntry), 0, -1);
}

focusPlace focusedPlace() {
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(mainWindow));
    if (!focus) return focusPlace::none;
    if (focus == searchEntry) return focusPlace::edit;
    if (focus == searchButton) return focusPlace::button;
    if (focus == tabStrip) return focusPlace::tabs;
    return focusInPage() ? focusPlace::page : focusPlace::none;
}

}  // namespace

// Switching engines goes through the tab strip, exactly as a click on a tab.
gboolean onMainWindowKey(GtkWidget*, GdkEventKey* event, gpointer) {
    const keyAction action = actionForKey(keyPressOf(*event), focusInPage(), engineCount);
    switch (action.command) {
    case keyCommand::none:
    case keyCommand::focusNext:
    case keyCommand::focusPrevious: return FALSE;
    case keyCommand::focusSearch: focusSearchBox(); return TRUE;
    case keyCommand::nextEngine:
    case keyCommand::previousEngine:
    case keyCommand::selectEngine: {
        const int index = engineAfterKey(action, currentTab, engineCount);
        if (index != currentTab) gtk_notebook_set_current_page(GTK_NOTEBOOK(tabStrip), index);
        return TRUE;
    }
    }
    return FALSE;
}

// Going forward the page is entered on its first element, going back on its last.
gboolean onMoveFocus(GtkWindow* window, GtkDirectionType direction, gpointer) {
    if (direction != GTK_DIR_TAB_FORWARD && direction != GTK_DIR_TAB_BACKWARD) return FALSE;
    const bool forward = direction == GTK_DIR_TAB_FORWARD;
    switch (focusAfter(focusedPlace(), forward, browser != nullptr)) {
    case focusPlace::button: gtk_widget_grab_focus(searchButton); break;
    case focusPlace::tabs: gtk_widget_grab_focus(tabStrip); break;
    case focusPlace::page: browser->focusPage(forward); break;
    default: focusSearchBox(); break;
    }
    g_signal_stop_emission_by_name(window, "move-focus");
    return TRUE;
}

// When Tab runs out of the page's elements the engine hands the focus back by
// walking GTK's own focus chain from the view, and the key, unused by the
// page, then reaches the window as move-focus as well. The walk is stopped
// here, so that the focus moves once, along the program's order.
gboolean onWindowFocus(GtkWidget*, GtkDirectionType direction, gpointer) {
    const bool tab = direction == GTK_DIR_TAB_FORWARD || direction == GTK_DIR_TAB_BACKWARD;
    return tab && focusInPage();
}
