// What the program does and says at each step of its life, the same in both
// front ends (the Windows one, *_win.cpp, and the GTK one, *_gtk.cpp): the
// start-up flags, the texts of the window and its boxes, and every log line
// of start-up, the window, the tabs and the browser's embedding. Each front
// end calls these and keeps only the window system's part.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "shell/error.h"
#include "shell/log.h"

// Set once each, never cleared: the browser's start-up phase has ended with
// the window still open; the main window has been destroyed.
extern bool startupDone;
extern bool windowClosed;

// The window's texts. Menu labels mark their mnemonic with '&', as Windows
// writes them; mnemonicLabel gives GTK's form.
inline constexpr const char* appCaption = "Quorvan v3";
inline constexpr const char* searchLabelText = "Search:";
inline constexpr const char* searchButtonText = "Search";
inline constexpr const char* menuFileLabel = "&File";
inline constexpr const char* menuExitLabel = "E&xit";
inline constexpr const char* menuOpenInBrowserLabel = "Open in &browser";
inline constexpr const char* menuEditEnginesLabel = "&Edit engines...";
inline constexpr const char* menuHelpLabel = "&Help";
inline constexpr const char* menuViewLogLabel = "&View log file";
inline constexpr const char* menuAboutLabel = "&About Quorvan...";
inline constexpr const char* aboutCaption = "About Quorvan v3";
inline constexpr const char* aboutText =
    "Quorvan v3\nMulti-engine search: Google, Yahoo, Bing and arXiv\n\n"
    "Made by the Quorvan developers at Belmoth.";
// When the data folder cannot be written (the Linux program says so once).
inline constexpr const char* dataFolderMessage =
    "Quorvan v3 cannot write to its data folder. Cookies and other site data are kept only until the "
    "program ends, and the log goes to standard error.";
// When quitting and the page asks the user to confirm leaving it.
inline constexpr const char* leavePageQuestion = "Leave this page?";
inline constexpr const char* leavePageDetail = "The page asks you to confirm: changes you made may not be saved.";
inline constexpr const char* leavePageButton = "&Leave";
inline constexpr const char* stayOnPageButton = "&Stay";
// The title while the browser starts.
std::string startingBrowserTitle();

// "E&xit" as GTK marks a mnemonic, "E_xit"; a literal underscore is doubled
// so that it stays one, and "&&" is a literal ampersand.
std::string mnemonicLabel(std::string_view windowsLabel);

// Start-up's lines, in the order a normal run writes them.
void logStarting();
void logScreenDpi(int64_t dpi);
// Logs the browser runtime's version ("WebView2", "WebKitGTK") and the error
// of asking for it; true when a runtime is there to use.
bool runtimeFound(std::string_view runtime, const std::string& version, const Error& err);
void logMainWindowFailed();
// The data or cache folder cannot be written (`why`); the program goes on.
void logDataFolderUnwritable(std::string_view why);
void logCacheFolderUnwritable(std::string_view why);
void logMainWindowShown();
void logExit();

// The main window is being destroyed: sets windowClosed and says so.
void mainWindowDestroyed();
// The start-up watchdog has fired: true (and logged) when the user is to be
// warned, that is while the browser is still starting and the window is open.
bool startupWatchdogWarns();

// The selected engine's page is to be shown: logs it and gives its address.
const std::string& tabToShow();

// The browser's embedding.
void logEmbedStarting(const std::string& folder);
void logEmbedReady(std::chrono::nanoseconds took);
void logEmbedFailed(std::chrono::nanoseconds took);
void logEmbedPanic(std::string_view what);
// The browser's bounds as read back from it (null when it gave none), with
// the page area that the last layout left (app/layout.h).
void logBrowserBounds(const rect* bounds, const Error& err);
void logResizeFailed(const Error& err);
// A navigation of the browser has completed, successfully or not: logs it and
// tells whether the title's loading note is to go (only once start-up has
// ended, and never after the window is gone).
bool navigationCompleted();
