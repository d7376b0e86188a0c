/*
 * Questions queue up oldest first until a starting load picks one and empties the queue.
 */
#include "browser/navigation_decisions.h"

#include <utility>

void pendingNavigations::decided(navigationDecision decision) {
    if (count_ == capacity) {
        // Shifting keeps age order, which the backward scan needs.
        for (size_t i = 1; i < capacity; ++i) asked_[i - 1] = std::move(asked_[i]);
        --count_;
    }
    asked_[count_++] = std::move(decision);
}

std::optional<navigationDecision> pendingNavigations::started() {
    if (count_ == 0) return std::nullopt;
    size_t chosen = count_ - 1;
    for (size_t i = count_; i-- > 0;) {
        if (asked_[i].byGesture) {
            chosen = i;
            break;
        }
    }
    // Only the count resets; the chosen slot stays readable.
    count_ = 0;
    return std::move(asked_[chosen]);
}
