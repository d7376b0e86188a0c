// Messages that the page script posts to the program, and the navigations
// that decide whether the address a page reported is kept.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "shell/url.h"

// The longest address that a report may carry, in UTF-16 units: the browser's
// own limit for addresses. A longer one is not a report.
inline constexpr size_t maxAddressLength = 2 * 1024 * 1024;

// Logs page summaries and follows the user's browsing on the selected engine's
// site. `message` is the page's message and `source` the address of the
// document that sent it, both NUL-terminated as the runtime hands them over;
// each is read only as far as a decision needs, so a huge message costs what
// is kept of it.
void onWebMessage(const char16_t* message, const char16_t* source);

// What the last accepted address report replaced, kept until the next
// top-level navigation starts. The engines' click-through pages on their own
// hosts report themselves and then forward the browser at once; remembering
// one would send the user off the engine again on every return to the tab.
// Several reports of one document keep the address from before its first.
struct replacedAddress {
    int tab = -1;         // the engine whose address was replaced; -1 when nothing is kept
    std::string before;   // its address before the document's first report
    std::string stored;   // the address the document's last report stored
};
extern replacedAddress lastReport;

// How a top-level navigation came about, where the browser tells it.
enum class navigationKind {
    unknown,        // the browser does not say (an older runtime)
    ordinary,       // a new navigation: a link, a form, a script, the program
    reload,         // the present document again
    backOrForward,  // a step through the view's history
};

// A top-level navigation is starting. One the page starts by itself (a
// script or a meta refresh, not a click or the program) while its document's
// report is the tab's address gives the tab its address before that document
// back: a page that forwards the browser before the user has done anything
// on it is not remembered. A server redirect belongs to the navigation already
// started. A reload or a step through history is never the page forwarding
// the browser, whatever the browser says of who started it: the user went
// back to a page, or asked for it again, and it stays remembered.
// `uri` (NUL-terminated, or null) is only logged.
void onNavigationStarting(const char16_t* uri, bool userInitiated, bool redirected,
                          navigationKind kind = navigationKind::unknown);

// Whether a window that a page asks to open is shown in the page area: only a
// web page (http or https, with a host) is. The program's own navigation is
// not held to the browser's rules for what a page may open, so data:, file:,
// javascript: and the like are never navigated to on a page's behalf.
// `address` is NUL-terminated, or null for none.
bool opensInPageArea(const char16_t* address);
