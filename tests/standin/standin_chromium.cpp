// The stand-in's "chromium" mode: the web view is a page of a real headless
// Chromium, reached through the bridge (tests/live/bridge.js) over a TCP
// connection on 127.0.0.1, whose port the harness gives in QUORVAN_BRIDGE_PORT.
//
// The socket reports to a message-only window of ours (WSAAsyncSelect), so
// whatever the page does reaches the program from its own message
// dispatching on its own thread, never inside the call that caused it, as
// with the real runtime. The page area window paints the pictures the bridge
// sends and passes mouse and keyboard input back to the page.
#include <winsock2.h>
#include <windows.h>
#include <wincodec.h>
#include <windowsx.h>

#include <initializer_list>
#include <map>

#include "standin_com.h"

static constexpr UINT socketMessage = WM_APP + 2;
static constexpr UINT handleNextMessage = WM_APP + 3;  // handle the next item of the inbox
static constexpr const wchar_t* bridgeClass = L"QuorvanStandInBridge";

static SOCKET bridgeSocket = INVALID_SOCKET;
static HWND bridgeWnd = nullptr;
static std::string outbox;  // what the socket did not take yet
static std::string inbox;   // received; handled up to inboxStart
static size_t inboxStart = 0;
static size_t pictureBytes = 0;  // bytes of a picture still to come after its "frame" line
static bool handlingPosted = false;  // a handleNextMessage is on its way

// The last picture of the page, as a DIB section the page window paints.
static HBITMAP picture = nullptr;
static SIZE pictureSize = {};

bool chromiumMode() {
    static const bool on = setting(standin::modeVariable) == standin::modeChromium;
    return on;
}

// ---- The line protocol: fields separated by spaces, with \\, \r, \n and \s escaped ----

// The journal's escapes, and spaces as \s.
static std::string encodeField(std::string_view text) {
    std::string out;
    for (char c : standin::escapeJournalText(text)) {
        if (c == ' ')
            out += "\\s";
        else
            out += c;
    }
    return out;
}

static std::string decodeField(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        char c = text[++i];
        out += c == 'r' ? '\r' : c == 'n' ? '\n' : c == 's' ? ' ' : c;
    }
    return out;
}

static std::vector<std::string> splitFields(std::string_view line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t space = line.find(' ', start);
        fields.push_back(decodeField(line.substr(start, space - start)));
        if (space == std::string_view::npos) return fields;
        start = space + 1;
    }
}

static void flush() {
    while (!outbox.empty() && bridgeSocket != INVALID_SOCKET) {
        int sent = send(bridgeSocket, outbox.data(), static_cast<int>(std::min<size_t>(outbox.size(), 1 << 20)), 0);
        if (sent == SOCKET_ERROR) {
            if (WSAGetLastError() != WSAEWOULDBLOCK) journal("fault bridge send failed: " + std::to_string(WSAGetLastError()));
            return;  // FD_WRITE says when to go on
        }
        outbox.erase(0, static_cast<size_t>(sent));
    }
}

static void sendLine(std::initializer_list<std::string_view> fields) {
    bool first = true;
    for (std::string_view field : fields) {
        if (!first) outbox += ' ';
        outbox += encodeField(field);
        first = false;
    }
    outbox += '\n';
    flush();
}

// ---- What the program asks of the page ----

void bridgeNavigate(UINT64 id, const wchar_t* uri) { sendLine({"navigate", std::to_string(id), narrow(uri)}); }
void bridgeAddScript(const wchar_t* script) { sendLine({"script", narrow(script)}); }
void bridgePostMessage(const wchar_t* text) { sendLine({"post", narrow(text)}); }
void bridgeBounds(int width, int height) { sendLine({"bounds", std::to_string(width), std::to_string(height)}); }
void bridgeVisible(bool visible) { sendLine({"visible", visible ? "1" : "0"}); }
void bridgeReload(UINT64 id, const std::wstring& uri) { sendLine({"reload", std::to_string(id), narrow(uri.c_str())}); }
void bridgeCrash() { sendLine({"crash"}); }

// ---- Pictures of the page ----

