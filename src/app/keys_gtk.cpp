// The program's keys in the GTK window. Every key pressed in the window comes
// here first, from the toplevel's key-press-event, before the focused widget
// (the web view too) sees it; the portable decision (app/keys.h) says whether
// it is ours, the key read on every layout by app/key_reading.h. Tab and
// Shift+Tab reach the window as GTK's move-focus from our controls, and from
// the page where the engine hands the focus back once it has run out of
// elements; the focus then moves along the program's own order (app/focus.h)
// rather than GTK's chain, which would stop on the tab strip's empty page.
#include <gdk/gdkkeysyms.h>

#include "app/app_gtk.h"
#include "app/focus.h"
#include "app/key_reading.h"
#include "app/keys.h"
#include "browser/findbar_gtk.h"
#include "browser/webhost_gtk.h"
#include "search/engines.h"

namespace {

// X key codes are the Linux input event codes plus 8.
constexpr int xKeyCodeOffset = 8;

bool isAsciiLetter(guint value) { return value < 0x80 && g_ascii_isalpha(static_cast<gchar>(value)); }

// The first layout group (of those the user has set up) whose key at the
// place of A types an ASCII letter; -1 when none does.
int firstLatinGroup(GdkKeymap* keymap) {
    GdkKeymapKey* keys = nullptr;
    guint* values = nullptr;
    gint count = 0;
    if (!gdk_keymap_get_entries_for_keycode(keymap, 30 + xKeyCodeOffset, &keys, &values, &count)) return -1;
    int found = -1;
    for (gint i = 0; i < count; ++i) {
        if (keys[i].level == 0 && isAsciiLetter(values[i]) && (found < 0 || keys[i].group < found))
            found = keys[i].group;
    }
    g_free(keys);
    g_free(values);
    return found;
}

char32_t characterAt(GdkKeymap* keymap, guint keycode, GdkModifierType state, int group, gint* level = nullptr) {
    guint value = 0;
    if (!gdk_keymap_translate_keyboard_state(keymap, keycode, state, group, &value, nullptr, level, nullptr))
        return 0;
    return gdk_keyval_to_unicode(value);
}

keyName namedKey(guint value) {
    switch (value) {
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab:
    case GDK_KEY_KP_Tab: return keyName::tab;
    case GDK_KEY_Page_Up:
    case GDK_KEY_KP_Page_Up: return keyName::pageUp;
    case GDK_KEY_Page_Down:
    case GDK_KEY_KP_Page_Down: return keyName::pageDown;
    case GDK_KEY_F6: return keyName::f6;
    case GDK_KEY_F3: return keyName::f3;
    case GDK_KEY_F5: return keyName::f5;
    case GDK_KEY_Escape: return keyName::escape;
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left: return keyName::left;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right: return keyName::right;
    case GDK_KEY_plus:
    case GDK_KEY_KP_Add: return keyName::plus;
    case GDK_KEY_minus:
    case GDK_KEY_KP_Subtract: return keyName::minus;
    case GDK_KEY_equal: return keyName::equal;
    default: return keyName::other;
    }
}

// The key's two readings, in the active layout and in the first Latin one,
// for the portable rule (app/key_reading.h).
keyPress keyPressOf(const GdkEventKey& event) {
    GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_window_get_display(event.window));
    const auto state = static_cast<GdkModifierType>(event.state);
    keyReadings r;
    r.named = namedKey(event.keyval);
    r.typed = gdk_keyval_to_unicode(event.keyval);
    gint level = 0;
    characterAt(keymap, event.hardware_keycode, state, event.group, &level);
    r.thirdLevel = level >= 2;
    const int latin = firstLatinGroup(keymap);
    r.haveLatinLayout = latin >= 0;
    if (r.haveLatinLayout) {
        r.latinPlain = characterAt(keymap, event.hardware_keycode, GdkModifierType(0), latin);
        r.latinShifted = characterAt(keymap, event.hardware_keycode, GDK_SHIFT_MASK, latin);
    }
    r.placeCode = event.hardware_keycode - xKeyCodeOffset;
    r.ctrl = (event.state & GDK_CONTROL_MASK) != 0;
    r.shift = (event.state & GDK_SHIFT_MASK) != 0;
    r.alt = (event.state & GDK_MOD1_MASK) != 0;
    return readKey(r);
}

