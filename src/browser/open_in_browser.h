// File > Open in browser: the page the user sees, handed to the desktop's
// default browser. Only a web page (http or https, with a host) is handed
// over; the decision and the log's lines are here, the hand-over is each
// platform's.
#pragma once

#include <string>
#include <string_view>

#include "shell/error.h"

// True when `address` may go to the desktop's browser, and then logs it;
// otherwise logs why not. The platform hands it over only on true.
bool opensInDesktopBrowser(const std::string& address);
// The desktop's browser (`browser`, as the user would know it) could not be
// started with the address.
void logDesktopBrowserNotStarted(std::string_view browser, const Error& failure);
