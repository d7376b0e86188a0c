// Web addresses by RFC 3986's generic syntax, as far as the program needs
// them: whose pages they are (scheme and host) and where their path begins.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct parsedURL {
    std::string scheme;    // lower case
    std::string host;      // lower case, no user info, port or IPv6 brackets
    std::string port;      // the digits after the host's colon, "" when none
    size_t pathStart = 0;  // where the path (or query, or fragment) begins in the text
};
// Parses an absolute URL by RFC 3986's generic syntax; false when it does not parse.
bool parseURL(std::string_view text, parsedURL& out);
