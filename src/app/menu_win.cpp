// The menu bar and the About box.
#include "app/app.h"

// Builds the menu bar that createMainWindow hands to the main window; each command item carries
// the id that Windows sends back in WM_COMMAND when it is chosen.
HMENU buildMenu() {
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenuW(file, MF_STRING, idOpenInBrowser, wideText(menuOpenInBrowserLabel).c_str());
    AppendMenuW(file, MF_STRING, idEditEngines, wideText(menuEditEnginesLabel).c_str());
    AppendMenuW(file, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(file, MF_STRING, idExit, wideText(menuExitLabel).c_str());
    HMENU help = CreatePopupMenu();
    AppendMenuW(help, MF_STRING, idViewLog, wideText(menuViewLogLabel).c_str());
    AppendMenuW(help, MF_STRING, idAbout, wideText(menuAboutLabel).c_str());
    // With MF_POPUP the id argument is the submenu's handle; the bar then owns it and destroys it
    // along with itself.
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), wideText(menuFileLabel).c_str());
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(help), wideText(menuHelpLabel).c_str());
    return bar;
}

void showAbout() {
    msgBox(aboutCaption, aboutText, MB_OK | MB_ICONINFORMATION);
}
