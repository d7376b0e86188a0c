// The request that a test writes into the program's memory for the thread
// that sends a message from inside the program (window_inside_dll.cpp).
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
