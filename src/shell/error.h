// A failure reported by a call, or none: written by %v as its message, or "<nil>".
#pragma once

#include <string>

struct Error {
    bool failed = false;
    std::string message;

    static Error none() { return {}; }
    static Error of(std::string text) { return {true, std::move(text)}; }
    explicit operator bool() const { return failed; }
};
