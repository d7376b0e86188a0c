// The program's own process-wide state: the main window's controls, the
// start-up flags, the identifiers, and the functions that tie the window, the
// search and the browser together.
#pragma once

#include <windows.h>

#include <string>

#include "app/program.h"
#include "shell/ui_win.h"

struct webHost;

extern std::string dataDir;
extern HWND labelWnd, editWnd, searchBtn, tabWnd;
extern HFONT uiFont;
extern WNDPROC origEditProc;
extern webHost* browser;  // the one web view host, null until embedding has succeeded

inline constexpr int idSearch = 1001;
inline constexpr int idEdit = 1002;
inline constexpr int idTabs = 1003;
inline constexpr int idLabel = 1004;
inline constexpr int idAbout = 2001;
inline constexpr int idExit = 2002;
inline constexpr int idViewLog = 2003;
inline constexpr UINT_PTR startupTimer = 1;

inline constexpr const char* mainClassName = "QuorvanMain";
// The runtime's download page, as the vendor writes it.
inline constexpr const char* runtimeDownloadURL = "https://developer.microsoft.com/microsoft-edge/webview2/";
inline constexpr const char* runtimeDownloadHostPath = "developer.microsoft.com/microsoft-edge/webview2";

// The main window and its controls (window_win, edit_win, menu_win).
LRESULT CALLBACK mainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK editProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
HMENU buildMenu();
void showAbout();

// The search's window half (search_win).
void doSearch();
void showTab();
void updateTitle(bool loading);

// Putting the browser into the page area (embed_win).
bool embedBrowser(const std::string& folder);
// The error box over the main window: the browser could not be started.
void showBrowserFailed();
