// Which keys are the program's, in the window and inside the page, and which
// engine a switch selects.
#include <gtest/gtest.h>

#include <ostream>

#include "app/keys.h"

static std::ostream& operator<<(std::ostream& os, keyCommand command) {
    const char* names[] = {"none",           "focusNext",    "focusPrevious", "nextEngine",
                           "previousEngine", "selectEngine", "focusSearch"};
    return os << names[static_cast<int>(command)];
}

namespace {

using enum keyCommand;

constexpr int engines = 4;

// Modifiers, written as a user says them.
enum mods { plain = 0, ctrl = 1, shift = 2, alt = 4 };

keyPress press(keyName name, char ch, int m) {
    return keyPress{name, ch, (m & ctrl) != 0, (m & shift) != 0, (m & alt) != 0};
}

TEST(KeysTest, EachKeyWithExactlyItsModifiers) {
    struct row {
        const char* what;
        keyPress key;
        keyCommand inWindow;
        keyCommand inPage;
        int engine = -1;
    };
    const row table[] = {
        {"Tab", press(keyName::tab, 0, plain), focusNext, none},
        {"Shift+Tab", press(keyName::tab, 0, shift), focusPrevious, none},
        {"Ctrl+Tab", press(keyName::tab, 0, ctrl), nextEngine, nextEngine},
        {"Ctrl+Shift+Tab", press(keyName::tab, 0, ctrl | shift), previousEngine, previousEngine},
        {"Alt+Tab", press(keyName::tab, 0, alt), none, none},
        {"Ctrl+PageDown", press(keyName::pageDown, 0, ctrl), nextEngine, nextEngine},
        {"Ctrl+PageUp", press(keyName::pageUp, 0, ctrl), previousEngine, previousEngine},
        {"PageDown", press(keyName::pageDown, 0, plain), none, none},  // scrolls the page
        {"Ctrl+Shift+PageUp", press(keyName::pageUp, 0, ctrl | shift), none, none},
        {"Ctrl+1", press(keyName::digit, '1', ctrl), selectEngine, selectEngine, 0},
        {"Ctrl+4", press(keyName::digit, '4', ctrl), selectEngine, selectEngine, 3},
        {"Ctrl+5", press(keyName::digit, '5', ctrl), none, none},  // no fifth engine
        {"Ctrl+0", press(keyName::digit, '0', ctrl), none, none},  // the page's zoom reset
        {"Alt+1", press(keyName::digit, '1', alt), none, none},
        {"Ctrl+L", press(keyName::letter, 'L', ctrl), focusSearch, focusSearch},
        {"Ctrl+E", press(keyName::letter, 'E', ctrl), focusSearch, focusSearch},
        {"Ctrl+K", press(keyName::letter, 'K', ctrl), focusSearch, focusSearch},
        {"Alt+D", press(keyName::letter, 'D', alt), focusSearch, focusSearch},
        {"F6", press(keyName::f6, 0, plain), focusSearch, focusSearch},
        {"Shift+F6", press(keyName::f6, 0, shift), none, none},
        {"Ctrl+D", press(keyName::letter, 'D', ctrl), none, none},
        {"Alt+L", press(keyName::letter, 'L', alt), none, none},
        {"Ctrl+Shift+L", press(keyName::letter, 'L', ctrl | shift), none, none},
        {"AltGr+E (Ctrl+Alt)", press(keyName::letter, 'E', ctrl | alt), none, none},  // a character: €
        {"AltGr+D (Ctrl+Alt)", press(keyName::letter, 'D', ctrl | alt), none, none},
        {"Ctrl+A", press(keyName::letter, 'A', ctrl), none, none},  // the edit box's own
        {"Ctrl+C", press(keyName::letter, 'C', ctrl), none, none},
        {"Enter and others", press(keyName::other, 0, ctrl), none, none},
    };
    for (const row& r : table) {
        const keyAction window = actionForKey(r.key, false, engines);
        const keyAction page = actionForKey(r.key, true, engines);
        EXPECT_EQ(window.command, r.inWindow) << r.what << " in the window";
        EXPECT_EQ(page.command, r.inPage) << r.what << " in the page";
        if (r.inWindow == selectEngine) {
            EXPECT_EQ(window.engine, r.engine) << r.what;
            EXPECT_EQ(page.engine, r.engine) << r.what;
        }
    }
}

TEST(KeysTest, SwitchingWrapsAroundAndSelectsTheNumberedEngine) {
    struct row {
        keyAction action;
        int current;
        int selected;
    };
    const row table[] = {
        {{nextEngine}, 0, 1},
        {{nextEngine}, 3, 0},  // past the last: the first
        {{previousEngine}, 1, 0},
        {{previousEngine}, 0, 3},  // before the first: the last
        {{selectEngine, 2}, 0, 2},
        {{selectEngine, 2}, 2, 2},  // already selected
        {{selectEngine, 4}, 1, 1},  // out of range: nothing changes
        {{selectEngine, -1}, 1, 1},
        {{focusSearch}, 3, 3},
        {{focusNext}, 1, 1},
    };
    for (const row& r : table)
        EXPECT_EQ(engineAfterKey(r.action, r.current, engines), r.selected)
            << r.action.command << " " << r.action.engine << " from " << r.current;
}

// A held key: the first press acts, its auto-repeats are still taken (the
// control or the page sees no half of the key) but do nothing; a key that is
// not the program's is never acted on, held or not.
TEST(KeysTest, ATakenKeyActsOncePerPress) {
    struct row {
        const char* what;
        keyPress key;
        bool taken;
    };
    const row table[] = {
        {"Ctrl+Tab", press(keyName::tab, 0, ctrl), true},
        {"Ctrl+PageDown", press(keyName::pageDown, 0, ctrl), true},
        {"Ctrl+2", press(keyName::digit, '2', ctrl), true},
        {"F6", press(keyName::f6, 0, plain), true},
        {"PageDown", press(keyName::pageDown, 0, plain), false},
        {"Ctrl+C", press(keyName::letter, 'C', ctrl), false},
    };
    for (const row& r : table) {
        for (const bool inPage : {false, true}) {
            keyPress held = r.key;
            held.repeat = true;
            const keyAction first = actionForKey(r.key, inPage, engines);
            const keyAction again = actionForKey(held, inPage, engines);
            EXPECT_EQ(first.command != none, r.taken) << r.what;
            EXPECT_EQ(again.command, first.command) << r.what << ": a repeat is taken as its press was";
            EXPECT_EQ(actsOnPress(r.key, first), r.taken) << r.what << " pressed";
            EXPECT_FALSE(actsOnPress(held, again)) << r.what << " repeated";
        }
    }
}

}  // namespace
