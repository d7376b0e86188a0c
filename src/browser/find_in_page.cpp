#include "browser/find_in_page.h"

findState findFound(int total) {
    if (total <= 0) return {};
    return {total, 1};
}

findState findStep(findState state, bool forward) {
    if (state.total <= 0) return {};
    const int at = state.current < 1 || state.current > state.total ? 1 : state.current;
    state.current = forward ? at % state.total + 1 : (at + state.total - 2) % state.total + 1;
    return state;
}

std::string findCountText(const findState& state, bool haveText) {
    if (!haveText) return "";
    if (state.total <= 0) return "No matches";
    return std::to_string(state.current) + " of " + std::to_string(state.total);
}
