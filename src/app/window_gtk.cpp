// The main window of the Linux program: menu bar, the search row, the tab
// strip and, once embedded, the web view below it. Each signal gets one small
// handler that calls the shared steps (app/program.h, search/search.h).
#include <gdk/gdkkeysyms.h>

#include "app/app_gtk.h"
#include "app/layout.h"
#include "browser/webhost_gtk.h"
#include "search/engines.h"
#include "search/search.h"
#include "shell/log.h"

GtkWidget* mainWindow = nullptr;
GtkWidget* contentBox = nullptr;
GtkWidget* searchEntry = nullptr;
GtkWidget* searchButton = nullptr;
GtkWidget* tabStrip = nullptr;
GtkWidget* menuBar = nullptr;
GtkWidget* searchRow = nullptr;

namespace {

// Holding Enter down searches once: the key's repeats arrive as presses
// without a release in between. The release is watched on the whole window,
// as the focus may have left the entry by then, and leaving the window ends
// the hold as well.
bool enterHeld = false;

bool isEnter(guint key) { return key == GDK_KEY_Return || key == GDK_KEY_KP_Enter || key == GDK_KEY_ISO_Enter; }

// Enter in the entry, once the input method has had it: an Enter that
// confirms a composition never gets here.
void onEntryActivate(GtkEntry*, gpointer) {
    GdkEvent* event = gtk_get_current_event();
    const bool byKey = event && event->type == GDK_KEY_PRESS;
    if (event) gdk_event_free(event);
    if (byKey && enterHeld) return;
    enterHeld = byKey;
    doSearch();
}

gboolean onWindowKeyRelease(GtkWidget*, GdkEventKey* event, gpointer) {
    if (isEnter(event->keyval)) enterHeld = false;
    return FALSE;
}

gboolean onWindowFocusOut(GtkWidget*, GdkEventFocus*, gpointer) {
    enterHeld = false;
    return FALSE;
}

void onSearchClicked(GtkButton*, gpointer) { doSearch(); }

void onSwitchPage(GtkNotebook*, GtkWidget*, guint page, gpointer) {
    if (page >= static_cast<guint>(engineCount())) return;
    currentTab = static_cast<int>(page);
    showTab();
}

void onDestroy(GtkWidget*, gpointer) {
    mainWindowDestroyed();
    if (browser) browser->windowClosing();
    if (gtk_main_level() > 0) gtk_main_quit();
}

void onSizeAllocate(GtkWidget*, GdkRectangle*, gpointer) { rememberPageArea(); }

void onExit(GtkMenuItem*, gpointer) { quitProgram(); }

gboolean onDeleteEvent(GtkWidget*, GdkEvent*, gpointer) {
    quitProgram();
    return TRUE;
}
void onViewLog(GtkMenuItem*, gpointer) { openLogFile(); }
void onOpenInBrowser(GtkMenuItem*, gpointer) { openPageInBrowser(); }
void onEditEngines(GtkMenuItem*, gpointer) { editEnginesFile(); }
void onAbout(GtkMenuItem*, gpointer) { showAbout(); }

GtkWidget* menuItem(GtkWidget* menu, const char* label, void (*handler)(GtkMenuItem*, gpointer)) {
    GtkWidget* item = gtk_menu_item_new_with_mnemonic(mnemonicLabel(label).c_str());
    g_signal_connect(item, "activate", G_CALLBACK(handler), nullptr);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    return item;
}

GtkWidget* subMenu(GtkWidget* bar, const char* label) {
    GtkWidget* top = gtk_menu_item_new_with_mnemonic(mnemonicLabel(label).c_str());
    GtkWidget* menu = gtk_menu_new();
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), menu);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), top);
    return menu;
}

GtkWidget* buildMenu() {
    GtkWidget* bar = gtk_menu_bar_new();
    GtkWidget* file = subMenu(bar, menuFileLabel);
    menuItem(file, menuOpenInBrowserLabel, onOpenInBrowser);
    menuItem(file, menuEditEnginesLabel, onEditEngines);
    gtk_menu_shell_append(GTK_MENU_SHELL(file), gtk_separator_menu_item_new());
    menuItem(file, menuExitLabel, onExit);
    GtkWidget* help = subMenu(bar, menuHelpLabel);
    menuItem(help, menuViewLogLabel, onViewLog);
    menuItem(help, menuAboutLabel, onAbout);
    return bar;
}

