// Web addresses by RFC 3986's generic syntax, as far as the program needs
// them: the scheme, the host and the port.
#include "shell/url.h"

#include "shell/unicode.h"

namespace {

bool isAlpha(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c) {
    return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool isUnreserved(char c) {
    return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

bool isSubDelim(char c) {
    return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos;
}

// Space, the C0 controls and DEL never appear in a URL, in any component.
bool isControlOrSpace(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b <= 0x20 || b == 0x7F;
}

// True when every character is unreserved, a sub-delimiter, one of `extra`, or
// part of a well-formed percent escape: the grammar of reg-name and userinfo.
bool isEscapedRun(std::string_view s, std::string_view extra) {
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '%') {
            if (i + 2 >= s.size()) return false;
            if (!isHexDigit(s[i + 1]) || !isHexDigit(s[i + 2])) return false;
            i += 2;
        } else if (!isUnreserved(c) && !isSubDelim(c) && extra.find(c) == std::string_view::npos) {
            return false;
        }
    }
    return true;
}

bool isValidScheme(std::string_view s) {
    if (s.empty() || !isAlpha(s[0])) return false;
    for (const char c : s) {
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

// The inside of "[...]": an IPv6 address, or the IPvFuture form "v" HEX "." text.
bool isValidIPLiteral(std::string_view s) {
    if (s.empty()) return false;
    if (s[0] == 'v' || s[0] == 'V') {
        const size_t dot = s.find('.');
        if (dot == std::string_view::npos || dot < 2 || dot + 1 == s.size()) return false;
        for (size_t i = 1; i < dot; ++i) {
            if (!isHexDigit(s[i])) return false;
        }
        for (const char c : s.substr(dot + 1)) {
            if (!isUnreserved(c) && !isSubDelim(c) && c != ':') return false;
        }
        return true;
    }
    if (s.find(':') == std::string_view::npos) return false;
    for (const char c : s) {
        if (!isHexDigit(c) && c != ':' && c != '.') return false;
    }
    return true;
}

bool isValidPort(std::string_view s) {
    for (const char c : s) {
        if (!isDigit(c)) return false;
    }
    return true;
}

// Splits "userinfo@host:port" and checks each part; the host comes back
// without its IPv6 brackets.
bool parseAuthority(std::string_view authority, std::string_view& host, std::string_view& port) {
    // Browsers take everything up to the last '@' as user information.
    const size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
        if (!isEscapedRun(authority.substr(0, at), ":@")) return false;
        authority.remove_prefix(at + 1);
    }
    if (!authority.empty() && authority[0] == '[') {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos) return false;
        host = authority.substr(1, close - 1);
        if (!isValidIPLiteral(host)) return false;
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after[0] != ':') return false;
            port = after.substr(1);
        }
    } else {
        const size_t colon = authority.find(':');
        host = authority.substr(0, colon);
        if (colon != std::string_view::npos) port = authority.substr(colon + 1);
        if (!isEscapedRun(host, "")) return false;
    }
    return isValidPort(port);
}

}  // namespace

// Only the scheme and the authority are needed, so the path, query and fragment
// are checked for nothing but spaces, controls and line breaks: browsers leave
// characters such as '|' or '{' unescaped there, and such an address is still
// a report. Browsers escape every character outside ASCII, the Unicode line
// breaks included; one found raw would later break a line of the log.
bool parseURL(std::string_view text, parsedURL& out) {
    for (const char c : text) {
        if (isControlOrSpace(c)) return false;
    }
    for (const std::string_view lineBreak : {"\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"}) {
        if (text.find(lineBreak) != std::string_view::npos) return false;
    }
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) return false;
    const std::string_view scheme = text.substr(0, colon);
    if (!isValidScheme(scheme)) return false;

    std::string_view host, port;
    const std::string_view rest = text.substr(colon + 1);
    size_t pathStart = colon + 1;
    if (rest.starts_with("//")) {
        const std::string_view authority = rest.substr(2, rest.substr(2).find_first_of("/?#"));
        if (!parseAuthority(authority, host, port)) return false;
        pathStart += 2 + authority.size();
    }
    out.scheme = asciiLower(scheme);
    out.host = asciiLower(host);
    out.port = std::string(port);
    out.pathStart = pathStart;
    return true;
}
