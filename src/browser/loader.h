// Reaching the browser runtime: the vendor's loader DLL from the program's own
// folder or the system folders, else the installed runtime found through the
// registry. Windows only.
#pragma once

#include <windows.h>

#include <string>

#include "browser/webview2.h"
#include "shell/error.h"

// The installed runtime's version; "" with no error when none is installed.
std::string installedRuntimeVersion(Error& err);

// Starts environment creation with `userDataFolder` and no options.
// Returns the loader's HRESULT; `err` is set when no loader could be reached.
HRESULT createEnvironment(const wchar_t* userDataFolder,
                          ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler,
                          Error& err);
