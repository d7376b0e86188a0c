// The log file itself: opened once at start-up, appended to one whole line per
// write, never closed. Nothing here reports failure; a log that cannot be
// opened simply stays silent.
#include <windows.h>

#include "shell/desktop_win.h"
#include "shell/log.h"
#include "shell/paths.h"
#include "shell/unicode.h"

std::string logPath;
// Null until opening succeeds; closed by the system when the process ends.
HANDLE logFile = nullptr;

namespace {

std::wstring wide(const std::string& utf8) {
    const std::u16string units = utf8ToUtf16(utf8);
    return std::wstring(units.begin(), units.end());
}

// Creates `folder` and every missing folder above it. CreateDirectoryW makes
// one level at a time and, unlike the shell's helper, accepts relative paths;
// levels that exist already (or are a volume) just fail harmlessly.
void createFolders(const std::string& folder) {
    const std::string path = cleanWindowsPath(folder);
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '\\') CreateDirectoryW(wide(path.substr(0, i)).c_str(), nullptr);
    }
}

}  // namespace

void openLog(const std::string& folder) {
    createFolders(folder);
    logPath = joinWindowsPath({folder, "quorvan.log"});
    const std::wstring path = wide(logPath);

    WIN32_FILE_ATTRIBUTE_DATA attributes;
    if (GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &attributes)) {
        const ULONGLONG size = (ULONGLONG(attributes.nFileSizeHigh) << 32) | attributes.nFileSizeLow;
        if (logTooLargeAtStart(size)) DeleteFileW(path.c_str());
    }

    // Append-only access makes every write land at the current end of the file,
    // so another running copy's lines interleave whole with ours. No delete
    // sharing: the file cannot vanish under a running program.
    HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) logFile = file;
}

bool logIsOpen() { return logFile != nullptr; }

void logWrite(std::string_view message) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    const LocalTime time{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
    const std::string line = logLine(time, message);
    // One write per line: the line reaches the system whole, or not at all.
    DWORD written = 0;
    WriteFile(logFile, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

// Notepad may be missing (it can be removed from current Windows): nothing is
// shown then, and the log says why.
void openLogFile() {
    if (logPath.empty()) return;
    if (const Error failure = startNotepad(logPath)) logViewerNotStarted("notepad.exe", failure);
}
