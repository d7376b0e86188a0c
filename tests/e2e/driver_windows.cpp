// Windows of the program: finding, reading, and sending them messages.
#include "driver.h"

#include <commctrl.h>

namespace e2e {

std::vector<HWND> topWindows(DWORD pid, const wchar_t* wantedClass) {
    struct Search {
        DWORD pid;
        const wchar_t* wantedClass;
        std::vector<HWND> found;
    } search{pid, wantedClass, {}};
    EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(context);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == s.pid && (!s.wantedClass || className(window) == s.wantedClass)) s.found.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND waitForWindow(DWORD pid, const wchar_t* wantedClass, Duration timeout) {
    HWND found = nullptr;
    waitFor(
        [&] {
            auto windows = topWindows(pid, wantedClass);
            found = windows.empty() ? nullptr : windows.front();
            return found != nullptr;
        },
        timeout);
    return found;
}

std::vector<HWND> messageWindows(DWORD pid, const wchar_t* wantedClass) {
    std::vector<HWND> found;
    for (HWND w = FindWindowExW(HWND_MESSAGE, nullptr, wantedClass, nullptr); w;
         w = FindWindowExW(HWND_MESSAGE, w, wantedClass, nullptr)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner == pid) found.push_back(w);
    }
    return found;
}

std::vector<HWND> childWindows(HWND parent) {
    std::vector<HWND> children;
    for (HWND w = GetWindow(parent, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) children.push_back(w);
    return children;
}

std::wstring className(HWND window) {
    wchar_t name[256];
    const int n = GetClassNameW(window, name, 256);
    return std::wstring(name, n > 0 ? n : 0);
}

std::wstring windowText(HWND window) {
    const auto length = send(window, WM_GETTEXTLENGTH);
    if (!length || *length <= 0) return {};
    std::wstring text(static_cast<size_t>(*length) + 1, L'\0');
    const auto copied = send(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(copied ? static_cast<size_t>(*copied) : 0);
    return text;
}

HWND ownerOf(HWND window) { return GetWindow(window, GW_OWNER); }
LONG_PTR styleOf(HWND window) { return GetWindowLongPtrW(window, GWL_STYLE); }
LONG_PTR exStyleOf(HWND window) { return GetWindowLongPtrW(window, GWL_EXSTYLE); }
int controlId(HWND window) { return GetDlgCtrlID(window); }

RECT windowRect(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

RECT clientRect(HWND window) {
    RECT r{};
    GetClientRect(window, &r);
    return r;
}

RECT rectInParent(HWND child) {
    RECT r = windowRect(child);
    MapWindowPoints(HWND_DESKTOP, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

HWND focusedWindow(DWORD threadId) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(threadId, &info) ? info.hwndFocus : nullptr;
}

std::optional<LRESULT> send(HWND window, UINT message, WPARAM wParam, LPARAM lParam, Duration timeout) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, static_cast<UINT>(timeout.count()),
                             &result))
        return std::nullopt;
    return static_cast<LRESULT>(result);
}

namespace {

// The keys of the enhanced keyboard's extra blocks, whose scan codes come with the E0 prefix.
bool isExtendedKey(UINT vk) {
    switch (vk) {
        case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: case VK_HOME: case VK_END:
        case VK_PRIOR: case VK_NEXT: case VK_INSERT: case VK_DELETE: case VK_RCONTROL: case VK_RMENU:
        case VK_LWIN: case VK_RWIN: case VK_APPS: case VK_DIVIDE: case VK_NUMLOCK: case VK_SNAPSHOT:
            return true;
        default:
            return false;
    }
}

// The key-message lParam: repeat count 1, scan code in bits 16-23, extended-key
// bit 24, previous key state bit 30, transition state bit 31.
LPARAM keyBits(UINT vk, bool wasDown, bool released) {
    LPARAM bits = 1 | (static_cast<LPARAM>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC) & 0xFF) << 16);
    if (isExtendedKey(vk)) bits |= 1 << 24;
    if (wasDown) bits |= 1 << 30;
    if (released) bits |= static_cast<LPARAM>(1u << 31);
    return static_cast<LPARAM>(static_cast<uint32_t>(bits));
}

}  // namespace

