// Find in page, as the find bar shows it: which match is the current one as
// the user steps through them, and the count beside the field. The engine
// says how many matches there are; stepping wraps around at either end.
#pragma once

#include <string>

struct findState {
    int total = 0;    // matches of the present text
    int current = 0;  // 1..total, the one scrolled into view; 0 with no match
};

// A new search found `total` matches: the first is current.
findState findFound(int total);
// The next match (`forward`) or the previous one, around the ends.
findState findStep(findState state, bool forward);
// "3 of 12", "No matches", or nothing while the field is empty.
std::string findCountText(const findState& state, bool haveText);
