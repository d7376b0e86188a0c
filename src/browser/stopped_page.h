// The program's own page for a page that stopped working: its renderer failed
// again and again, and the browser shows no page of its own for that. It says
// so and offers to load the page again.
#pragma once

#include <string>

inline constexpr const char* stoppedPageTitle = "This page stopped working";

// The page's HTML for the page at `address`, which its "Load it again" link loads.
std::string stoppedPageHtml(const std::string& address);
