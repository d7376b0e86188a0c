// The stand-in runtime seen from the browser's end-to-end tests.
#include "browser_standin.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace browser {

using namespace e2e;

std::vector<std::string> journal(const App& app) {
    std::vector<std::string> lines;
    const std::string text = readFile(app.journalPath()).value_or("");
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;  // an unfinished last line is still being written
}

bool waitForJournal(const App& app, const std::function<bool(const std::vector<std::string>&)>& condition,
                    Duration timeout) {
    return waitFor([&] { return condition(journal(app)); }, timeout);
}

bool waitForJournalLine(const App& app, const std::string& line, Duration timeout) {
    return waitForJournal(
        app, [&](const std::vector<std::string>& lines) { return std::count(lines.begin(), lines.end(), line) > 0; },
        timeout);
}

std::string journalText(std::string_view utf8) { return standin::escapeJournalText(utf8); }

std::vector<std::string> linesStartingWith(const std::vector<std::string>& lines, std::string_view prefix) {
    std::vector<std::string> found;
    for (const auto& line : lines)
        if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
}

HWND pageWindow(HWND mainWindow, Duration timeout) {
    HWND page = nullptr;
    waitFor([&] { return (page = FindWindowExW(mainWindow, nullptr, standin::pageClass, nullptr)) != nullptr; },
            timeout);
    return page;
}

std::optional<LRESULT> command(HWND target, standin::command which, const void* data, size_t size) {
    COPYDATASTRUCT copy{which, static_cast<DWORD>(size), const_cast<void*>(data)};
    return send(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy), defaultWait);
}

std::optional<LRESULT> deliverMessage(HWND page, std::string_view utf8) {
    return command(page, standin::deliverMessageUtf8, utf8.data(), utf8.size());
}

std::optional<LRESULT> deliverMessage(HWND page, std::u16string_view utf16) {
    return command(page, standin::deliverMessageUtf16, utf16.data(), utf16.size() * sizeof(char16_t));
}

std::optional<LRESULT> deliverMessageFrom(HWND page, std::string_view source, std::string_view utf8) {
    std::string payload(source);
    payload += '\0';
    payload += utf8;
    return command(page, standin::deliverMessageFromSource, payload.data(), payload.size());
}

std::optional<LRESULT> startNavigation(HWND page, std::string_view uri, bool userInitiated, bool redirected,
                                       uint8_t kind) {
    const standin::navigationStartRequest request{static_cast<uint8_t>(userInitiated ? 1 : 0),
                                                  static_cast<uint8_t>(redirected ? 1 : 0), kind};
    std::string payload(reinterpret_cast<const char*>(&request), sizeof request);
    payload += uri;
    return command(page, standin::startNavigation, payload.data(), payload.size());
}

std::string navigationStartingLine(std::string_view uri, bool userInitiated, bool redirected) {
    return std::string("event NavigationStarting user=") + (userInitiated ? "1" : "0") +
           " redirected=" + (redirected ? "1" : "0") + " " + journalText(uri);
}

std::optional<LRESULT> deliverMessageFile(HWND page, const std::wstring& path) {
    return command(page, standin::deliverMessageFile, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
}

// The stand-in's control window in the program, or null.
static HWND controlWindow(const App& app) {
    const auto windows = messageWindows(app.pid(), standin::controlClass);
    return windows.size() == 1 ? windows[0] : nullptr;
}

bool releaseEnvironment(const App& app) {
    HWND control = controlWindow(app);
    return control && command(control, standin::releaseEnvironment) == standin::commandDone;
}

bool closeThenRelease(const App& app, HWND window, uint32_t environmentResult) {
    HWND control = controlWindow(app);
    const standin::closeThenReleaseRequest request{reinterpret_cast<uintptr_t>(window), environmentResult};
    return control && command(control, standin::closeThenRelease, &request, sizeof request) == standin::commandDone;
}

std::optional<LRESULT> processFailure(const App& app, int kind) {
    HWND control = controlWindow(app);
    if (!control) return std::nullopt;
    return command(control, standin::processFailure, &kind, sizeof kind);
}

bool search(HWND edit, const std::wstring& text) {
    return send(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"")) && typeText(edit, text) &&
           pressKey(edit, VK_RETURN, L'\r');
}

size_t countStartingWith(const std::vector<std::string>& lines, std::string_view prefix) {
    return linesStartingWith(lines, prefix).size();
}

