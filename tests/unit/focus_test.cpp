// Where the focus is remembered at deactivation and where it goes back on activation.
#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>

#include "app/focus.h"

static std::ostream& operator<<(std::ostream& os, focusPlace place) {
    const char* names[] = {"none", "edit", "button", "tabs", "page", "find"};
    return os << names[static_cast<int>(place)];
}

namespace {

using enum focusPlace;

TEST(FocusTest, DeactivationRemembersTheHolderThenThePagesOwnWord) {
    struct row {
        focusPlace holder;
        bool pageFocused;
        focusPlace remembered;
    };
    const row table[] = {
        // One of our controls holds the focus: a LostFocus that has not come yet changes nothing.
        {edit, false, edit},
        {edit, true, edit},
        {button, true, button},
        {tabs, false, tabs},
        // A window of the browser's inside ours holds it.
        {page, false, page},
        {page, true, page},
        // The page's window is not ours to see (another process): the browser's word decides.
        {none, true, page},
        {none, false, none},
    };
    for (const row& r : table)
        EXPECT_EQ(focusAtDeactivation(r.holder, r.pageFocused), r.remembered)
            << "holder " << r.holder << ", page focused " << r.pageFocused;
}

TEST(FocusTest, ActivationGoesBackWhereTheFocusWasAndToTheEditBoxWhenUnknown) {
    struct row {
        focusPlace remembered;
        bool haveBrowser;
        focusPlace target;
    };
    const row table[] = {
        {none, false, edit},  // the first activation, before the browser exists
        {none, true, edit},   // nothing remembered
        {edit, true, edit},
        {button, true, button},
        {tabs, false, tabs},
        {page, true, page},
        {page, false, edit},  // no browser to give the focus to
    };
    for (const row& r : table)
        EXPECT_EQ(focusOnActivation(r.remembered, r.haveBrowser), r.target)
            << "remembered " << r.remembered << ", browser " << r.haveBrowser;
}

// The page's windows die with the browser: a focus in the page, or left on
// nothing or fallen back to the edit box after the browser said the page had
// it, goes to (stays in) the edit box while
// the window is active, and back to the page once the browser is there again
// unless the user has moved it on.
TEST(FocusTest, ABrowserThatEndsTakesTheFocusToTheEditBoxAndBack) {
    struct row {
        focusPlace holder;
        bool pageFocused;
        bool active;
        focusPlace moved;
    };
    const row exits[] = {
        {page, true, true, edit},  {page, false, true, edit}, {none, true, true, edit},
        {none, false, true, none}, {edit, true, true, edit},  {edit, false, true, none},
        {tabs, true, true, none},  {tabs, false, true, none},
        {button, false, true, none}, {page, true, false, none}, {none, true, false, none},
    };
    for (const row& r : exits)
        EXPECT_EQ(focusAfterBrowserExit(r.holder, r.pageFocused, r.active), r.moved)
            << r.holder << " page focused " << r.pageFocused << " active " << r.active;
    EXPECT_EQ(focusAfterRecreation(true, edit), page);
    EXPECT_EQ(focusAfterRecreation(true, tabs), none) << "the user moved on";
    EXPECT_EQ(focusAfterRecreation(true, none), none);
    EXPECT_EQ(focusAfterRecreation(false, edit), none);
}

struct tabRow {
    focusPlace from;
    bool forward;
    bool haveBrowser;
    focusPlace to;
};

void expectOrder(const std::initializer_list<tabRow>& table, bool haveFindBar) {
    for (const tabRow& r : table)
        EXPECT_EQ(focusAfter(r.from, r.forward, r.haveBrowser, haveFindBar), r.to)
            << "from " << r.from << (r.forward ? " forward" : " backward") << ", browser " << r.haveBrowser
            << ", find bar " << haveFindBar;
}

TEST(FocusTest, TabGoesRoundTheWindowAndLeavesOutAMissingPage) {
    expectOrder({
        {edit, true, true, button},
        {button, true, true, tabs},
        {tabs, true, true, page},
        {page, true, true, edit},  // Tab out of the page's last element: around again
        {edit, false, true, page},
        {page, false, true, tabs},  // Shift+Tab before the page's first element
        {tabs, false, true, button},
        {button, false, true, edit},
        // No live browser: the page is not in the order.
        {tabs, true, false, edit},
        {edit, false, false, tabs},
        // From nowhere (the main window itself has the focus).
        {none, true, true, edit},
        {none, false, true, page},
        {none, false, false, tabs},
    }, false);
}

TEST(FocusTest, AnOpenFindBarComesAfterThePage) {
    expectOrder({
        {page, true, true, find},   {find, true, true, edit},   // after the page, then around
        {edit, false, true, find},  {find, false, true, page},  // Shift+Tab the other way
        {none, false, true, find},  {none, true, true, edit},
        {tabs, true, false, edit},  {find, true, false, edit},  // no browser: no find bar either
    }, true);
}

}  // namespace
