// Which keys are the program's, in the window and inside the page, and which
// engine a switch selects.
#include <gtest/gtest.h>

#include <ostream>

#include "app/keys.h"

// Lets a failed check print a command by name. The names are looked up by the command's numeric
// value, so they must stand in the order of the keyCommand enumerators: one inserted in the middle
// shifts every later name, and one added without a name here is read from beyond the array.
static std::ostream& operator<<(std::ostream& os, keyCommand command) {
    const char* names[] = {"none",      "focusNext",   "focusPrevious", "nextEngine", "previousEngine",
                           "selectEngine", "focusSearch", "goBack",     "goForward",  "reload",
                           "stopLoading",  "zoomIn",      "zoomOut",    "zoomReset",  "find",
                           "findNext",     "findPrevious", "print",      "openInBrowser"};
    return os << names[static_cast<int>(command)];
}

namespace {

using enum keyCommand;

// The number of engines most cases assume. The expected results depend on it: with 4 engines the
// valid indexes are 0 to 3, Ctrl+4 and Ctrl+9 both select index 3, and Ctrl+5 selects nothing.
constexpr int engines = 4;

// Modifiers, written as a user says them.
enum mods { plain = 0, ctrl = 1, shift = 2, alt = 4 };

// Turns the mods bits into the separate flags of a keyPress: ctrl | shift is 3, which sets the
// first two flags and leaves alt clear. The values are given by position, in the order Ctrl,
// Shift, Alt, and repeat keeps its default, so the result stands for a first press.
keyPress press(keyName name, char ch, int m) {
    return keyPress{name, ch, (m & ctrl) != 0, (m & shift) != 0, (m & alt) != 0};
}

// Puts every key to actionForKey twice, once as if a control of the window had the focus and once
// as if the page had it. An extra modifier usually makes a key no command, so the near misses
// stand beside the real shortcuts.
TEST(KeysTest, EachKeyWithExactlyItsModifiers) {
    // One key and the command expected from it in each place. engine is the index a selectEngine
    // row must carry; the other rows leave it at -1, and it is not compared for them.
    struct row {
        const char* what;
        keyPress key;
        keyCommand inWindow;
        keyCommand inPage;
        int engine = -1;
    };
    // The two columns differ just for Tab and Shift+Tab, which move the focus in the window but
    // belong to the page inside it. A digit gives its value less one: '1' is index 0 and '4' is
    // index 3, while '9' means the last engine at any count. Ctrl and Alt together stand for
    // AltGr, which types characters, so those rows must give none. Shift is tolerated with Ctrl+R
    // and Ctrl+equal, but not with Ctrl+minus or Ctrl+F.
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
        {"Ctrl+8", press(keyName::digit, '8', ctrl), none, none},
        {"Ctrl+9", press(keyName::digit, '9', ctrl), selectEngine, selectEngine, 3},  // the last
        {"Ctrl+Shift+9", press(keyName::digit, '9', ctrl | shift), none, none},
        {"Ctrl+0", press(keyName::digit, '0', ctrl), zoomReset, zoomReset},
        {"Alt+0", press(keyName::digit, '0', alt), none, none},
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
        // The browser's keys, from the window's controls and from the page alike.
        {"Alt+Left", press(keyName::left, 0, alt), goBack, goBack},
        {"Alt+Right", press(keyName::right, 0, alt), goForward, goForward},
        {"Left", press(keyName::left, 0, plain), none, none},  // the caret's
        {"Ctrl+Left", press(keyName::left, 0, ctrl), none, none},  // a word back
        {"Alt+Shift+Left", press(keyName::left, 0, alt | shift), none, none},
        {"F5", press(keyName::f5, 0, plain), reload, reload},
        {"Ctrl+F5", press(keyName::f5, 0, ctrl), reload, reload},
        {"Shift+F5", press(keyName::f5, 0, shift), none, none},
        {"Ctrl+R", press(keyName::letter, 'R', ctrl), reload, reload},
        {"Ctrl+Shift+R", press(keyName::letter, 'R', ctrl | shift), reload, reload},
        {"AltGr+R (Ctrl+Alt)", press(keyName::letter, 'R', ctrl | alt), none, none},
        {"Ctrl+plus", press(keyName::plus, 0, ctrl), zoomIn, zoomIn},
        {"Ctrl+equal", press(keyName::equal, 0, ctrl), zoomIn, zoomIn},
        {"Ctrl+Shift+equal", press(keyName::equal, 0, ctrl | shift), zoomIn, zoomIn},
        {"plus", press(keyName::plus, 0, plain), none, none},  // a character
        {"AltGr+plus (Ctrl+Alt)", press(keyName::plus, 0, ctrl | alt), none, none},
        {"Ctrl+minus", press(keyName::minus, 0, ctrl), zoomOut, zoomOut},
        {"Ctrl+Shift+minus", press(keyName::minus, 0, ctrl | shift), none, none},
        {"Ctrl+F", press(keyName::letter, 'F', ctrl), find, find},
        {"Ctrl+Shift+F", press(keyName::letter, 'F', ctrl | shift), none, none},
        {"F3", press(keyName::f3, 0, plain), findNext, findNext},
        {"Shift+F3", press(keyName::f3, 0, shift), findPrevious, findPrevious},
        {"Ctrl+F3", press(keyName::f3, 0, ctrl), none, none},
        {"Ctrl+P", press(keyName::letter, 'P', ctrl), print, print},
        {"Alt+P", press(keyName::letter, 'P', alt), none, none},
        // The page out to the desktop's browser, taken from the page too.
        {"Ctrl+Shift+O", press(keyName::letter, 'O', ctrl | shift), openInBrowser, openInBrowser},
        {"Ctrl+O", press(keyName::letter, 'O', ctrl), none, none},
        {"Ctrl+Alt+Shift+O", press(keyName::letter, 'O', ctrl | alt | shift), none, none},
        {"Escape, nothing loading", press(keyName::escape, 0, plain), none, none},
    };
    for (const row& r : table) {
        // The last argument, whether a page is loading, is left out here. The Escape row at the
        // end of the table counts on that meaning that nothing loads.
        const keyAction window = actionForKey(r.key, false, engines);
        const keyAction page = actionForKey(r.key, true, engines);
        EXPECT_EQ(window.command, r.inWindow) << r.what << " in the window";
        EXPECT_EQ(page.command, r.inPage) << r.what << " in the page";
        // Just a selectEngine action has an index worth comparing, and it must be the same from
        // the window and from the page.
        if (r.inWindow == selectEngine) {
            EXPECT_EQ(window.engine, r.engine) << r.what;
            EXPECT_EQ(page.engine, r.engine) << r.what;
        }
    }
}