// The label, the entry that takes the rest of the row, and the button, with
// the Windows program's spacing at 96 dpi.
GtkWidget* buildSearchRow() {
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, static_cast<gint>(s(10)));
    gtk_widget_set_margin_start(row, static_cast<gint>(s(12)));
    gtk_widget_set_margin_end(row, static_cast<gint>(s(12)));
    gtk_widget_set_margin_top(row, static_cast<gint>(s(8)));
    gtk_widget_set_margin_bottom(row, static_cast<gint>(s(8)));
    // Alt+S puts the focus in the entry; assistive technology reads the
    // entry as labelled by the label, and GTK 3's label does not name the
    // entry by itself.
    GtkWidget* label = gtk_label_new_with_mnemonic((std::string("_") + searchLabelText).c_str());
    searchEntry = gtk_entry_new();
    gtk_label_set_mnemonic_widget(GTK_LABEL(label), searchEntry);
    AtkObject* entryAccessible = gtk_widget_get_accessible(searchEntry);
    AtkObject* labelAccessible = gtk_widget_get_accessible(label);
    atk_object_set_name(entryAccessible, searchLabelText);
    atk_object_add_relationship(entryAccessible, ATK_RELATION_LABELLED_BY, labelAccessible);
    atk_object_add_relationship(labelAccessible, ATK_RELATION_LABEL_FOR, entryAccessible);
    gtk_widget_set_hexpand(searchEntry, TRUE);
    searchButton = gtk_button_new_with_label(searchButtonText);
    gtk_widget_set_size_request(searchButton, static_cast<gint>(s(96)), -1);
    gtk_box_pack_start(GTK_BOX(row), label, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), searchEntry, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(row), searchButton, FALSE, FALSE, 0);
    g_signal_connect(searchEntry, "activate", G_CALLBACK(onEntryActivate), nullptr);
    g_signal_connect(searchButton, "clicked", G_CALLBACK(onSearchClicked), nullptr);
    return row;
}

// The pages stay empty: the one web view below shows every engine.
GtkWidget* buildTabStrip() {
    GtkWidget* notebook = gtk_notebook_new();
    gtk_notebook_set_show_border(GTK_NOTEBOOK(notebook), FALSE);
    // Pages are shown before they go in: the strip selects the first at once,
    // rather than when the window is shown.
    for (const engine& e : engines) {
        GtkWidget* page = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        gtk_widget_show(page);
        gtk_notebook_append_page(GTK_NOTEBOOK(notebook), page, gtk_label_new(e.name.c_str()));
    }
    // Connected once the pages are in, so that filling the strip shows nothing.
    g_signal_connect(notebook, "switch-page", G_CALLBACK(onSwitchPage), nullptr);
    return notebook;
}

// The monitor the window will be on: the primary one, which X11 knows; on
// Wayland, where there is none, the one GDK puts the realized window on, which
// is the first until the compositor has shown it (followMonitor goes on from there).
GdkMonitor* windowMonitor() {
    GdkDisplay* display = gdk_display_get_default();
    if (GdkMonitor* primary = gdk_display_get_primary_monitor(display)) return primary;
    gtk_widget_realize(mainWindow);
    if (GdkWindow* window = gtk_widget_get_window(mainWindow))
        if (GdkMonitor* monitor = gdk_display_get_monitor_at_window(display, window)) return monitor;
    return gdk_display_get_monitor(display, 0);
}

// The window's first rectangle on `monitor` by the shared rule, in the
// display's coordinates; with no monitor known, as on a 1024 by 768 screen.
box windowRectOn(GdkMonitor* monitor) {
    GdkRectangle screen{0, 0, 1024, 768};
    if (monitor) gdk_monitor_get_geometry(monitor, &screen);
    const box r = initialWindowRect(screen.width, screen.height);
    return {screen.x + r.x, screen.y + r.y, r.width, r.height};
}

// The monitor the window was sized for, and the size it was given.
GdkMonitor* sizedFor = nullptr;
box sizedRect{};
// The window's frames watched for the monitor it is put on: enough for the
// compositor to show the window and say where, however slowly they come.
int monitorWatchFramesLeft = 120;

