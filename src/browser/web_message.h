// Messages that the page script posts to the program.
#pragma once

#include <string>
#include <string_view>

struct parsedURL {
    std::string scheme;  // lower case
    std::string host;    // lower case, no user info, port or IPv6 brackets
};
// Parses an absolute URL by RFC 3986's generic syntax; false when it does not parse.
bool parseURL(std::string_view text, parsedURL& out);

// Logs page summaries and follows the user's browsing on the selected engine's site.
void onWebMessage(std::string_view text);