// Escape becomes stopLoading while a page loads and is otherwise left to whoever has the focus.
// The last argument of actionForKey says whether one is loading, and the answer must not depend on
// where the key was pressed.
TEST(KeysTest, EscapeStopsOnlyAPageThatLoads) {
    const keyPress escape = press(keyName::escape, 0, plain);
    for (bool inPage : {false, true}) {
        EXPECT_EQ(actionForKey(escape, inPage, engines, true).command, stopLoading) << inPage;
        EXPECT_EQ(actionForKey(escape, inPage, engines, false).command, none) << inPage;
        // Even while a page loads, Escape with Shift is not the program's: the rule of exact
        // modifiers holds here too.
        EXPECT_EQ(actionForKey(press(keyName::escape, 0, shift), inPage, engines, true).command, none) << inPage;
    }
}

// The commands an embedded browser may carry out by itself, and only those.
TEST(KeysTest, BrowserCommandsAreTold) {
    // This list and the next one together name all 19 commands that the printing operator above
    // knows, so a new command belongs in one of them. openInBrowser is in the second: it is taken
    // from the page as well, but the program has to carry it out.
    for (keyCommand c : {goBack, goForward, reload, stopLoading, zoomIn, zoomOut, zoomReset, find, findNext,
                         findPrevious, print})
        EXPECT_TRUE(isBrowserCommand(c)) << c;
    for (keyCommand c : {none, focusNext, focusPrevious, nextEngine, previousEngine, selectEngine, focusSearch,
                         openInBrowser})
        EXPECT_FALSE(isBrowserCommand(c)) << c;
}

// zoomAfter moves from the current factor to the next fixed step in the asked direction, stops at
// 0.25 and 5.0, and returns the factor unchanged for a command that has nothing to do with zoom.
TEST(KeysTest, ZoomGoesByTheBrowsersStepsWithinItsLimits) {
    struct row {
        keyCommand command;
        double from;
        double to;
    };
    // A factor between two steps goes to the nearest one in that direction: from 1.05, zooming in
    // gives 1.1 and zooming out gives 1.0. A factor very close to a step counts as that step, so
    // 1.0999 goes on to 1.25; otherwise the key would move the zoom by a hair and seem dead.
    // Factors outside the limits are brought back to them, as 9.0 to 5.0 and 0.1 to 0.25.
    const row table[] = {
        {zoomIn, 1.0, 1.1},     {zoomIn, 1.1, 1.25},   {zoomIn, 4.0, 5.0},  {zoomIn, 5.0, 5.0},
        {zoomIn, 9.0, 5.0},     {zoomIn, 1.05, 1.1},   {zoomIn, 1.0999, 1.25},  // a step read back rounded
        {zoomOut, 1.0, 0.9},    {zoomOut, 0.9, 0.8},   {zoomOut, 0.33, 0.25},   {zoomOut, 0.25, 0.25},
        {zoomOut, 0.1, 0.25},   {zoomOut, 1.05, 1.0},  {zoomOut, 0.9001, 0.8},
        {zoomReset, 2.5, 1.0},  {zoomReset, 0.25, 1.0}, {reload, 1.5, 1.5},  {none, 0.7, 0.7},
    };
    // The comparison allows just a few units in the last place, so the result has to be the step
    // itself and not a value near it.
    for (const row& r : table) EXPECT_DOUBLE_EQ(zoomAfter(r.command, r.from), r.to) << r.command << " from " << r.from;
}

