/*
 * Keeps the match counter as plain values: a count makes a state, findStep moves it, findCountText
 * words it.
 */
#include "browser/find_in_page.h"

#include <algorithm>
#include <climits>

findState findFound(int total) {
    if (total <= 0) return {};
    return {total, 1};
}

findState findCounted(unsigned count, unsigned limit) {
    // Past the limit the total is a lower bound, with no current match.
    if (count > limit) return {static_cast<int>(std::min<unsigned>(limit, INT_MAX)), 0, true};
    return findFound(static_cast<int>(std::min<unsigned>(count, INT_MAX)));
}

findState findStep(findState state, bool forward) {
    if (state.total <= 0) return {};
    if (state.more) return state;
    const int at = state.current < 1 || state.current > state.total ? 1 : state.current;
    // Wraps within 1 to total: with 5 matches, back from 1 gives (1 + 5 - 2) % 5 + 1 = 5.
    state.current = forward ? at % state.total + 1 : (at + state.total - 2) % state.total + 1;
    return state;
}

std::string findCountText(const findState& state, bool haveText) {
    if (!haveText) return "";
    if (state.total <= 0) return "No matches";
    if (state.more) return std::to_string(state.total) + "+ matches";
    return std::to_string(state.current) + " of " + std::to_string(state.total);
}
