// Process-wide handles, flags and helpers of the application shell (Windows side).
#pragma once

#include <windows.h>

#include <string>

extern std::string dataDir;
extern HINSTANCE appInstance;
extern HWND mainWnd, labelWnd, editWnd, searchBtn, tabWnd;
extern HFONT uiFont;
extern WNDPROC origEditProc;
extern bool startupDone;
extern bool windowClosed;

inline constexpr int idSearch = 1001;
inline constexpr int idEdit = 1002;
inline constexpr int idTabs = 1003;
inline constexpr int idLabel = 1004;
inline constexpr int idAbout = 2001;
inline constexpr int idExit = 2002;
inline constexpr int idViewLog = 2003;
inline constexpr UINT_PTR startupTimer = 1;

inline constexpr const char* appCaption = "Quorvan v3";
inline constexpr const char* mainClassName = "QuorvanMain";
// The runtime's download page, as the vendor writes it.
inline constexpr const char* runtimeDownloadURL = "https://developer.microsoft.com/microsoft-edge/webview2/";
inline constexpr const char* runtimeDownloadHostPath = "developer.microsoft.com/microsoft-edge/webview2";

// UTF-8 to a NUL-terminated wide string owned by keepAlive until the process ends.
const wchar_t* pw(const std::string& text);
void msgBox(const std::string& caption, const std::string& text, UINT flags);
HWND createWindow(DWORD exStyle, const wchar_t* className, const wchar_t* text, DWORD style,
                  int x, int y, int width, int height, HWND parent, HMENU menuOrId);
void registerClass(const std::string& className, WNDPROC proc, HBRUSH background);
std::string getText(HWND window);

LRESULT CALLBACK mainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK editProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
HMENU buildMenu();
void showAbout();