// Decodes a PNG into a top-down 32-bit DIB section; null when WIC cannot read it.
static HBITMAP decodePicture(const BYTE* png, size_t size, SIZE& dimensions) {
    IWICImagingFactory* factory = nullptr;
    IWICStream* stream = nullptr;
    IWICBitmapDecoder* decoder = nullptr;
    IWICBitmapFrameDecode* frame = nullptr;
    IWICBitmapSource* converted = nullptr;
    HBITMAP bitmap = nullptr;
    UINT width = 0, height = 0;
    bool ok = SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                         IID_IWICImagingFactory, reinterpret_cast<void**>(&factory))) &&
              SUCCEEDED(factory->CreateStream(&stream)) &&
              SUCCEEDED(stream->InitializeFromMemory(const_cast<BYTE*>(png), static_cast<DWORD>(size))) &&
              SUCCEEDED(factory->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnDemand, &decoder)) &&
              SUCCEEDED(decoder->GetFrame(0, &frame)) &&
              SUCCEEDED(WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, frame, &converted)) &&
              SUCCEEDED(converted->GetSize(&width, &height)) && width > 0 && height > 0;
    if (ok) {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = static_cast<LONG>(width);
        info.bmiHeader.biHeight = -static_cast<LONG>(height);
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (bitmap && FAILED(converted->CopyPixels(nullptr, width * 4, width * height * 4, static_cast<BYTE*>(bits)))) {
            DeleteObject(bitmap);
            bitmap = nullptr;
        }
        dimensions = {static_cast<LONG>(width), static_cast<LONG>(height)};
    }
    for (IUnknown* object : std::initializer_list<IUnknown*>{converted, frame, decoder, stream, factory})
        if (object) object->Release();
    return bitmap;
}

static void showPicture(const std::string& png) {
    SIZE size = {};
    HBITMAP decoded = decodePicture(reinterpret_cast<const BYTE*>(png.data()), png.size(), size);
    if (!decoded) {
        journal("fault bridge picture not decodable");
        return;
    }
    if (picture) DeleteObject(picture);
    picture = decoded;
    pictureSize = size;
    journal("event picture " + std::to_string(size.cx) + "x" + std::to_string(size.cy));
    if (HWND page = viewPage(currentView)) InvalidateRect(page, nullptr, FALSE);
}

// ---- Windows the page opened and the host left alone ----

// The runtime opens such a window as a top-level pop-up of its own; the
// stand-in's shows the address it was opened for.
static void openPopup(const std::wstring& uri) {
    static bool registered = false;
    if (!registered) {
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof wc;
        wc.hInstance = standinModule;
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = standin::popupClass;
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        RegisterClassExW(&wc);
        registered = true;
    }
    HWND popup = CreateWindowExW(0, standin::popupClass, uri.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                 CW_USEDEFAULT, 640, 480, nullptr, nullptr, standinModule, nullptr);
    if (popup) ShowWindow(popup, SW_SHOWNA);
}

// ---- What the page reports ----

// The runtime's web error status for Chromium's error text.
static int webErrorStatus(std::string_view error) {
    static const std::map<std::string_view, int> statuses = {
        {"net::ERR_CONNECTION_REFUSED", webErrorStatusCannotConnect},
        {"net::ERR_ADDRESS_UNREACHABLE", webErrorStatusCannotConnect},
        {"net::ERR_NAME_NOT_RESOLVED", webErrorStatusHostNameNotResolved},
        {"net::ERR_TIMED_OUT", webErrorStatusTimeout},
        {"net::ERR_CONNECTION_TIMED_OUT", webErrorStatusTimeout},
        {"net::ERR_CONNECTION_RESET", webErrorStatusConnectionReset},
        {"net::ERR_ABORTED", webErrorStatusOperationCanceled},
        {"net::ERR_CERT_AUTHORITY_INVALID", webErrorStatusCertificateIsInvalid},
    };
    auto found = statuses.find(error);
    return found == statuses.end() ? webErrorStatusUnknown : found->second;
}

static void handleLine(const std::string& line) {
    std::vector<std::string> f = splitFields(line);
    const std::string& name = f[0];
    if (name == "frame" && f.size() == 4) {
        pictureBytes = strtoull(f[3].c_str(), nullptr, 10);
        return;
    }
    if (name == "ready") {
        journal("event bridge ready");
        return;
    }
    if (!currentView) return;
    if (name == "source" && f.size() == 2) {
        viewSourceChanged(currentView, widen(f[1]));
    } else if (name == "message" && f.size() == 4) {
        viewMessageFrom(currentView, widen(f[2]), widen(f[3]), f[1] == "1");
    } else if (name == "starting" && f.size() == 4) {
        viewNavigationStarting(currentView, widen(f[3]), f[1] == "1", f[2] == "1");
    } else if (name == "completed" && f.size() == 4) {
        bool success = f[2] == "1";
        viewNavigationCompleted(currentView, strtoull(f[1].c_str(), nullptr, 10), success,
                                success ? 0 : webErrorStatus(f[3]));
    } else if (name == "crashed" && f.size() == 1) {
        viewProcessFailed(currentView, processFailedKindRenderProcessExited);
    } else if (name == "focusleft" && f.size() == 2) {
        pageFocusLeft(f[1] == "2" ? moveFocusReasonPrevious : moveFocusReasonNext);
    } else if (name == "newwindow" && f.size() == 2) {
        std::wstring uri = widen(f[1]);
        if (!viewNewWindowRequested(currentView, uri)) openPopup(uri);
    } else {
        journal("fault bridge line not understood: " + standin::escapeJournalText(line.substr(0, 80)));
    }
}

