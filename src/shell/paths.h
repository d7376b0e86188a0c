// Windows path arithmetic, done lexically so that it is portable and testable.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// Joins the parts with one backslash, skipping empty ones, and cleans the
// result: forward slashes become backslashes, repeated separators collapse,
// "." and ".." elements are resolved (a drive or UNC volume is kept; ".."
// above a relative start is kept). Joining nothing but empty parts gives "".
std::string joinWindowsPath(std::initializer_list<std::string_view> parts);
// Cleans one path as above; an empty path stays empty.
std::string cleanWindowsPath(std::string_view path);

// The per-user data folder on Linux: the XDG state folder, then "Belmoth" and
// "Quorvan3". The XDG base directory rules ignore an unset, empty or relative
// XDG_STATE_HOME (`xdgStateHome` is "" when unset), which then counts as
// `home` followed by ".local/state". Separators are not doubled.
std::string linuxDataFolder(std::string_view xdgStateHome, std::string_view home);
// The per-user cache folder on Linux, by the same rules: XDG_CACHE_HOME, or
// `home` followed by ".cache"; then "Belmoth" and "Quorvan3".
std::string linuxCacheFolder(std::string_view xdgCacheHome, std::string_view home);
// The per-user settings folder on Linux (the engines file's), by the same
// rules: XDG_CONFIG_HOME, or `home` followed by ".config"; then "Belmoth" and
// "Quorvan3".
std::string linuxConfigFolder(std::string_view xdgConfigHome, std::string_view home);

// Windows half (paths_win.cpp).

// The full path of `path`, a relative one taken against the current folder
// (GetFullPathNameW); `path` itself when the system cannot tell.
std::string fullPath(const std::string& path);
