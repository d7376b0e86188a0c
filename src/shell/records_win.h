// The mirrored records must match the window system's structures exactly,
// since they are handed to it by address.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstddef>

#include "shell/records.h"

// Compares offset and size at compile time, so a mismatch stops the build and costs nothing at run
// time. Types are not compared: a void* passes for any handle of the same width.
#define QUORVAN_SAME_FIELD(ours, field, theirs, theirField)                   \
    static_assert(offsetof(ours, field) == offsetof(theirs, theirField) &&    \
                  sizeof(ours::field) == sizeof(theirs::theirField))

static_assert(sizeof(rect) == sizeof(RECT));
QUORVAN_SAME_FIELD(rect, Left, RECT, left);
QUORVAN_SAME_FIELD(rect, Bottom, RECT, bottom);

// The 80 holds only with 8-byte pointers: 24 bytes up to WndExtra, then seven pointers of 8. A
// 32-bit build therefore stops here.
static_assert(sizeof(wndClassEx) == sizeof(WNDCLASSEXW) && sizeof(wndClassEx) == 80);
QUORVAN_SAME_FIELD(wndClassEx, WndProc, WNDCLASSEXW, lpfnWndProc);
QUORVAN_SAME_FIELD(wndClassEx, Instance, WNDCLASSEXW, hInstance);
QUORVAN_SAME_FIELD(wndClassEx, Background, WNDCLASSEXW, hbrBackground);
QUORVAN_SAME_FIELD(wndClassEx, ClassName, WNDCLASSEXW, lpszClassName);
QUORVAN_SAME_FIELD(wndClassEx, IconSm, WNDCLASSEXW, hIconSm);

static_assert(sizeof(initCommonControlsEx) == sizeof(INITCOMMONCONTROLSEX));
QUORVAN_SAME_FIELD(initCommonControlsEx, ICC, INITCOMMONCONTROLSEX, dwICC);

// PszText sits at offset 16, not 12, because the compiler pads after three 4-byte fields to align
// the pointer.
static_assert(sizeof(tcItem) == sizeof(TCITEMW));
QUORVAN_SAME_FIELD(tcItem, PszText, TCITEMW, pszText);
QUORVAN_SAME_FIELD(tcItem, IImage, TCITEMW, iImage);
QUORVAN_SAME_FIELD(tcItem, LParam, TCITEMW, lParam);

static_assert(sizeof(msg) == sizeof(MSG));
QUORVAN_SAME_FIELD(msg, Message, MSG, message);
QUORVAN_SAME_FIELD(msg, LParam, MSG, lParam);
QUORVAN_SAME_FIELD(msg, Time, MSG, time);
QUORVAN_SAME_FIELD(msg, Pt, MSG, pt);

#undef QUORVAN_SAME_FIELD

// Nothing is copied: the system reads and writes the caller's own record, which must outlive the
// use.
inline RECT* asRECT(rect* r) { return reinterpret_cast<RECT*>(r); }
inline MSG* asMSG(msg* m) { return reinterpret_cast<MSG*>(m); }
// Works without conversion because wchar_t is 16 bits wide on Windows.
inline const wchar_t* asWide(const char16_t* s) { return reinterpret_cast<const wchar_t*>(s); }