// On Wayland the compositor places the window and says which monitor it is
// on only once the window is shown; GDK answers with the first monitor until
// then. When the monitor turns out to be another one, the window takes the
// size the rule gives on it, unless it no longer has its first size (the
// compositor maximised or tiled it, or the user resized it meanwhile).
gboolean followMonitor(GtkWidget* widget, GdkFrameClock*, gpointer) {
    GdkWindow* window = gtk_widget_get_window(widget);
    GdkMonitor* monitor = window ? gdk_display_get_monitor_at_window(gdk_display_get_default(), window) : nullptr;
    if (!monitor || monitor == sizedFor) return --monitorWatchFramesLeft > 0 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
    gint width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(widget), &width, &height);
    const GdkWindowState placed = static_cast<GdkWindowState>(GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN |
                                                              GDK_WINDOW_STATE_TILED);
    if (width == sizedRect.width && height == sizedRect.height && !(gdk_window_get_state(window) & placed)) {
        sizedFor = monitor;
        sizedRect = windowRectOn(monitor);
        gtk_window_resize(GTK_WINDOW(widget), static_cast<gint>(sizedRect.width), static_cast<gint>(sizedRect.height));
    }
    return G_SOURCE_REMOVE;
}

}  // namespace

void createMainWindow() {
    mainWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(mainWindow), baseTitle);
    sizedFor = windowMonitor();
    sizedRect = windowRectOn(sizedFor);
    gtk_window_set_default_size(GTK_WINDOW(mainWindow), static_cast<gint>(sizedRect.width),
                                static_cast<gint>(sizedRect.height));
    gtk_window_move(GTK_WINDOW(mainWindow), static_cast<gint>(sizedRect.x), static_cast<gint>(sizedRect.y));
    if (!gdk_display_get_primary_monitor(gdk_display_get_default()))
        gtk_widget_add_tick_callback(mainWindow, followMonitor, nullptr, nullptr);
    g_signal_connect(mainWindow, "destroy", G_CALLBACK(onDestroy), nullptr);
    g_signal_connect(mainWindow, "delete-event", G_CALLBACK(onDeleteEvent), nullptr);
    g_signal_connect(mainWindow, "key-press-event", G_CALLBACK(onMainWindowKey), nullptr);
    g_signal_connect(mainWindow, "key-release-event", G_CALLBACK(onWindowKeyRelease), nullptr);
    g_signal_connect(mainWindow, "focus-out-event", G_CALLBACK(onWindowFocusOut), nullptr);
    g_signal_connect(mainWindow, "move-focus", G_CALLBACK(onMoveFocus), nullptr);
    g_signal_connect(mainWindow, "focus", G_CALLBACK(onWindowFocus), nullptr);

    GtkWidget* outer = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    menuBar = buildMenu();
    gtk_box_pack_start(GTK_BOX(outer), menuBar, FALSE, FALSE, 0);
    contentBox = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    searchRow = buildSearchRow();
    gtk_box_pack_start(GTK_BOX(contentBox), searchRow, FALSE, FALSE, 0);
    tabStrip = buildTabStrip();
    gtk_box_pack_start(GTK_BOX(contentBox), tabStrip, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(outer), contentBox, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(mainWindow), outer);
    g_signal_connect(contentBox, "size-allocate", G_CALLBACK(onSizeAllocate), nullptr);

    gtk_widget_show_all(mainWindow);
    gtk_widget_grab_focus(searchEntry);
    logMainWindowShown();
}

void rememberPageArea() {
    GtkAllocation client, tabs;
    gtk_widget_get_allocation(contentBox, &client);
    gtk_widget_get_allocation(tabStrip, &tabs);
    if (client.width <= 1 || client.height <= 1) return;
    pageTop = tabs.y + tabs.height - client.y;
    clientWidth = client.width;
    clientHeight = client.height;
}

void showAbout() {
    GtkWidget* dialog = gtk_message_dialog_new(GTK_WINDOW(mainWindow), GTK_DIALOG_MODAL, GTK_MESSAGE_INFO,
                                               GTK_BUTTONS_OK, "%s", aboutText);
    gtk_window_set_title(GTK_WINDOW(dialog), aboutCaption);
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
}

// Not modal: the program is usable meanwhile, and the message goes with the window.
void showDataFolderMessage(const std::string& why) {
    GtkWidget* dialog = gtk_message_dialog_new(GTK_WINDOW(mainWindow), GTK_DIALOG_DESTROY_WITH_PARENT,
                                               GTK_MESSAGE_WARNING, GTK_BUTTONS_CLOSE, "%s", dataFolderMessage);
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", why.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), appCaption);
    g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(dialog);
}
