// Loaded into the running program by the window tests. Wine does not carry
// WM_NOTIFY from one process to another, so a test has a thread of the program
// send it: the notification header then lives in the program's own memory, as
// it does when a control of the program sends it. And a few calls only mean
// something on the window's own thread; a hook runs them there.
#include <windows.h>

#include "window_inside.h"

namespace {

HMODULE self;
KillTimerRequest* killRequest;  // the request the hook is to serve, while one is sent

// Marks the message that asks the hook to act; it reaches the window procedure
// afterwards, which passes it on to DefWindowProcW.
UINT killTimerMessage() {
    static const UINT message = RegisterWindowMessageW(L"QuorvanTestKillTimerInside");
    return message;
}

LRESULT CALLBACK onWindowThread(int code, WPARAM wParam, LPARAM lParam) {
    const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && killRequest && sent->message == killTimerMessage() && sent->hwnd == killRequest->window) {
        killRequest->killed = KillTimer(sent->hwnd, killRequest->timerId);
        killRequest->ran = TRUE;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

extern "C" __declspec(dllexport) DWORD WINAPI sendFromInside(void* argument) {
    auto* request = static_cast<InsideRequest*>(argument);
    DWORD_PTR result = 0;
    request->delivered = SendMessageTimeoutW(request->window, request->message, request->wParam, request->lParam,
                                             SMTO_NORMAL, request->timeoutMs, &result) != 0;
    request->result = static_cast<LRESULT>(result);
    return 0;
}

extern "C" __declspec(dllexport) DWORD WINAPI killTimerInside(void* argument) {
    auto* request = static_cast<KillTimerRequest*>(argument);
    const DWORD thread = GetWindowThreadProcessId(request->window, nullptr);
    HHOOK hook = thread ? SetWindowsHookExW(WH_CALLWNDPROC, onWindowThread, self, thread) : nullptr;
    if (!hook) return 0;
    killRequest = request;
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(request->window, killTimerMessage(), 0, 0, SMTO_NORMAL, 10000, &ignored);
    killRequest = nullptr;
    UnhookWindowsHookEx(hook);
    return 0;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
    if (reason == DLL_PROCESS_ATTACH) self = instance;
    return TRUE;
}