// Whether the inbox holds a whole item: a line, or all of a picture's bytes.
static bool itemWaiting() {
    return pictureBytes > 0 ? inbox.size() - inboxStart >= pictureBytes
                            : inbox.find('\n', inboxStart) != std::string::npos;
}

// Takes `length` bytes (and `skip` more) from the inbox; what was handled is
// dropped now and then, not at every item, so a long backlog costs no more per item.
static std::string takeFromInbox(size_t length, size_t skip = 0) {
    std::string item = inbox.substr(inboxStart, length);
    inboxStart += length + skip;
    if (inboxStart == inbox.size() || inboxStart > (1u << 16)) {
        inbox.erase(0, inboxStart);
        inboxStart = 0;
    }
    return item;
}

// Each item is an event of its own in the thread's queue, as the runtime
// raises them, so the window's other messages (input, painting, a test's
// probes) keep their turn however fast a page sends.
static void handleNext() {
    handlingPosted = false;
    // Taken out of the inbox first: a host's handler may dispatch messages, and so come back here.
    if (!itemWaiting()) return;
    if (pictureBytes > 0) {
        std::string png = takeFromInbox(pictureBytes);
        pictureBytes = 0;
        showPicture(png);
    } else {
        handleLine(takeFromInbox(inbox.find('\n', inboxStart) - inboxStart, 1));
    }
    if (itemWaiting() && !handlingPosted) handlingPosted = PostMessageW(bridgeWnd, handleNextMessage, 0, 0);
}

// Once per FD_READ (Winsock tells again while data remains); at FD_CLOSE, all that is left.
static void receive(bool closing) {
    char buffer[65536];
    for (;;) {
        int got = recv(bridgeSocket, buffer, sizeof buffer, 0);
        if (got > 0) {
            inbox.append(buffer, static_cast<size_t>(got));
            if (closing) continue;
        } else if (got == 0 || WSAGetLastError() != WSAEWOULDBLOCK) {
            journal("event bridge closed");
            closesocket(bridgeSocket);
            bridgeSocket = INVALID_SOCKET;
        }
        break;
    }
    if (itemWaiting() && !handlingPosted) handlingPosted = PostMessageW(bridgeWnd, handleNextMessage, 0, 0);
}

static LRESULT CALLBACK bridgeProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == socketMessage && static_cast<SOCKET>(wParam) == bridgeSocket) {
        switch (WSAGETSELECTEVENT(lParam)) {
            case FD_READ: receive(false); break;
            case FD_CLOSE: receive(true); break;
            case FD_WRITE: flush(); break;
        }
        return 0;
    }
    if (message == handleNextMessage) {
        handleNext();
        return 0;
    }
    return DefWindowProcW(wnd, message, wParam, lParam);
}

HRESULT connectBridge() {
    if (bridgeSocket != INVALID_SOCKET) return S_OK;
    std::wstring port = setting(standin::bridgePortVariable);
    int number = _wtoi(port.c_str());
    if (number <= 0 || number > 65535) {
        journal("fault bridge port not set");
        return E_FAIL;
    }
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return E_FAIL;
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(number));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (s == INVALID_SOCKET || connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        journal("fault bridge unreachable on port " + std::to_string(number));
        if (s != INVALID_SOCKET) closesocket(s);
        return HRESULT_FROM_WIN32(WSAECONNREFUSED);
    }
    BOOL noDelay = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);

    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.hInstance = standinModule;
    wc.lpfnWndProc = bridgeProc;
    wc.lpszClassName = bridgeClass;
    RegisterClassExW(&wc);
    bridgeWnd = CreateWindowExW(0, bridgeClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, standinModule, nullptr);
    bridgeSocket = s;
    if (!bridgeWnd || WSAAsyncSelect(s, bridgeWnd, socketMessage, FD_READ | FD_WRITE | FD_CLOSE) != 0) {
        journal("fault bridge notifications unavailable");
        closesocket(s);
        bridgeSocket = INVALID_SOCKET;
        return E_FAIL;
    }
    journal("event bridge connected");
    return S_OK;
}

