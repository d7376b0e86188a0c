// The arithmetic of the main window's arrangement. Every length is written for
// 96 dpi and scaled on its own, so sums of scaled lengths round like the
// controls that they describe.
#include "app/layout.h"

#include <algorithm>

int64_t dpi = 96;
int64_t pageTop = 0;
int64_t clientWidth = 0;
int64_t clientHeight = 0;

int64_t s(int64_t length) {
    return length * dpi / 96;
}

// The controls depend only on the width; the page area below them takes the
// rest of the height, which the caller keeps with pageTop.
controlPlacement placeControls(int64_t W, int64_t /*H*/) {
    const int64_t edit = std::max(W - s(78) - s(96) - s(22), s(60));
    controlPlacement p{};
    p.label = {s(12), s(9), s(62), s(26)};
    p.edit = {s(78), s(9), edit, s(26)};
    p.button = {s(78) + edit + s(10), s(8), s(96), s(28)};
    p.tabs = {0, s(44), W, s(30)};
    p.pageTop = s(44) + s(30);
    return p;
}

box initialWindowRect(int64_t screenWidth, int64_t screenHeight) {
    const int64_t width = std::min(screenWidth - s(40), s(1200));
    const int64_t height = std::min(screenHeight - s(80), s(800));
    return {(screenWidth - width) / 2, (screenHeight - height) / 2, width, height};
}

int64_t fontHeight() {
    return -(dpi * 9 / 72);
}