bool keyDown(HWND window, UINT vk, bool repeat) {
    return send(window, WM_KEYDOWN, vk, keyBits(vk, repeat, false)).has_value();
}

bool keyUp(HWND window, UINT vk) { return send(window, WM_KEYUP, vk, keyBits(vk, true, true)).has_value(); }

bool sendChar(HWND window, wchar_t ch, UINT vk) {
    return send(window, WM_CHAR, ch, keyBits(vk, false, false)).has_value();
}

bool pressKey(HWND window, UINT vk, wchar_t ch) {
    return keyDown(window, vk) && (ch == 0 || sendChar(window, ch, vk)) && keyUp(window, vk);
}

bool typeText(HWND window, const std::wstring& text) {
    for (wchar_t ch : text) {
        const SHORT scan = VkKeyScanW(ch);
        const UINT vk = scan == -1 ? 0 : static_cast<UINT>(scan & 0xFF);
        const bool ok = vk ? pressKey(window, vk, ch) : sendChar(window, ch);
        if (!ok) return false;
    }
    return true;
}

bool bringToForeground(HWND window, Duration timeout) {
    const DWORD thread = GetWindowThreadProcessId(window, nullptr);
    return waitFor(
        [&] {
            if (GetForegroundWindow() != window) SetForegroundWindow(window);
            GUITHREADINFO info{};
            info.cbSize = sizeof info;
            return GetForegroundWindow() == window && GetGUIThreadInfo(thread, &info) && info.hwndActive == window;
        },
        timeout);
}

bool pressChord(std::initializer_list<UINT> keys) { return pressChord(std::vector<UINT>(keys)); }

bool pressChord(const std::vector<UINT>& keys) { return holdChord(keys, 0); }

bool holdChord(const std::vector<UINT>& keys, int repeats) {
    std::vector<INPUT> events;
    auto event = [&](UINT vk, bool up) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = static_cast<WORD>(vk);
        input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
        input.ki.dwFlags = (isExtendedKey(vk) ? KEYEVENTF_EXTENDEDKEY : 0) | (up ? KEYEVENTF_KEYUP : 0);
        events.push_back(input);
    };
    for (UINT vk : keys) event(vk, false);
    for (int i = 0; i < repeats && !keys.empty(); ++i) event(keys.back(), false);
    for (auto vk = std::rbegin(keys); vk != std::rend(keys); ++vk) event(*vk, true);
    return SendInput(static_cast<UINT>(events.size()), events.data(), sizeof(INPUT)) == events.size();
}

bool click(HWND button) { return send(button, BM_CLICK).has_value(); }

bool command(HWND window, WORD id, WORD code, HWND from) {
    return send(window, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(from)).has_value();
}

bool clickAt(HWND window, POINT point) {
    const LPARAM at = MAKELPARAM(point.x, point.y);
    return send(window, WM_LBUTTONDOWN, MK_LBUTTON, at).has_value() && send(window, WM_LBUTTONUP, 0, at).has_value();
}

// Posted, not sent: closing may open boxes or end the program before it could answer.
bool closeWindow(HWND window) { return PostMessageW(window, WM_CLOSE, 0, 0); }

