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
#include "browser/findbar_gtk.h"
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
    case GDK_KEY_F3: key.name = keyName::f3; break;
    case GDK_KEY_F5: key.name = keyName::f5; break;
    case GDK_KEY_Escape: key.name = keyName::escape; break;
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left: key.name = keyName::left; break;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right: key.name = keyName::right; break;
    case GDK_KEY_plus:
    case GDK_KEY_KP_Add: key.name = keyName::plus; break;
    case GDK_KEY_minus:
    case GDK_KEY_KP_Subtract: key.name = keyName::minus; break;
    case GDK_KEY_equal: key.name = keyName::equal; break;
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
    if (findBar && focus == findBar->entry) return focusPlace::find;
    return focusInPage() ? focusPlace::page : focusPlace::none;
}


// The browser's commands, from a key or the mouse; false when there is no
// browser to carry one out.
bool runBrowserCommand(keyCommand command) {
    if (!browser) return false;
    switch (command) {
    case keyCommand::goBack: browser->goBack(); return true;
    case keyCommand::goForward: browser->goForward(); return true;
    case keyCommand::reload:
        browser->reload();
        updateTitle(true);
        return true;
    case keyCommand::stopLoading: return browser->stop();
    case keyCommand::zoomIn:
    case keyCommand::zoomOut:
    case keyCommand::zoomReset: browser->setZoom(zoomAfter(command, browser->zoom())); return true;
    case keyCommand::find: findBar->open(); return true;
    case keyCommand::findNext: findBar->step(true); return true;
    case keyCommand::findPrevious: findBar->step(false); return true;
    case keyCommand::print: browser->print(GTK_WINDOW(mainWindow)); return true;
    default: return false;
    }
}

}  // namespace

// Switching engines goes through the tab strip, exactly as a click on a tab.
gboolean onMainWindowKey(GtkWidget*, GdkEventKey* event, gpointer) {
    // Escape in the find bar closes it, whatever loads.
    const bool loading = browser && browser->loading() && focusedPlace() != focusPlace::find;
    const keyAction action = actionForKey(keyPressOf(*event), focusInPage(), engineCount, loading);
    if (isBrowserCommand(action.command)) return runBrowserCommand(action.command);
    switch (action.command) {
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
    default: return FALSE;
    }
}

// The mouse's back and forward buttons over the page (X buttons 8 and 9).
gboolean onPageButton(GtkWidget*, GdkEventButton* event, gpointer) {
    if (event->type != GDK_BUTTON_PRESS) return FALSE;
    if (event->button == 8) return runBrowserCommand(keyCommand::goBack);
    if (event->button == 9) return runBrowserCommand(keyCommand::goForward);
    return FALSE;
}

// Ctrl+wheel over the page zooms it, one step a notch; the wheel alone scrolls.
gboolean onPageScroll(GtkWidget*, GdkEventScroll* event, gpointer) {
    if ((event->state & GDK_MODIFIER_MASK & gtk_accelerator_get_default_mod_mask()) != GDK_CONTROL_MASK) return FALSE;
    double dy = 0;
    if (event->direction == GDK_SCROLL_UP) dy = -1;
    else if (event->direction == GDK_SCROLL_DOWN) dy = 1;
    else if (event->direction == GDK_SCROLL_SMOOTH) dy = event->delta_y;
    if (dy == 0) return TRUE;
    return runBrowserCommand(dy < 0 ? keyCommand::zoomIn : keyCommand::zoomOut);
}

// Going forward the page is entered on its first element, going back on its last.
gboolean onMoveFocus(GtkWindow* window, GtkDirectionType direction, gpointer) {
    if (direction != GTK_DIR_TAB_FORWARD && direction != GTK_DIR_TAB_BACKWARD) return FALSE;
    const bool forward = direction == GTK_DIR_TAB_FORWARD;
    switch (focusAfter(focusedPlace(), forward, browser != nullptr, findBar && findBar->isOpen())) {
    case focusPlace::button: gtk_widget_grab_focus(searchButton); break;
    case focusPlace::find: gtk_widget_grab_focus(findBar->entry); break;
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
