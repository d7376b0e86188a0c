// Sizes written for 96 dpi, scaled to the screen's DPI; the arrangement of the
// main window. The arithmetic is portable; layout() and resizeView() are in
// layout_win.cpp.
#pragma once

#include <cstdint>

extern int64_t dpi;           // read once at start-up
extern int64_t pageTop;       // page area's top in client coordinates
extern int64_t clientWidth;   // client size at the last complete layout
extern int64_t clientHeight;

int64_t s(int64_t length);

struct box {
    int64_t x, y, width, height;
};

struct controlPlacement {
    box label, edit, button, tabs;
    int64_t pageTop;
};
// Places the controls in a client area of W by H at `dpi`.
controlPlacement placeControls(int64_t W, int64_t H);

// The main window's first rectangle, centred on a screen of the given size.
box initialWindowRect(int64_t screenWidth, int64_t screenHeight);

// Font height for 9 points at `dpi` (negative: a character height).
int64_t fontHeight();

// Windows half (layout_win.cpp).
int64_t screenDPI();
void layout();
void resizeView();
// Hides the browser while the window is minimised and shows it when the window
// is back (restored or maximised); called on every WM_SIZE that says which.
void viewFollowsMinimised(bool minimised);
bool viewMinimised();