RemoteMemory::RemoteMemory(HANDLE process, size_t size) : process_(process), size_(size) {
    address_ = VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

RemoteMemory::~RemoteMemory() {
    if (address_) VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
}

bool RemoteMemory::write(const void* data, size_t size, size_t offset) {
    SIZE_T done = 0;
    return address_ && offset + size <= size_ &&
           WriteProcessMemory(process_, static_cast<char*>(address_) + offset, data, size, &done) && done == size;
}

bool RemoteMemory::read(void* data, size_t size, size_t offset) const {
    SIZE_T done = 0;
    return address_ && offset + size <= size_ &&
           ReadProcessMemory(process_, static_cast<char*>(address_) + offset, data, size, &done) && done == size;
}

int tabCount(HWND tabs) { return static_cast<int>(send(tabs, TCM_GETITEMCOUNT).value_or(-1)); }

int tabSelection(HWND tabs) { return static_cast<int>(send(tabs, TCM_GETCURSEL).value_or(-1)); }

std::optional<std::wstring> tabText(HANDLE process, HWND tabs, int index) {
    constexpr size_t capacity = 256;
    constexpr size_t textOffset = (sizeof(TCITEMW) + 15) & ~size_t{15};
    RemoteMemory memory(process, textOffset + capacity * sizeof(wchar_t));
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = reinterpret_cast<wchar_t*>(memory.lparam(textOffset));
    item.cchTextMax = capacity;
    const wchar_t none[1] = {};
    if (!memory.write(&item, sizeof item) || !memory.write(none, sizeof none, textOffset)) return std::nullopt;
    const auto ok = send(tabs, TCM_GETITEMW, index, memory.lparam());
    if (!ok || !*ok) return std::nullopt;
    wchar_t text[capacity];
    if (!memory.read(text, sizeof text, textOffset)) return std::nullopt;
    text[capacity - 1] = L'\0';
    return std::wstring(text);
}

std::vector<std::wstring> tabTexts(HANDLE process, HWND tabs) {
    std::vector<std::wstring> texts;
    for (int i = 0, n = tabCount(tabs); i < n; ++i) texts.push_back(tabText(process, tabs, i).value_or(L"<unreadable>"));
    return texts;
}

std::optional<RECT> tabItemRect(HANDLE process, HWND tabs, int index) {
    RemoteMemory memory(process, sizeof(RECT));
    RECT r{};
    if (!memory.write(&r, sizeof r)) return std::nullopt;
    const auto ok = send(tabs, TCM_GETITEMRECT, index, memory.lparam());
    if (!ok || !*ok || !memory.read(&r, sizeof r)) return std::nullopt;
    return r;
}

std::vector<HWND> messageBoxes(DWORD pid) { return topWindows(pid, L"#32770"); }

MessageBoxInfo readMessageBox(HWND box) {
    MessageBoxInfo info;
    info.window = box;
    info.owner = ownerOf(box);
    info.caption = windowText(box);
    for (HWND child : childWindows(box)) {
        const std::wstring kind = className(child);
        if (CompareStringOrdinal(kind.c_str(), -1, L"Static", -1, TRUE) == CSTR_EQUAL) {
            std::wstring text = windowText(child);
            if (text.size() > info.text.size()) info.text = std::move(text);
        } else if (CompareStringOrdinal(kind.c_str(), -1, L"Button", -1, TRUE) == CSTR_EQUAL) {
            info.buttons.push_back({controlId(child), windowText(child)});
        }
    }
    return info;
}

std::optional<MessageBoxInfo> waitForMessageBox(DWORD pid, Duration timeout) {
    HWND box = nullptr;
    // The box exists before its controls have their texts; wait for a button too.
    const bool found = waitFor(
        [&] {
            auto boxes = messageBoxes(pid);
            box = boxes.empty() ? nullptr : boxes.front();
            return box && IsWindowVisible(box) && !readMessageBox(box).buttons.empty();
        },
        timeout);
    if (!found) return std::nullopt;
    return readMessageBox(box);
}

bool pressButton(HWND box, int id) {
    HWND button = GetDlgItem(box, id);
    if (!button) return false;
    const bool delivered = command(box, static_cast<WORD>(id), BN_CLICKED, button);
    return delivered || !IsWindow(box);
}

int screenDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi;
}

SIZE screenSize() { return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

}  // namespace e2e
