// A window the page opens as a pop-up (a sign-in's window.open with a size)
// or a form posted to a new window, in the Linux program: a second view,
// related to the page's, so that it keeps its opener and a posted form its
// body, shown in the page area in the page's place. A window opened as a new
// tab would be opens in the page area itself, as links to new windows do. Its window.close(), Back with no page behind it, or any
// load the program starts (a search, another tab) closes it and the page that
// opened it is back, as it was. The page script does not run in it: what it
// shows is not the tab's page.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

struct gtkWebHost;

// The view for the new window at `address` that `opener` (the page's view or
// its pop-up's) asked for, `posted` a form to it. It has the page's settings
// and handlers (setUpPageView); a pop-up it replaces goes once this one is made.
WebKitWebView* openPopup(gtkWebHost& host, WebKitWebView* opener, const std::string& address, bool posted);
// Closes the pop-up, if any, and shows the page that opened it.
void closePopup(gtkWebHost& host);
