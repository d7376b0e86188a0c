// Reading the runtime's registered version: the updater writes "0.0.0.0" (or
// nothing) where no runtime is installed.
#pragma once

#include <string_view>

// True for a dotted version with at least one part above zero. "0.0.0.0", ""
// and anything that is not digits and dots mean no runtime.
bool isInstalledVersion(std::u16string_view version);
