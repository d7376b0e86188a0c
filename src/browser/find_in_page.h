// Find in page, as the find bar shows it: which match is the current one as
// the user steps through them, and the count beside the field. The engine
// says how many matches there are, up to a limit the program gives it, past
// which it says only that there are more; stepping wraps around at either end.
#pragma once

#include <string>

struct findState {
    int total = 0;    // matches of the present text
    int current = 0;  // 1..total, the one scrolled into view; 0 with no match
    // More matches than the engine counts (`total` is its limit): which one
    // is current is not known, but there are matches to step through.
    bool more = false;
};

// A new search found `total` matches: the first is current.
findState findFound(int total);
// The engine counted `count` matches, counting up to `limit`; a count past
// the limit (the engine says G_MAXUINT) is `more` than the limit.
findState findCounted(unsigned count, unsigned limit);
// The next match (`forward`) or the previous one, around the ends.
findState findStep(findState state, bool forward);
// "3 of 12", "1000+ matches" past the engine's limit, "No matches", or
// nothing while the field is empty.
std::string findCountText(const findState& state, bool haveText);
