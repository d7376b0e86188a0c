// The small helpers through which every text and window reaches the window system.
#include "shell/ui_win.h"

#include <deque>

#include "shell/unicode.h"

HINSTANCE appInstance = nullptr;
HWND mainWnd = nullptr;

std::wstring wideText(const std::string& text) {
    const std::u16string units = utf8ToUtf16(text);
    return std::wstring(units.begin(), units.end());
}

// Owns the wide strings that the window system may go on pointing to after
// the call that received them: only the main window's class name, given to
// RegisterClassExW and then to CreateWindowExW. Everything else the window
// system copies (window and control texts, message boxes, menu and tab
// labels, the font's face name), so those are passed as temporaries: a store
// that kept them would grow with every title change, without bound. A deque
// never moves its elements on push_back, and entries are never removed, so
// each pointer that pw returns stays valid until the process ends.
static std::deque<std::u16string> keepAlive;

const wchar_t* pw(const std::string& text) {
    keepAlive.push_back(utf8ToUtf16(text));
    return reinterpret_cast<const wchar_t*>(keepAlive.back().c_str());
}

void msgBox(const std::string& caption, const std::string& text, UINT flags) {
    MessageBoxW(mainWnd, wideText(text).c_str(), wideText(caption).c_str(), flags);
}

HWND createWindow(DWORD exStyle, const wchar_t* className, const wchar_t* text, DWORD style,
                  int x, int y, int width, int height, HWND parent, HMENU menuOrId) {
    return CreateWindowExW(exStyle, className, text, style, x, y, width, height, parent, menuOrId,
                           appInstance, nullptr);
}

void registerClass(const std::string& className, WNDPROC proc, HBRUSH background) {
    HICON icon = LoadIconW(nullptr, IDI_APPLICATION);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.hInstance = appInstance;
    wc.hIcon = icon;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = background;
    wc.lpszClassName = pw(className);
    wc.hIconSm = icon;
    RegisterClassExW(&wc);
}

std::string getText(HWND window) {
    int n = GetWindowTextLengthW(window);
    if (n <= 0) return {};
    std::u16string buffer(static_cast<size_t>(n) + 1, u'\0');
    GetWindowTextW(window, reinterpret_cast<wchar_t*>(buffer.data()), n + 1);
    return utf16ToUtf8(buffer);
}
