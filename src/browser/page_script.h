// The script added to every document the browser creates (page_script.js,
// embedded at build time).
#pragma once

extern const char pageScript[];
