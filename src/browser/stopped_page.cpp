#include "browser/stopped_page.h"

namespace {

// The address goes into an attribute and into the text: every character that
// HTML gives a meaning is written as a reference.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

}  // namespace

std::string stoppedPageHtml(const std::string& address) {
    const std::string a = escaped(address);
    return std::string("<!doctype html><html><head><meta charset=\"utf-8\"><title>") + stoppedPageTitle +
           "</title><style>body{font:16px sans-serif;margin:40px;color:#222}"
           "a{display:inline-block;margin-top:16px;padding:6px 14px;border:1px solid #789;border-radius:4px;"
           "color:#123;text-decoration:none}</style></head><body><h1>" +
           stoppedPageTitle + "</h1><p>The page at " + a +
           " failed several times in a row and was not loaded again.</p>"
           "<a id=\"again\" href=\"" +
           a + "\">Load it again</a></body></html>";
}
