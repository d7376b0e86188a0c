// The menu bar and the About box.
#include "app/app.h"

HMENU buildMenu() {
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenuW(file, MF_STRING, idExit, L"E&xit");
    HMENU help = CreatePopupMenu();
    AppendMenuW(help, MF_STRING, idViewLog, L"&View log file");
    AppendMenuW(help, MF_STRING, idAbout, L"&About Quorvan...");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"&File");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(help), L"&Help");
    return bar;
}

void showAbout() {
    msgBox("About Quorvan v3",
           "Quorvan v3\nMulti-engine search: Google, Yahoo, Bing and arXiv\n\n"
           "Made by the Quorvan developers at Belmoth.",
           MB_OK | MB_ICONINFORMATION);
}
