// The page's keyboard: the keys typed into the page area that the runtime
// offers the host first (AcceleratorKeyPressed), and a page of a few
// focusable elements that Tab and Shift+Tab move through and leave at either
// end (MoveFocusRequested), as a browser's page does.
#include <windows.h>

#include "standin_com.h"

namespace {

// The arguments of a key the runtime offers the host before the page sees it.
// The host reads them on every key, so the getters are not journalled one by
// one: the event's journal line says what they answer.
struct acceleratorArgs final
    : eventArgs<acceleratorArgs, ICoreWebView2AcceleratorKeyPressedEventArgs,
                IID_ICoreWebView2AcceleratorKeyPressedEventArgs> {
    int kind = keyEventKindKeyDown;
    UINT key = 0;
    LPARAM lParam = 0;
    BOOL handled = FALSE;

    HRESULT STDMETHODCALLTYPE get_KeyEventKind(int* out) override {
        if (!out) return E_POINTER;
        *out = kind;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* out) override {
        if (!out) return E_POINTER;
        *out = key;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_KeyEventLParam(INT* out) override {
        if (!out) return E_POINTER;
        *out = static_cast<INT>(lParam);
        return S_OK;
    }
    // The key message's lParam taken apart, bit by bit as the system packs it.
    HRESULT STDMETHODCALLTYPE get_PhysicalKeyStatus(physicalKeyStatus* out) override {
        if (!out) return E_POINTER;
        const auto bits = static_cast<uint32_t>(lParam);
        auto bit = [bits](int n) -> BOOL { return (bits >> n) & 1 ? TRUE : FALSE; };
        *out = physicalKeyStatus{bits & 0xFFFF, (bits >> 16) & 0xFF, bit(24), bit(29), bit(30), bit(31)};
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL* out) override {
        if (!out) return E_POINTER;
        *out = handled;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
        journal("put_Handled " + std::to_string(value ? 1 : 0));
        handled = value;
        return S_OK;
    }
};

// The arguments of the focus leaving the page by Tab or Shift+Tab.
struct moveFocusArgs final
    : eventArgs<moveFocusArgs, ICoreWebView2MoveFocusRequestedEventArgs,
                IID_ICoreWebView2MoveFocusRequestedEventArgs> {
    int reason = moveFocusReasonNext;
    BOOL handled = FALSE;

    HRESULT STDMETHODCALLTYPE get_Reason(int* out) override {
        if (!out) return E_POINTER;
        *out = reason;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL* out) override {
        if (!out) return E_POINTER;
        *out = handled;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
        journal("put_Handled " + std::to_string(value ? 1 : 0));
        handled = value;
        return S_OK;
    }
};

// Offers a key to the host's handlers; true when one of them handled it.
// Without an open controller nobody is asked and the key is the page's.
bool offerKey(HWND page, int kind, UINT key, LPARAM lParam) {
    ICoreWebView2Controller* controller = nullptr;
    const handlerList* handlers = nullptr;
    int view = 1;
    if (!keyboardHandlers(page, keyboardEvent::acceleratorKeyPressed, controller, handlers, view)) return false;
    const journalScope scope(view);
    auto* args = new acceleratorArgs;
    args->kind = kind;
    args->key = key;
    args->lParam = lParam;
    bool handled = false;
    raise<ICoreWebView2AcceleratorKeyPressedEventHandler>(
        *handlers, controller, args, "AcceleratorKeyPressed", [&](const acceleratorArgs& answered) {
            handled = answered.handled != FALSE;
            journal("event AcceleratorKeyPressed key=" + std::to_string(key) + " kind=" + std::to_string(kind) +
                    " handled=" + std::to_string(handled ? 1 : 0));
        });
    return handled;
}

// Asks the host to take the focus out of the page; true when it did.
bool requestMoveFocus(HWND page, int reason) {
    ICoreWebView2Controller* controller = nullptr;
    const handlerList* handlers = nullptr;
    int view = 1;
    if (!keyboardHandlers(page, keyboardEvent::moveFocusRequested, controller, handlers, view)) return false;
    const journalScope scope(view);
    auto* args = new moveFocusArgs;
    args->reason = reason;
    bool handled = false;
    raise<ICoreWebView2MoveFocusRequestedEventHandler>(
        *handlers, controller, args, "MoveFocusRequested", [&](const moveFocusArgs& answered) {
            handled = answered.handled != FALSE;
            journal("event MoveFocusRequested reason=" + std::to_string(reason) +
                    " handled=" + std::to_string(handled ? 1 : 0));
        });
    return handled;
}

// The page's focused element, 1 to standin::pageElements, kept in the page
// window itself (0, a new window's value: none yet), so a page area created
// again after the browser's exit starts afresh, as a new page does.
int focusedElement(HWND page) { return static_cast<int>(GetWindowLongPtrW(page, GWLP_USERDATA)); }

void focusElement(HWND page, int element) {
    SetWindowLongPtrW(page, GWLP_USERDATA, element);
    const journalScope scope(viewNumber(viewOfPage(page)));
    journal("event page element " + std::to_string(element));
}

// Tab in the page: on to the next element, or back with Shift. Past the last
// (before the first) the host is asked to take the focus; when it does not,
// the focus wraps to the first (the last) element and stays in the page.
void tabThroughPage(HWND page, bool backwards) {
    const int current = focusedElement(page);
    const int next = backwards ? (current == 0 ? standin::pageElements : current - 1) : current + 1;
    if (next >= 1 && next <= standin::pageElements) {
        focusElement(page, next);
        return;
    }
    if (requestMoveFocus(page, backwards ? moveFocusReasonPrevious : moveFocusReasonNext)) return;
    focusElement(page, backwards ? standin::pageElements : 1);
}

bool isDown(int virtualKey) { return GetKeyState(virtualKey) < 0; }

bool isKeyMessage(UINT message) {
    return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
}

bool isCharacterMessage(UINT message) {
    return message == WM_CHAR || message == WM_SYSCHAR || message == WM_DEADCHAR || message == WM_SYSDEADCHAR;
}

int kindOf(UINT message) {
    switch (message) {
        case WM_KEYUP: return keyEventKindKeyUp;
        case WM_SYSKEYDOWN: return keyEventKindSystemKeyDown;
        case WM_SYSKEYUP: return keyEventKindSystemKeyUp;
    }
    return keyEventKindKeyDown;
}

// What a handled key leaves behind that must not reach the page either: the
// character TranslateMessage made from it (known by the key's scan code,
// which the character's message carries too), and, after a key handled with
// Alt held, the Alt key's release, which would otherwise open the menu bar.
constexpr int noKey = -1;
int dropCharacterOf = noKey;
bool dropAltRelease = false;

int scanCodeOf(LPARAM lParam) { return static_cast<int>((lParam >> 16) & 0xFF); }

}  // namespace

bool pageKeyMessage(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    if (isCharacterMessage(message)) {
        const bool drop = dropCharacterOf == scanCodeOf(lParam);
        dropCharacterOf = noKey;
        return drop;
    }
    if (!isKeyMessage(message)) return false;
    const UINT key = static_cast<UINT>(wParam);
    const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    const bool altHeld = isDown(VK_MENU) || (lParam & (1 << 29)) != 0;
    const bool chord = isDown(VK_CONTROL) || altHeld;
    if (down) dropCharacterOf = noKey;

    if (chord || MapVirtualKeyW(key, MAPVK_VK_TO_CHAR) == 0) {
        if (offerKey(page, kindOf(message), key, lParam)) {
            if (down) dropCharacterOf = scanCodeOf(lParam);
            if (altHeld && key != VK_MENU) dropAltRelease = true;
            if (!down && key == VK_MENU) dropAltRelease = false;
            return true;
        }
    }
    if (!down && key == VK_MENU && dropAltRelease) {
        dropAltRelease = false;
        return true;
    }
    if (message == WM_KEYDOWN && key == VK_ESCAPE && !chord && pageEscapesFullScreen(page)) return true;
    if (message == WM_KEYDOWN && key == VK_TAB && !chord && !chromiumMode()) {
        tabThroughPage(page, isDown(VK_SHIFT));
        return true;
    }
    return false;
}

void pageMoveFocus(HWND page, int reason) {
    if (reason == moveFocusReasonNext)
        focusElement(page, 1);
    else if (reason == moveFocusReasonPrevious)
        focusElement(page, standin::pageElements);
    else if (const int element = focusedElement(page))
        focusElement(page, element);
}

void pageFocusLeft(int reason) { requestMoveFocus(nullptr, reason); }

LRESULT acceleratorCommand(HWND page, const void* data, DWORD size) {
    if (size != sizeof(UINT)) return standin::commandNotApplicable;
    UINT key;
    memcpy(&key, data, sizeof key);
    if (!controllerOpen(page)) return standin::commandNotApplicable;
    offerKey(page, keyEventKindKeyDown, key, static_cast<LPARAM>(1 | (MapVirtualKeyW(key, MAPVK_VK_TO_VSC) << 16)));
    return standin::commandDone;
}

LRESULT moveFocusRequestCommand(HWND page, const void* data, DWORD size) {
    int reason;
    if (size != sizeof reason) return standin::commandNotApplicable;
    memcpy(&reason, data, sizeof reason);
    if (reason != moveFocusReasonNext && reason != moveFocusReasonPrevious) return standin::commandNotApplicable;
    if (!controllerOpen(page)) return standin::commandNotApplicable;
    requestMoveFocus(page, reason);
    return standin::commandDone;
}
