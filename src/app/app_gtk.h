// The Linux program's widgets and the functions that tie the window, the
// search and the browser together: the GTK twin of app.h.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "app/program.h"

struct gtkWebHost;
struct gtkFindBar;
struct gtkDownloadBar;

extern std::string dataDir;
extern GtkWidget* mainWindow;    // the toplevel; null until created
extern GtkWidget* contentBox;    // everything below the menu bar, as the Windows client area
extern GtkWidget* searchEntry;
extern GtkWidget* searchButton;
extern GtkWidget* tabStrip;      // a notebook of one empty page per engine: only its tabs show
extern GtkWidget* menuBar;
extern GtkWidget* searchRow;     // the label, the search box and the button
extern gtkWebHost* browser;      // the one web view host, null until embedding has succeeded
extern gtkFindBar* findBar;      // below the page, with the browser
extern gtkDownloadBar* downloadBar;  // under the tab strip, with the browser

// The main window with its menu bar, search row and tab strip, shown (window_gtk).
void createMainWindow();
void showAbout();
// Says once, in a small message over the main window, that the data folder
// cannot be written (`why`) and what that means for this run.
void showDataFolderMessage(const std::string& why);
// Every key pressed in the main window, before the focused widget sees it:
// the program's own keys are taken, all others go on (keys_gtk).
gboolean onMainWindowKey(GtkWidget* window, GdkEventKey* event, gpointer);
// Tab and Shift+Tab, as the window's move-focus: the program's focus order (keys_gtk).
gboolean onMoveFocus(GtkWindow* window, GtkDirectionType direction, gpointer);
// The mouse's back and forward buttons, and Ctrl+wheel, over the page (keys_gtk).
gboolean onPageButton(GtkWidget* view, GdkEventButton* event, gpointer);
gboolean onPageScroll(GtkWidget* view, GdkEventScroll* event, gpointer);
// The engine's own walk out of the page, stopped for move-focus to do it (keys_gtk).
gboolean onWindowFocus(GtkWidget* window, GtkDirectionType direction, gpointer);
// The page area that the last layout left (pageTop, clientWidth and
// clientHeight of app/layout.h), read from the widgets.
void rememberPageArea();

// File > Exit and closing the window: the page is asked first, and may have
// the user confirm; the program ends once it lets go, or does not answer in
// time (quit_gtk).
void quitProgram();
// The view's part in quitting: its close request and the page's question.
void watchClosing(gtkWebHost& host);

// The search's window half (search_gtk).
void doSearch();
void showTab();
void updateTitle(bool loading);

// A page's full screen: the window's own rows hide while it lasts, and come
// back, the window out of full screen, when it ends (fullscreen_gtk).
void followFullScreen(gtkWebHost& host);

// The engines file (engines_gtk): read at start-up before the tab strip is
// filled; what it had to say shown once the window is up, over it; File >
// Edit engines... And File > Open in browser.
void readEnginesFile();
void showEnginesFileMessage();
void editEnginesFile();
void openPageInBrowser();

// Putting the browser into the page area (embed_gtk): the sites' data in
// `dataFolder`, in memory only when it is empty, their cache in `cacheFolder`.
bool embedBrowser(const std::string& dataFolder, const std::string& cacheFolder);
