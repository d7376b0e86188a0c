// The desktop's own programs, started through the shell: Notepad on a file
// (Help > View log file, File > Edit engines...) and the default browser on a
// web address (File > Open in browser). Neither shows the shell's own error
// box; a failure comes back for the log.
#pragma once

#include <string>

#include "shell/error.h"

Error startNotepad(const std::string& path);
Error openInDefaultBrowser(const std::string& address);
