// The find bar of the Linux program: a row below the page with a field, the
// count of matches ("3 of 12", "No matches"), previous and next. Typing
// searches as the user types; Enter and Shift+Enter step through the
// matches, which the engine highlights, the current one scrolled into view;
// Escape closes the bar. The Windows runtime has a find bar of its own.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "browser/find_in_page.h"

struct gtkFindBar {
    GtkWidget* row = nullptr;    // hidden until opened
    GtkWidget* entry = nullptr;  // the one place of the bar that takes the focus
    GtkWidget* count = nullptr;
    WebKitFindController* finder = nullptr;
    findState state;
    // The bar closed by the user: the focus goes back to the page.
    void (*onClosed)() = nullptr;

    bool isOpen() const;
    // Shows the bar, the focus in its field, its text selected.
    void open();
    // Opens the bar, or steps to the next match (`forward`) or the previous.
    void step(bool forward);
    void close();
    // Finds in `view` from now on (the page, or a pop-up shown in its place);
    // a search under way in the other ends and the bar closes.
    void follow(WebKitWebView* view);
};

gtkFindBar* newFindBar(WebKitWebView* view, void (*onClosed)());