// engineAfterKey turns an action and the current index into the new index. It has to return a
// valid index for any action, because actions that do not switch engines and indexes out of range
// both leave the current one in place.
TEST(KeysTest, SwitchingWrapsAroundAndSelectsTheNumberedEngine) {
    struct row {
        keyAction action;
        int current;
        int selected;
    };
    // With 4 engines, next from 3 gives 0 and previous from 0 gives 3. Index 4 is the first one
    // out of range, so selecting it from 1 stays at 1, as does -1. Actions written with the
    // command alone leave engine at its default.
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

// The user's engines file gives one to nine engines: Ctrl+1 to Ctrl+8 reach
// those that are there, Ctrl+9 the last, and switching goes around them all.
TEST(KeysTest, NumberedKeysAndSwitchingFollowTheNumberOfEngines) {
    // count is the number of engines, digit the key pressed with Ctrl, and engine the index that
    // must end up selected.
    struct row {
        int count;
        char digit;
        int engine;  // -1: the key is not the program's
    };
    // With 6 engines '6' is index 5, '7' has no engine and '9' is index 5 again; with 9 engines
    // '8' and '9' are told apart as 7 and 8. With no engines '9' must be no command, as the last
    // index would come out as -1.
    const row table[] = {
        {1, '1', 0}, {1, '2', -1}, {1, '9', 0},  {6, '6', 5},  {6, '7', -1},
        {6, '9', 5}, {9, '8', 7},  {9, '9', 8},  {0, '9', -1}, {0, '1', -1},
    };
    for (const row& r : table) {
        const keyAction a = actionForKey(press(keyName::digit, r.digit, ctrl), false, r.count);
        EXPECT_EQ(a.command, r.engine < 0 ? none : selectEngine) << "Ctrl+" << r.digit << " of " << r.count;
        if (r.engine >= 0) {
            // The action goes on into engineAfterKey with the same count, so the pair of functions
            // must agree on which indexes are valid.
            EXPECT_EQ(engineAfterKey(a, 0, r.count), r.engine) << "Ctrl+" << r.digit << " of " << r.count;
        }
    }
    // Wrapping follows the count passed in: 5 of 6 goes on to 0, and 0 of 6 goes back to 5. A
    // single engine follows itself, and 7 of 9 moves to 8 without wrapping.
    EXPECT_EQ(engineAfterKey({nextEngine}, 5, 6), 0);
    EXPECT_EQ(engineAfterKey({previousEngine}, 0, 6), 5);
    EXPECT_EQ(engineAfterKey({nextEngine}, 0, 1), 0);
    EXPECT_EQ(engineAfterKey({nextEngine}, 7, 9), 8);
}

// A held key: the first press acts, its auto-repeats are still taken (the
// control or the page sees no half of the key) but do nothing; a key that is
// not the program's is never acted on, held or not.
TEST(KeysTest, ATakenKeyActsOncePerPress) {
    // taken says whether the key is the program's; it must have the same value in the window and
    // in the page for every key listed.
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
            // A copy that differs from the first press in repeat alone, so a different result can
            // come from nothing else.
            keyPress held = r.key;
            held.repeat = true;
            const keyAction first = actionForKey(r.key, inPage, engines);
            const keyAction again = actionForKey(held, inPage, engines);
            EXPECT_EQ(first.command != none, r.taken) << r.what;
            // actionForKey must not look at repeat. If a held Ctrl+Tab gave none the second time,
            // the caller would pass the repeat on to the control or the page.
            EXPECT_EQ(again.command, first.command) << r.what << ": a repeat is taken as its press was";
            // Being taken and being acted on are two decisions: actionForKey makes the first and
            // actsOnPress the second. For a key that is not the program's, actsOnPress is false
            // even on the first press.
            EXPECT_EQ(actsOnPress(r.key, first), r.taken) << r.what << " pressed";
            EXPECT_FALSE(actsOnPress(held, again)) << r.what << " repeated";
        }
    }
}

}  // namespace
