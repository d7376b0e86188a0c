// Entry point: the start-up sequence and the message loop. One thread does
// everything; it owns the COM apartment and every window.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include "app/app.h"
#include "app/layout.h"
#include "browser/loader.h"
#include "search/engines.h"
#include "search/search.h"
#include "shell/log.h"
#include "shell/paths.h"
#include "shell/unicode.h"

// Start-up prepares the process-wide state first (data folder, log, COM, DPI), then checks for the
// browser runtime, builds the window and embeds the browser before entering the message loop. The
// handles defined here are filled while the window is being built, and layout, key handling and
// focus code use them afterwards. A missing runtime or a failed main window ends the process
// early. A browser that does not become ready does not: the window stays up and messages are still
// served.
std::string dataDir;
HWND labelWnd = nullptr, editWnd = nullptr, searchBtn = nullptr, tabWnd = nullptr;
HFONT uiFont = nullptr;
WNDPROC origEditProc = nullptr;

// Asks twice: the first call gives the size with the terminating null, the second the length
// without it, so the resize cuts the null off. A five-letter value gives 6, then 5. An unset
// variable gives an empty string.
static std::string environmentVariable(const wchar_t* name) {
    DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
    if (n == 0) return {};
    std::u16string value(n, u'\0');
    n = GetEnvironmentVariableW(name, reinterpret_cast<wchar_t*>(value.data()), n);
    value.resize(n);
    return utf16ToUtf8(value);
}

static bool runtimeInstalled() {
    Error err;
    std::string version = installedRuntimeVersion(err);
    return runtimeFound("WebView2", version, err);
}

static void showRuntimeMissing() {
    msgBox(appCaption,
           std::string("Quorvan needs the Microsoft Edge WebView2 Runtime, which was not found on this PC.\n\n"
                       "Download the free \"Evergreen Standalone Installer\" from:\n") +
               runtimeDownloadURL + "\n\nInstall it, then start Quorvan again.",
           MB_OK | MB_ICONINFORMATION);
}

// The four controls are placed by the first layout; they start at 0, 0, 10 by 10.
static void createControls() {
    auto child = [](const char* cls, const char* text, DWORD exStyle, DWORD style, int id) {
        return createWindow(exStyle, wideText(cls).c_str(), wideText(text).c_str(), style, 0, 0, 10, 10, mainWnd,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)));
    };
    labelWnd = child("STATIC", searchLabelText, 0, 0x50000200, idLabel);
    editWnd = child("EDIT", "", WS_EX_CLIENTEDGE, 0x50010080, idEdit);
    searchBtn = child("BUTTON", searchButtonText, 0, 0x50010001, idSearch);
    tabWnd = child(WC_TABCONTROLA, "", 0, 0x54010000, idTabs);
}

static void insertTabs() {
    // Tabs go in by engine index, so a tab's position is its engine's index; the key handling
    // passes one number both to the tab control and to selectEngine.
    for (int i = 0; i < engineCount; i++) {
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        std::wstring name = wideText(engines[i].name);
        item.pszText = name.data();
        SendMessageW(tabWnd, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
    }
}

static void setFont() {
    // The height follows `dpi`: -12 at 96, -18 at 144. The controls keep only the handle, so the
    // font has to outlive them.
    uiFont = CreateFontW(static_cast<int>(fontHeight()), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET,
                         OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                         DEFAULT_PITCH | FF_DONTCARE, L"Segoe UI");
    for (HWND control : {labelWnd, editWnd, searchBtn, tabWnd})
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(uiFont), 1);
}

static bool createMainWindow() {
    const INITCOMMONCONTROLSEX icc{sizeof icc, ICC_TAB_CLASSES};
    InitCommonControlsEx(&icc);
    registerClass(mainClassName, mainProc, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));

    // On a 1920 by 1080 screen at 96 dpi this gives 1200 by 800 at 360, 140.
    box r = initialWindowRect(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    const wchar_t* className = pw(mainClassName);
    HMENU menu = buildMenu();
    mainWnd = createWindow(0, className, wideText(baseTitle).c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, static_cast<int>(r.x),
                           static_cast<int>(r.y), static_cast<int>(r.width), static_cast<int>(r.height), nullptr,
                           menu);
    if (!mainWnd) {
        logMainWindowFailed();
        msgBox(appCaption, "Could not create the main window.", MB_ICONERROR);
        return false;
    }
    createControls();
    insertTabs();
    setFont();
    origEditProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(editWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(editProc)));
    for (HWND control : {searchBtn, tabWnd}) SetWindowSubclass(control, controlKeysProc, 0, 0);
    // Needs all the controls to exist, and runs before the window is shown so that they never
    // appear at their provisional size.
    layout();
    ShowWindow(mainWnd, SW_SHOW);
    UpdateWindow(mainWnd);
    SetFocus(editWnd);
    logMainWindowShown();
    return true;
}

static void runMessageLoop() {
    MSG m{};
    // GetMessageW returns 0 for WM_QUIT and -1 on failure; the signed comparison ends the loop on
    // both.
    while (static_cast<int32_t>(GetMessageW(&m, nullptr, 0, 0)) > 0) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

// Everything up to the message loop; returns when the process should end.
// COM is uninitialised by the caller, exactly once, on every way out.
static void run() {
    // Made full before anything uses it: the runtime would take a relative
    // folder against the executable's folder, the log against the current one.
    dataDir = fullPath(joinWindowsPath({environmentVariable(L"LOCALAPPDATA"), "Belmoth", "Quorvan3"}));
    openLog(dataDir);
    logStarting();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    struct comScope {
        // Being a local of run, it is destroyed on each return below, early ones included.
        ~comScope() { CoUninitialize(); }
    } com;
    // Must precede screenDPI: Windows reports 96 to a process that is not DPI aware, whatever the
    // scaling.
    SetProcessDPIAware();
    dpi = screenDPI();
    logScreenDpi(dpi);
    appInstance = GetModuleHandleW(nullptr);
    resetCurrentURLs();

    if (!runtimeInstalled()) {
        showRuntimeMissing();
        return;
    }
    if (!createMainWindow()) return;

    SetTimer(mainWnd, startupTimer, 45000, nullptr);
    SetWindowTextW(mainWnd, wideText(startingBrowserTitle()).c_str());
    bool ready = embedBrowser(dataDir);
    // The window can be gone by the time embedBrowser returns; the steps below would then act on a
    // destroyed window.
    if (windowClosed) return;
    KillTimer(mainWnd, startupTimer);
    startupDone = true;
    updateTitle(ready);
    SetFocus(editWnd);
    runMessageLoop();
    logExit();
}

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    run();
    return 0;
}
