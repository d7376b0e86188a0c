// Loaded into the running program by the window tests. Wine does not carry
// WM_NOTIFY from one process to another, so a test has a thread of the program
// send it: the notification header then lives in the program's own memory, as
// it does when a control of the program sends it.
#include <windows.h>

#include "window_inside.h"

extern "C" __declspec(dllexport) DWORD WINAPI sendFromInside(void* argument) {
    auto* request = static_cast<InsideRequest*>(argument);
    DWORD_PTR result = 0;
    request->delivered = SendMessageTimeoutW(request->window, request->message, request->wParam, request->lParam,
                                             SMTO_NORMAL, request->timeoutMs, &result) != 0;
    request->result = static_cast<LRESULT>(result);
    return 0;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD, void*) { return TRUE; }
