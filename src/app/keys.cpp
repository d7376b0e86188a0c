/*
 * Turns a key press into a command and works out the engine or zoom level that command leads to,
 * keeping no state between calls. actionForKey matches the key's name and modifiers, and
 * actsOnPress then tells whether the resulting action runs for this event. engineAfterKey and
 * zoomAfter compute the new value from the current one, which the caller holds and stores.
 */
#include "app/keys.h"

#include <array>

namespace {

// Exactly these modifiers are down.
bool only(const keyPress& key, bool ctrl, bool shift, bool alt) {
    return key.ctrl == ctrl && key.shift == shift && key.alt == alt;
}

keyAction when(bool matches, keyCommand command) { return matches ? keyAction{command} : keyAction{}; }

// The zoom steps of the usual browsers, from 25 % to 500 %.
constexpr std::array<double, 17> zoomSteps = {0.25, 0.33, 0.5, 0.67, 0.75, 0.8, 0.9, 1.0, 1.1,
                                              1.25, 1.5, 1.75, 2.0, 2.5, 3.0, 4.0, 5.0};

}  // namespace

// A command not listed here counts as the program's own, as openInBrowser does, so a new browser
// command needs its own case.
bool isBrowserCommand(keyCommand command) {
    switch (command) {
    case keyCommand::goBack:
    case keyCommand::goForward:
    case keyCommand::reload:
    case keyCommand::stopLoading:
    case keyCommand::zoomIn:
    case keyCommand::zoomOut:
    case keyCommand::zoomReset:
    case keyCommand::find:
    case keyCommand::findNext:
    case keyCommand::findPrevious:
    case keyCommand::print: return true;
    default: return false;
    }
}

keyAction actionForKey(const keyPress& key, bool inPage, int engineCount, bool loading) {
    const bool ctrlOnly = only(key, true, false, false);
    // Shift is left free because some layouts need it to type plus; Alt is refused because AltGr
    // arrives as Ctrl+Alt.
    const bool ctrlWithOrWithoutShift = key.ctrl && !key.alt;
    switch (key.name) {
    case keyName::tab:
        if (key.alt) return {};
        if (key.ctrl) return {key.shift ? keyCommand::previousEngine : keyCommand::nextEngine};
        // Tested after Ctrl, so Ctrl+Tab switches engines from inside the page too, while plain
        // Tab stays with the page.
        if (inPage) return {};
        return {key.shift ? keyCommand::focusPrevious : keyCommand::focusNext};
    case keyName::pageDown:
        return only(key, true, false, false) ? keyAction{keyCommand::nextEngine} : keyAction{};
    case keyName::pageUp:
        return only(key, true, false, false) ? keyAction{keyCommand::previousEngine} : keyAction{};
    case keyName::f6:
        return only(key, false, false, false) ? keyAction{keyCommand::focusSearch} : keyAction{};
    case keyName::f3:
        if (only(key, false, false, false)) return {keyCommand::findNext};
        return when(only(key, false, true, false), keyCommand::findPrevious);
    case keyName::f5: return when(only(key, false, false, false) || ctrlOnly, keyCommand::reload);
    case keyName::escape: return when(loading && only(key, false, false, false), keyCommand::stopLoading);
    case keyName::left: return when(only(key, false, false, true), keyCommand::goBack);
    case keyName::right: return when(only(key, false, false, true), keyCommand::goForward);
    case keyName::plus:
    case keyName::equal: return when(ctrlWithOrWithoutShift, keyCommand::zoomIn);
    case keyName::minus: return when(ctrlOnly, keyCommand::zoomOut);
    case keyName::digit: {
        if (key.ch == '0') return when(ctrlOnly, keyCommand::zoomReset);
        // Ctrl+9 is the last engine, however many there are, as browsers have it with their tabs.
        const int index = key.ch == '9' ? engineCount - 1 : key.ch - '1';
        // With four engines, 9 gives index 3 and is taken, while 5 gives index 4 and is dropped.
        // With no engines, 9 gives -1, hence the lower bound.
        if (!only(key, true, false, false) || index < 0 || index >= engineCount) return {};
        return {keyCommand::selectEngine, index};
    }
    case keyName::letter:
        if (key.ch == 'D') return only(key, false, false, true) ? keyAction{keyCommand::focusSearch} : keyAction{};
        if (key.ch == 'L' || key.ch == 'E' || key.ch == 'K') return when(ctrlOnly, keyCommand::focusSearch);
        if (key.ch == 'R') return when(ctrlWithOrWithoutShift, keyCommand::reload);
        if (key.ch == 'F') return when(ctrlOnly, keyCommand::find);
        if (key.ch == 'P') return when(ctrlOnly, keyCommand::print);
        if (key.ch == 'O') return when(only(key, true, true, false), keyCommand::openInBrowser);
        return {};
    case keyName::other: return {};
    }
    return {};
}

// False does not mean the key is free: actionForKey ignores repeat, so a held key still yields its
// command and the caller has to swallow it.
bool actsOnPress(const keyPress& key, const keyAction& action) {
    return action.command != keyCommand::none && !key.repeat;
}

int engineAfterKey(const keyAction& action, int current, int engineCount) {
    // Without engines the remainders below would divide by zero.
    if (engineCount <= 0) return current;
    switch (action.command) {
    case keyCommand::nextEngine: return (current + 1) % engineCount;
    // The count is added before subtracting so the first engine wraps to the last: 0 of 4 gives (0
    // + 4 - 1) % 4, which is 3.
    case keyCommand::previousEngine: return (current + engineCount - 1) % engineCount;
    case keyCommand::selectEngine:
        // An index out of range, such as the default -1, keeps the current engine.
        return action.engine >= 0 && action.engine < engineCount ? action.engine : current;
    default: return current;
    }
}

// A level between two steps (set by other means) goes to the next step in the
// command's direction; a step is matched with some slack, since a view may
// hand back its level rounded.
double zoomAfter(keyCommand command, double level) {
    constexpr double slack = 0.001;
    switch (command) {
    case keyCommand::zoomReset: return 1.0;
    case keyCommand::zoomIn:
        // The first step above the level wins, so the table must stay ascending. A 0.67 handed
        // back as 0.6699 goes on to 0.75; without the slack it would yield 0.67 again and the zoom
        // would stick.
        for (double step : zoomSteps)
            if (step > level + slack) return step;
        // No step is higher, so the level ends at 5.0, even when it was set above that.
        return zoomSteps.back();
    case keyCommand::zoomOut:
        for (auto it = zoomSteps.rbegin(); it != zoomSteps.rend(); ++it)
            if (*it < level - slack) return *it;
        return zoomSteps.front();
    default: return level;
    }
}
