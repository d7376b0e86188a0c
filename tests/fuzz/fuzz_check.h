// What the fuzz targets share: a failed property ends the run with its name
// (libFuzzer then keeps the input), and the properties of text that recur.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "shell/unicode.h"

// Stops the run when a property does not hold.
inline void require(bool holds, const char* property) {
    if (holds) return;
    std::fprintf(stderr, "property failed: %s\n", property);
    std::abort();
}

// Every byte belongs to a well-formed UTF-8 sequence.
inline bool isValidUtf8(std::string_view text) {
    for (size_t pos = 0; pos < text.size();) {
        if (decodeUtf8(text, pos) == invalidCodePoint) return false;
    }
    return true;
}

// Whether the text holds anything that could end a line of the log or steer a
// terminal: a C0 control, DEL, or U+0085, U+2028 or U+2029 (read as UTF-8
// wherever a sequence is well formed).
inline bool breaksLine(std::string_view text) {
    for (size_t pos = 0; pos < text.size();) {
        const char32_t cp = decodeUtf8(text, pos);
        if (cp < 0x20 || cp == 0x7F || cp == 0x85 || cp == 0x2028 || cp == 0x2029) return true;
    }
    return false;
}

inline size_t codePointCount(std::string_view text) {
    size_t count = 0;
    for (size_t pos = 0; pos < text.size(); ++count) decodeUtf8(text, pos);
    return count;
}

// Whether `length` falls where the decoder starts a sequence, so that a text
// cut there has not lost part of a character.
inline bool isBoundary(std::string_view text, size_t length) {
    size_t pos = 0;
    while (pos < length) decodeUtf8(text, pos);
    return pos == length;
}
