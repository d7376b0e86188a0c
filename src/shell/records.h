// Records that mirror window-system structures field for field. They carry no
// Windows types so portable code can use them; records_win.h checks each
// layout against the real structure.
#pragma once

#include <cstdint>

struct rect {
    int32_t Left, Top, Right, Bottom;
};

struct point {
    int32_t X, Y;
};

struct wndClassEx {
    uint32_t Size;
    uint32_t Style;
    void* WndProc;
    int32_t ClsExtra;
    int32_t WndExtra;
    void* Instance;
    void* Icon;
    void* Cursor;
    void* Background;
    const char16_t* MenuName;
    const char16_t* ClassName;
    void* IconSm;
};

struct initCommonControlsEx {
    uint32_t Size;
    uint32_t ICC;
};

struct tcItem {
    uint32_t Mask;
    uint32_t DwState;
    uint32_t DwStateMask;
    const char16_t* PszText;
    int32_t CchTextMax;
    int32_t IImage;
    intptr_t LParam;
};

struct msg {
    void* Hwnd;
    uint32_t Message;
    uintptr_t WParam;
    intptr_t LParam;
    uint32_t Time;
    point Pt;
};
