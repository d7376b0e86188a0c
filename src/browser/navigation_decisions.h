// Which of the navigations the engine asked about started the top-level load.
//
// The Linux engine asks the host about every frame's navigations in one
// stream and does not say which frame a navigation is for; a frame can ask
// between the top-level page's question and the start of its load (a frame
// that reloads itself, an advertisement that rotates). The last few questions
// asked since the last top-level load started are kept, and when the next one
// starts they are read together: a user's gesture among them makes the load
// the user's, so a frame can never make a user's click look like the page
// going on by itself. The error this leaves is on the safe side: a page going
// on by itself after a click inside one of its frames counts as the user's,
// and the page the user saw stays remembered.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "browser/web_message.h"

struct navigationDecision {
    std::string uri;
    bool byGesture = false;
    navigationKind kind = navigationKind::unknown;
};

class pendingNavigations {
public:
    // The questions kept; older ones are forgotten first. The top-level
    // page's own question comes a moment before its load starts, so only a
    // frame busier than any page could push it out.
    static constexpr size_t capacity = 8;

    void decided(navigationDecision decision);
    // The navigation that a top-level load starting now belongs to: the
    // latest one a gesture started, else the latest of all; none when nothing
    // was asked since the last load (the program's own, the engine's error
    // page). Forgets every question asked so far.
    std::optional<navigationDecision> started();

private:
    navigationDecision asked_[capacity];
    size_t count_ = 0;
};
