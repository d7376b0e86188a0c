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
