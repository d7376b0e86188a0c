// Settings, text conversion and the journal of the stand-in browser runtime.
#include <windows.h>

#include <cstdio>

#include "standin.h"

std::wstring setting(const wchar_t* name, bool* present) {
    wchar_t small[256];
    SetLastError(ERROR_SUCCESS);
    DWORD n = GetEnvironmentVariableW(name, small, 256);
    if (n == 0) {
        if (present) *present = GetLastError() != ERROR_ENVVAR_NOT_FOUND;
        return L"";
    }
    if (present) *present = true;
    if (n < 256) return std::wstring(small, n);
    // When the buffer is too small, the call returns the size needed with the NUL, otherwise the
    // length without it. A value of 300 characters gives 301 first, then 300 from the second call,
    // which the resize applies.
    std::wstring value(n, L'\0');
    n = GetEnvironmentVariableW(name, value.data(), n);
    value.resize(n);
    return value;
}

HRESULT runtimeAvailability() {
    std::wstring runtime = setting(standin::runtimeVariable);
    if (runtime == L"absent") return static_cast<HRESULT>(standin::runtimeAbsentCode);
    if (runtime == L"failing") return static_cast<HRESULT>(standin::runtimeFailingCode);
    // An unknown value is reported but counts as present.
    if (!runtime.empty() && runtime != L"present") journal("fault unknown runtime setting " + narrow(runtime.c_str()));
    return S_OK;
}

std::wstring runtimeVersion() {
    bool present = false;
    std::wstring version = setting(standin::versionVariable, &present);
    // A version set to empty text is returned as empty; the default stands in just for an unset
    // variable.
    return present ? version : standin::defaultVersion;
}

std::string narrow(const wchar_t* text, size_t length) {
    if (!text) return {};
    // npos means NUL-terminated text; an explicit length lets text with NULs inside be converted
    // whole.
    if (length == std::wstring::npos) length = wcslen(text);
    if (length == 0) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring widen(std::string_view text) {
    if (text.empty()) return {};
    // Without MB_ERR_INVALID_CHARS, invalid bytes become U+FFFD instead of failing the call. The
    // explicit length keeps NULs in the text.
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

std::string journalText(const wchar_t* text) {
    if (!text) return "<null>";
    return standin::escapeJournalText(narrow(text));
}

HRESULT outString(const std::wstring& text, LPWSTR* out) {
    if (!out) return E_POINTER;
    // Room for the NUL too: 3 characters take 8 bytes. The caller owns the block and frees it with
    // CoTaskMemFree.
    size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    *out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (!*out) return E_OUTOFMEMORY;
    memcpy(*out, text.c_str(), bytes);
    handedOut(*out, text);
    return S_OK;
}

std::string hex(uint32_t value) {
    char buffer[16];
    snprintf(buffer, sizeof buffer, "0x%08x", static_cast<unsigned>(value));
    return buffer;
}

bool readFile(const std::wstring& path, std::string& out) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size;
    // The limit of 1 GiB keeps the size within the DWORD that ReadFile takes.
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart < 0x40000000;
    if (ok) {
        out.resize(static_cast<size_t>(size.QuadPart));
        DWORD got = 0;
        // A short read counts as failure; an empty file succeeds with empty text.
        ok = ReadFile(file, out.data(), static_cast<DWORD>(out.size()), &got, nullptr) && got == out.size();
    }
    CloseHandle(file);
    return ok;
}

// The view whose doing the lines written now are: 1, the page's own, goes
// without saying; another view's lines begin with "view <n>: " (its faults
// with "fault view <n>: ", so that every fault line begins alike).
static int journalView = 1;

// Keeps the number in force before, so nested scopes give it back in turn.
journalScope::journalScope(int view) : previous_(journalView) { journalView = view; }
journalScope::~journalScope() { journalView = previous_; }

// Opened at the first line and kept open; shared so a test reads it while the program runs.
static HANDLE journalFile = INVALID_HANDLE_VALUE;
static bool journalTried = false;

void journal(const std::string& line) {
    if (!journalTried) {
        // Set before the attempt, so a path that is unset or cannot be opened is not tried again
        // and later lines are dropped.
        journalTried = true;
        std::wstring path = setting(standin::journalVariable);
        if (!path.empty())
            journalFile = CreateFileW(path.c_str(), FILE_APPEND_DATA,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (journalFile == INVALID_HANDLE_VALUE) return;
    // A fault stays a line that begins with "fault ", whichever view it is of.
    const std::string mark = journalView > 1 ? "view " + std::to_string(journalView) + ": " : "";
    // The view's mark goes after the 6 characters of the fault prefix: for view 2, "fault web view
    // released" becomes "fault view 2: web view released".
    const bool fault = line.rfind("fault ", 0) == 0;
    std::string whole = (fault ? "fault " + mark + line.substr(6) : mark + line) + "\n";
    DWORD written = 0;
    WriteFile(journalFile, whole.data(), static_cast<DWORD>(whole.size()), &written, nullptr);
}

// A count, not a flag, because a handler can cause another event and so run a second handler
// inside the first.
static int hostHandlers = 0;

insideHostHandler::insideHostHandler() { ++hostHandlers; }
insideHostHandler::~insideHostHandler() { --hostHandlers; }
bool hostHandlerRunning() { return hostHandlers > 0; }
