// The desktop's own programs, started through the display's launch context:
// the default application for plain text on a file (Help > View log file,
// File > Edit engines...) and the default handler of a web address's scheme
// (File > Open in browser). `name` says which application was meant, as the
// user would know it, for the log; a failure comes back for it.
#pragma once

#include <string>

#include "shell/error.h"

Error openInTextEditor(const std::string& path, std::string& name);
Error openWithDefaultHandler(const std::string& address, std::string& name);