// In the view the user sees: the page, or the pop-up in its place.
bool focusInPage() {
    return browser && browser->holdsFocus(gtk_window_get_focus(GTK_WINDOW(mainWindow)));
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

// The time of the last Tab pressed with the focus in the page, and of the
// one whose focus move has been made where the engine handed the focus back.
guint32 lastPageTabTime = 0;
guint32 movedForTabTime = 0;

// Going forward the page is entered on its first element, going back on its last.
void moveFocusFrom(focusPlace from, bool forward) {
    switch (focusAfter(from, forward, browser != nullptr, findBar && findBar->isOpen())) {
    case focusPlace::button: gtk_widget_grab_focus(searchButton); break;
    case focusPlace::find: gtk_widget_grab_focus(findBar->entry); break;
    case focusPlace::tabs: gtk_widget_grab_focus(tabStrip); break;
    case focusPlace::page: browser->focusPage(forward); break;
    default: focusSearchBox(); break;
    }
}

// The browser's commands, from a key or the mouse, on the view the user sees;
// false when there is no browser to carry one out. A pop-up's loads are not
// the tab's: the title's loading note is the page's alone.
bool runBrowserCommand(keyCommand command) {
    if (!browser) return false;
    switch (command) {
    case keyCommand::goBack: browser->goBack(); return true;
    case keyCommand::goForward: browser->goForward(); return true;
    case keyCommand::reload:
        browser->reload();
        if (!browser->area.commandsGoToPopup()) updateTitle(true);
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
    const keyPress key = keyPressOf(*event);
    const bool inPage = focusInPage();
    if (key.name == keyName::tab && inPage) lastPageTabTime = event->time;
    // Escape in the find bar closes it, whatever loads.
    const bool loading = browser && browser->loading() && focusedPlace() != focusPlace::find;
    const keyAction action = actionForKey(key, inPage, engineCount(), loading);
    if (isBrowserCommand(action.command)) return runBrowserCommand(action.command);
    switch (action.command) {
    case keyCommand::focusNext:
    case keyCommand::focusPrevious: return FALSE;
    case keyCommand::focusSearch: focusSearchBox(); return TRUE;
    case keyCommand::nextEngine:
    case keyCommand::previousEngine:
    case keyCommand::selectEngine: {
        const int index = engineAfterKey(action, currentTab, engineCount());
        if (index != currentTab) gtk_notebook_set_current_page(GTK_NOTEBOOK(tabStrip), index);
        return TRUE;
    }
    case keyCommand::openInBrowser: openPageInBrowser(); return TRUE;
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

// Tab and Shift+Tab from our controls, and from the page when the key was
// unused there: a key whose move the engine's hand-back has made already
// moves nothing more.
gboolean onMoveFocus(GtkWindow* window, GtkDirectionType direction, gpointer) {
    if (direction != GTK_DIR_TAB_FORWARD && direction != GTK_DIR_TAB_BACKWARD) return FALSE;
    const guint32 time = gtk_get_current_event_time();
    if (movedForTabTime == 0 || time != movedForTabTime) moveFocusFrom(focusedPlace(), direction == GTK_DIR_TAB_FORWARD);
    g_signal_stop_emission_by_name(window, "move-focus");
    return TRUE;
}

// When Tab runs out of the page's elements the engine hands the focus back by
// walking GTK's own focus chain from the view; from the page's own document
// the key, unused by the page, then reaches the window as move-focus as
// well, from a frame's it does not. The focus moves here, along the
// program's order, once, and GTK's walk is stopped.
gboolean onWindowFocus(GtkWidget*, GtkDirectionType direction, gpointer) {
    const bool tab = direction == GTK_DIR_TAB_FORWARD || direction == GTK_DIR_TAB_BACKWARD;
    if (!tab || !focusInPage()) return FALSE;
    movedForTabTime = lastPageTabTime;
    moveFocusFrom(focusPlace::page, direction == GTK_DIR_TAB_FORWARD);
    return TRUE;
}