// ---- The page area: painting and input ----

static int modifiersOf(WPARAM keys) {
    int modifiers = 0;
    if (GetKeyState(VK_MENU) < 0) modifiers |= 1;
    if ((keys & MK_CONTROL) || GetKeyState(VK_CONTROL) < 0) modifiers |= 2;
    if ((keys & MK_SHIFT) || GetKeyState(VK_SHIFT) < 0) modifiers |= 8;
    return modifiers;
}

static void sendMouse(const char* kind, const char* button, WPARAM keys, LPARAM at) {
    sendLine({"mouse", kind, std::to_string(GET_X_LPARAM(at)), std::to_string(GET_Y_LPARAM(at)), button,
              std::to_string(modifiersOf(keys)), kind[0] == 'm' ? "0" : "1"});
}

// The page's name of a key that types no character, or null.
static const char* keyName(WPARAM key) {
    switch (key) {
        case VK_RETURN: return "Enter";
        case VK_BACK: return "Backspace";
        case VK_TAB: return "Tab";
        case VK_ESCAPE: return "Escape";
        case VK_DELETE: return "Delete";
        case VK_LEFT: return "ArrowLeft";
        case VK_RIGHT: return "ArrowRight";
        case VK_UP: return "ArrowUp";
        case VK_DOWN: return "ArrowDown";
        case VK_HOME: return "Home";
        case VK_END: return "End";
        case VK_PRIOR: return "PageUp";
        case VK_NEXT: return "PageDown";
    }
    return nullptr;
}

// A character outside the first plane comes as two WM_CHAR messages, its
// surrogates, and reaches the page as one character. Controls are not typed.
static bool typeCharacter(wchar_t unit) {
    static wchar_t high = 0;
    if (IS_HIGH_SURROGATE(unit)) {
        high = unit;
        return true;
    }
    const wchar_t pair[2] = {high, unit};
    const bool paired = high && IS_LOW_SURROGATE(unit);
    high = 0;
    if (!paired && (unit < 0x20 || unit == 0x7F || IS_LOW_SURROGATE(unit))) return false;
    sendLine({"text", paired ? narrow(pair, 2) : narrow(&unit, 1)});
    return true;
}

static void paintPicture(HWND wnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(wnd, &ps);
    RECT area;
    GetClientRect(wnd, &area);
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, picture);
    BitBlt(dc, 0, 0, pictureSize.cx, pictureSize.cy, source, 0, 0, SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
    // What the picture does not cover yet, while the page catches up with a new size.
    RECT right = {pictureSize.cx, 0, area.right, area.bottom};
    RECT below = {0, pictureSize.cy, pictureSize.cx, area.bottom};
    FillRect(dc, &right, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    FillRect(dc, &below, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    EndPaint(wnd, &ps);
}

bool chromiumPageMessage(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT:
            if (!picture) return false;
            paintPicture(wnd);
            return true;
        case WM_LBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_RBUTTONDOWN:
            SetFocus(wnd);
            sendMouse("down", message == WM_LBUTTONDOWN ? "left" : message == WM_MBUTTONDOWN ? "middle" : "right",
                      wParam, lParam);
            return true;
        case WM_LBUTTONUP:
        case WM_MBUTTONUP:
        case WM_RBUTTONUP:
            sendMouse("up", message == WM_LBUTTONUP ? "left" : message == WM_MBUTTONUP ? "middle" : "right", wParam,
                      lParam);
            return true;
        case WM_MOUSEMOVE:
            sendMouse("move", "none", wParam, lParam);
            return true;
        case WM_MOUSEWHEEL: {
            POINT at = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ScreenToClient(wnd, &at);
            // One notch of the wheel scrolls a hundred pixels, downwards when the wheel turns towards the user.
            int delta = -GET_WHEEL_DELTA_WPARAM(wParam) * 100 / WHEEL_DELTA;
            sendLine({"wheel", std::to_string(at.x), std::to_string(at.y), "0", std::to_string(delta)});
            return true;
        }
        case WM_KEYDOWN:
        case WM_KEYUP:
            if (const char* name = keyName(wParam)) {
                sendLine({"key", message == WM_KEYDOWN ? "down" : "up", name, std::to_string(modifiersOf(0))});
                return true;
            }
            return false;
        case WM_CHAR:
            return typeCharacter(static_cast<wchar_t>(wParam));
    }
    return false;
}
