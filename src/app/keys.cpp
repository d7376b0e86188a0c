#include "app/keys.h"

namespace {

// Exactly these modifiers are down.
bool only(const keyPress& key, bool ctrl, bool shift, bool alt) {
    return key.ctrl == ctrl && key.shift == shift && key.alt == alt;
}

}  // namespace

keyAction actionForKey(const keyPress& key, bool inPage, int engineCount) {
    switch (key.name) {
    case keyName::tab:
        if (key.alt) return {};
        if (key.ctrl) return {key.shift ? keyCommand::previousEngine : keyCommand::nextEngine};
        if (inPage) return {};
        return {key.shift ? keyCommand::focusPrevious : keyCommand::focusNext};
    case keyName::pageDown:
        return only(key, true, false, false) ? keyAction{keyCommand::nextEngine} : keyAction{};
    case keyName::pageUp:
        return only(key, true, false, false) ? keyAction{keyCommand::previousEngine} : keyAction{};
    case keyName::f6:
        return only(key, false, false, false) ? keyAction{keyCommand::focusSearch} : keyAction{};
    case keyName::digit: {
        const int index = key.ch - '1';
        if (!only(key, true, false, false) || index < 0 || index >= engineCount) return {};
        return {keyCommand::selectEngine, index};
    }
    case keyName::letter:
        if (key.ch == 'D') return only(key, false, false, true) ? keyAction{keyCommand::focusSearch} : keyAction{};
        if (key.ch == 'L' || key.ch == 'E' || key.ch == 'K')
            return only(key, true, false, false) ? keyAction{keyCommand::focusSearch} : keyAction{};
        return {};
    case keyName::other: return {};
    }
    return {};
}

bool actsOnPress(const keyPress& key, const keyAction& action) {
    return action.command != keyCommand::none && !key.repeat;
}

int engineAfterKey(const keyAction& action, int current, int engineCount) {
    if (engineCount <= 0) return current;
    switch (action.command) {
    case keyCommand::nextEngine: return (current + 1) % engineCount;
    case keyCommand::previousEngine: return (current + engineCount - 1) % engineCount;
    case keyCommand::selectEngine:
        return action.engine >= 0 && action.engine < engineCount ? action.engine : current;
    default: return current;
    }
}
