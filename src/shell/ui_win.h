// Window-system services any Windows program of ours would reuse: the owner
// of message boxes, the wide strings handed to the window system, and thin
// wrappers for creating windows and reading their texts.
#pragma once

#include <windows.h>

#include <string>

extern HINSTANCE appInstance;  // the executable's module handle
extern HWND mainWnd;           // the main window, owner of every message box; 0 before it exists

// UTF-8 as a wide string for a call that copies the text before it returns
// (window texts, message boxes, menu and tab labels, the font's face name,
// the shell's arguments): pass .c_str() and let the string go afterwards.
std::wstring wideText(const std::string& text);
// UTF-8 to a NUL-terminated wide string owned by keepAlive until the process
// ends, for the few strings the window system may keep pointing to.
const wchar_t* pw(const std::string& text);
void msgBox(const std::string& caption, const std::string& text, UINT flags);
HWND createWindow(DWORD exStyle, const wchar_t* className, const wchar_t* text, DWORD style,
                  int x, int y, int width, int height, HWND parent, HMENU menuOrId);
void registerClass(const std::string& className, WNDPROC proc, HBRUSH background);
std::string getText(HWND window);
