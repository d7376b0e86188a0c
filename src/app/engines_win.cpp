// The engines file and the way out to the desktop's browser, Windows half:
// reading the file's bytes at start-up, writing the defaults for File > Edit
// engines..., the message box, and handing the page's address to the shell.
// What any of it means is decided in search/engine_file.h and
// browser/open_in_browser.h.
#include <windows.h>

#include <utility>

#include "app/app.h"
#include "browser/open_in_browser.h"
#include "browser/webhost.h"
#include "search/engine_file.h"
#include "shell/desktop_win.h"
#include "shell/paths.h"

namespace {

// What start-up had to say about the file, until the window is up to say it.
std::string enginesMessage;

std::string enginesFilePath() { return joinWindowsPath({dataDir, enginesFileName}); }

Error lastError(const char* what) { return Error::of(std::string(what) + " failed with error " + std::to_string(GetLastError())); }

// The file's bytes; no more than one past the most the parser reads, so that
// a huge file costs no more than that.
enginesFileRead readFile(const std::string& path) {
    enginesFileRead read;
    HANDLE file = CreateFileW(wideText(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return read;
        read.state = enginesFileRead::State::unreadable;
        read.error = Error::of("CreateFileW failed with error " + std::to_string(code));
        return read;
    }
    read.state = enginesFileRead::State::read;
    char buffer[16384];
    DWORD got = 0;
    while (read.bytes.size() <= maxEnginesFileSize) {
        if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
            read.state = enginesFileRead::State::unreadable;
            read.error = lastError("ReadFile");
            break;
        }
        if (got == 0) break;
        read.bytes.append(buffer, got);
    }
    CloseHandle(file);
    return read;
}

// Writes the defaults unless the file exists: the user's file is never replaced.
void writeDefaultsIfMissing(const std::string& path) {
    HANDLE file = CreateFileW(wideText(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        if (GetLastError() != ERROR_FILE_EXISTS) logEnginesFileNotWritten(path, lastError("CreateFileW"));
        return;
    }
    const std::string text = defaultEnginesFileText("\r\n");
    DWORD written = 0;
    const bool whole = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                       written == text.size();
    const Error failure = whole ? Error::none() : lastError("WriteFile");
    CloseHandle(file);
    if (failure) logEnginesFileNotWritten(path, failure);
    else logEnginesFileWritten(path);
}

}  // namespace

void readEnginesFile() {
    const std::string path = enginesFilePath();
    enginesMessage = startWithEnginesFile(path, readFile(path));
}

void showEnginesFileMessage() {
    if (enginesMessage.empty() || windowClosed) return;
    msgBox(appCaption, std::exchange(enginesMessage, std::string()), MB_OK | MB_ICONINFORMATION);
}

void editEnginesFile() {
    const std::string path = enginesFilePath();
    writeDefaultsIfMissing(path);
    if (const Error failure = startNotepad(path)) logEnginesEditorNotStarted("notepad.exe", failure);
}

void openPageInBrowser() {
    const std::string address = browser && browser->ready() ? browser->pageAddress() : std::string();
    if (!opensInDesktopBrowser(address)) return;
    if (const Error failure = openInDefaultBrowser(address)) logDesktopBrowserNotStarted("the default browser", failure);
}
