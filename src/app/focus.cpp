/*
 * Decides which place takes the keyboard focus next, from the arguments alone: nothing here reads
 * or moves the focus, so the caller supplies the current holder and applies the answer.
 */
#include "app/focus.h"

focusPlace focusAtDeactivation(focusPlace holder, bool pageFocused) {
    if (holder != focusPlace::none) return holder;
    return pageFocused ? focusPlace::page : focusPlace::none;
}

focusPlace focusOnActivation(focusPlace remembered, bool haveBrowser) {
    if (remembered == focusPlace::none) return focusPlace::edit;
    if (remembered == focusPlace::page && !haveBrowser) return focusPlace::edit;
    return remembered;
}

focusPlace focusAfterBrowserExit(focusPlace holder, bool pageFocused, bool active) {
    if (!active) return focusPlace::none;
    if (holder == focusPlace::page) return focusPlace::edit;
    if ((holder == focusPlace::none || holder == focusPlace::edit) && pageFocused) return focusPlace::edit;
    return focusPlace::none;
}

focusPlace focusAfterRecreation(bool movedFromPage, focusPlace holder) {
    return movedFromPage && holder == focusPlace::edit ? focusPlace::page : focusPlace::none;
}

focusPlace focusAfter(focusPlace from, bool forward, bool haveBrowser, bool haveFindBar) {
    static constexpr focusPlace order[] = {focusPlace::edit, focusPlace::button, focusPlace::tabs, focusPlace::page,
                                           focusPlace::find};
    // The page and the find bar stand last in the order, so a smaller count cuts them off; without
    // a browser an open find bar does not count.
    const int count = !haveBrowser ? 3 : haveFindBar ? 5 : 4;
    int at = -1;
    for (int i = 0; i < count; ++i)
        if (order[i] == from) at = i;
    if (at < 0) return forward ? order[0] : order[count - 1];
    // Going back adds count - 1, which keeps the remainder from turning negative: from edit with 4
    // places, (0 + 3) % 4 is 3, the page.
    return order[(at + (forward ? 1 : count - 1)) % count];
}
