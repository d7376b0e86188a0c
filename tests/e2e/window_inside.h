// The requests that a test writes into the program's memory for the threads
// that act from inside the program (window_inside_dll.cpp).
#pragma once

#include <windows.h>

struct InsideRequest {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    UINT timeoutMs;
    BOOL delivered;  // written by the sender
    LRESULT result;  // written by the sender
};

// KillTimer(window, timerId) on the window's own thread: timers belong to the
// thread that set them, so only there does KillTimer tell whether one exists.
struct KillTimerRequest {
    HWND window;
    UINT_PTR timerId;
    BOOL ran;     // written inside: the call was made on the window's thread
    BOOL killed;  // written inside: what KillTimer returned
};
