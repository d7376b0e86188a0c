// The program's own folders on Linux: made for the user alone, since they
// hold the log (every query) and the sites' data.
#pragma once

#include <string>

// Creates `folder` and every missing folder above it, each new one 0700, and
// narrows `folder` itself to 0700. True when `folder` can then be written;
// otherwise `why` says what failed.
bool makePrivateFolder(const std::string& folder, std::string& why);
