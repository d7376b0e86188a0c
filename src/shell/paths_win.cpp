// Paths that need the system: a relative path made full against the current folder.
#include <windows.h>

#include "shell/paths.h"
#include "shell/ui_win.h"
#include "shell/unicode.h"

std::string fullPath(const std::string& path) {
    const std::wstring given = wideText(path);
    const DWORD needed = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return path;
    std::wstring full(needed, L'\0');
    const DWORD written = GetFullPathNameW(given.c_str(), needed, full.data(), nullptr);
    if (written == 0 || written >= needed) return path;
    full.resize(written);
    return utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(full.data()), full.size()));
}