bool postedMessagesHandled(HWND edit) {
    const std::wstring before = windowText(edit);
    // Sent first: it is handled only once the program is back in its message
    // loop, after whatever it was doing (and posting) when the test looked.
    if (!send(GetParent(edit), WM_NULL)) return false;
    const WPARAM end = before.size();
    if (!PostMessageW(edit, EM_SETSEL, end, static_cast<LPARAM>(end)) || !PostMessageW(edit, WM_CHAR, L'x', 0) ||
        !waitFor([&] { return windowText(edit) == before + L"x"; }))
        return false;
    return PostMessageW(edit, WM_CHAR, VK_BACK, 0) && waitFor([&] { return windowText(edit) == before; });
}

bool clickTab(HANDLE process, HWND tabs, int index) {
    const auto item = tabItemRect(process, tabs, index);
    if (!item) return false;
    const POINT centre{(item->left + item->right) / 2, (item->top + item->bottom) / 2};
    return clickAt(tabs, centre) && tabSelection(tabs) == index;
}

std::optional<double> durationSeconds(std::string_view text) {
    static const std::pair<std::string_view, double> units[] = {
        {"ns", 1e-9}, {"\xC2\xB5s", 1e-6}, {"ms", 1e-3}, {"h", 3600}, {"m", 60}, {"s", 1}};
    double total = 0;
    size_t pos = 0;
    if (text.empty()) return std::nullopt;
    while (pos < text.size()) {
        size_t digits = pos;
        while (digits < text.size() && (std::isdigit(static_cast<unsigned char>(text[digits])) || text[digits] == '.'))
            ++digits;
        if (digits == pos) return std::nullopt;
        const double value = std::stod(std::string(text.substr(pos, digits - pos)));
        pos = digits;
        bool matched = false;
        for (const auto& [unit, scale] : units) {
            if (text.substr(pos, unit.size()) == unit) {
                total += value * scale;
                pos += unit.size();
                matched = true;
                break;
            }
        }
        if (!matched) return std::nullopt;
    }
    return total;
}

// A log time stamp ("2024-03-07 09:05:01.042") in seconds since 1970, or nullopt.
std::optional<double> stampSeconds(const std::string& stamp) {
    int y, mo, d, h, mi, sec, ms;
    if (std::sscanf(stamp.c_str(), "%d-%d-%d %d:%d:%d.%d", &y, &mo, &d, &h, &mi, &sec, &ms) != 7) return std::nullopt;
    // Days from the civil date (proleptic Gregorian), so a run across midnight still subtracts right.
    y -= mo <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const double days = era * 146097.0 + doe - 719468;
    return days * 86400 + h * 3600 + mi * 60 + sec + ms / 1000.0;
}

namespace {

const wchar_t* const edgeUpdateKey = L"Software\\Microsoft\\EdgeUpdate";
const wchar_t* const clientsKey = L"Software\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
const wchar_t* const clientStateKey =
    L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

bool writeString(const wchar_t* key, REGSAM view, const wchar_t* name, const std::wstring& value) {
    HKEY opened;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_WRITE | view, nullptr, &opened, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const bool ok = RegSetValueExW(opened, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    RegCloseKey(opened);
    return ok;
}

// This Wine prefix belongs to the tests: whatever a runtime registration left
// behind (a run that was killed) goes, and so does ours at the end.
void removeRegistration() {
    for (REGSAM view : {REGSAM{0}, REGSAM{KEY_WOW64_32KEY}}) {
        HKEY software;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, L"", 0, KEY_ALL_ACCESS | view, &software) != ERROR_SUCCESS) continue;
        RegDeleteTreeW(software, edgeUpdateKey);
        RegCloseKey(software);
    }
}

}  // namespace

InstalledRuntime::InstalledRuntime(const std::wstring& version, bool withClient) {
    removeRegistration();
    const std::wstring folder = temp_ / version;
    const std::wstring client = joinPath(joinPath(folder, L"EBWebView"), L"x64");
    for (const auto& dir : {folder, joinPath(folder, L"EBWebView"), client})
        if (!CreateDirectoryW(dir.c_str(), nullptr)) error_ = "cannot create " + utf8(dir);
    if (withClient &&
        !CopyFileW(standinPath().c_str(), joinPath(client, L"EmbeddedBrowserWebView.dll").c_str(), FALSE))
        error_ = "cannot copy the stand-in from " + utf8(standinPath());
    if (!writeString(clientsKey, 0, L"pv", version)) error_ = "cannot write the runtime's version";
    if (!writeString(clientStateKey, KEY_WOW64_32KEY, L"EBWebView", folder))
        error_ = "cannot write the runtime's folder";
}

InstalledRuntime::~InstalledRuntime() { removeRegistration(); }

}  // namespace browser
