// Messages that the page script posts to the program.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct parsedURL {
    std::string scheme;  // lower case
    std::string host;    // lower case, no user info, port or IPv6 brackets
};
// Parses an absolute URL by RFC 3986's generic syntax; false when it does not parse.
bool parseURL(std::string_view text, parsedURL& out);

// The longest address that a report may carry, in UTF-16 units: the browser's
// own limit for addresses. A longer one is not a report.
inline constexpr size_t maxAddressLength = 2 * 1024 * 1024;

// Logs page summaries and follows the user's browsing on the selected engine's
// site. `message` is the page's message and `source` the address of the
// document that sent it, both NUL-terminated as the runtime hands them over;
// each is read only as far as a decision needs, so a huge message costs what
// is kept of it.
void onWebMessage(const char16_t* message, const char16_t* source);

// Whether a window that a page asks to open is shown in the page area: only a
// web page (http or https, with a host) is. The program's own navigation is
// not held to the browser's rules for what a page may open, so data:, file:,
// javascript: and the like are never navigated to on a page's behalf.
// `address` is NUL-terminated, or null for none.
bool opensInPageArea(const char16_t* address);
