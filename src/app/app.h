// The program's own process-wide state: the main window's controls, the
// start-up flags, the identifiers, and the functions that tie the window, the
// search and the browser together.
#pragma once

#include <windows.h>

#include <string>

#include "app/program.h"
#include "shell/ui_win.h"

struct webHost;
enum class focusPlace;
enum class pageEntry;

extern std::string dataDir;
extern HWND labelWnd, editWnd, searchBtn, tabWnd;
extern HFONT uiFont;
extern WNDPROC origEditProc;
extern webHost* browser;  // the one web view host, null until embedding starts; ready() once live

inline constexpr int idSearch = 1001;
inline constexpr int idEdit = 1002;
inline constexpr int idTabs = 1003;
inline constexpr int idLabel = 1004;
inline constexpr int idAbout = 2001;
inline constexpr int idExit = 2002;
inline constexpr int idViewLog = 2003;
inline constexpr int idOpenInBrowser = 2005;
inline constexpr int idEditEngines = 2006;
inline constexpr UINT_PTR startupTimer = 1;
// Posted to the main window: one of the program's keys pressed in the page
// (wParam the keyCommand, lParam the engine), carried out after the browser's
// key event has had its answer.
inline constexpr UINT pageKeyMessage = WM_APP + 1;
// Posted to the main window: the browser could not be started; the box says so, once a run.
inline constexpr UINT browserFailedMessage = WM_APP + 2;

inline constexpr const char* mainClassName = "QuorvanMain";
// The runtime's download page, as the vendor writes it.
inline constexpr const char* runtimeDownloadURL = "https://developer.microsoft.com/microsoft-edge/webview2/";
inline constexpr const char* runtimeDownloadHostPath = "developer.microsoft.com/microsoft-edge/webview2";

// The main window and its controls (window_win, edit_win, menu_win).
LRESULT CALLBACK mainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK editProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
HMENU buildMenu();
void showAbout();

// The places that hold the keyboard focus (focus_win).
focusPlace placeOf(HWND window);
void focusOn(focusPlace place, pageEntry entry);

// The program's keys (keys_win): the button's and the tab strip's procedure,
// the edit box's share of them, and the page's keys and its focus handed back.
LRESULT CALLBACK controlKeysProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR);
bool onControlKey(HWND control, UINT msg, WPARAM wParam, LPARAM lParam);
bool onPageKey(unsigned virtualKey, bool repeat);
void onPostedPageKey(WPARAM command, LPARAM engine);
void onPageFocusLeaving(bool next);

// The search's window half (search_win).
void doSearch();
void showTab();
// The engine at `index` is selected: what a click on its tab does.
void selectEngine(int index);
void updateTitle(bool loading);

// The engines file (engines_win): read at start-up before the tab strip is
// filled; what it had to say shown once the window is up, over it; File >
// Edit engines... And File > Open in browser.
void readEnginesFile();
void showEnginesFileMessage();
void editEnginesFile();
void openPageInBrowser();

// A page's full screen (fullscreen_win): the rows hidden and the monitor
// covered, or everything as it was before.
void setFullScreen(bool full);
bool inFullScreen();

// Putting the browser into the page area (embed_win).
bool embedBrowser(const std::string& folder);
// The error box over the main window: the browser could not be started.
void showBrowserFailed();
