// UTF-8 and UTF-16 conversions. The window system speaks UTF-16 and the rest of
// the program UTF-8; neither side is trusted to be well formed, so every
// malformed piece becomes one replacement character instead of an error.
#include "shell/unicode.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr char32_t replacementCharacter = 0xFFFD;
constexpr char32_t maxCodePoint = 0x10FFFF;

bool isSurrogate(char32_t cp) { return cp >= 0xD800 && cp <= 0xDFFF; }
bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// UTF-16 to UTF-8 up to the first NUL, the end or `maxCodePoints` code points.
std::string convertUtf16(std::u16string_view s, size_t maxCodePoints) {
    std::string out;
    out.reserve(std::min(s.size(), maxCodePoints));
    for (size_t i = 0, count = 0; i < s.size() && s[i] != 0 && count < maxCodePoints; ++i, ++count) {
        char32_t unit = s[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] <= 0xDFFF) {
            appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (s[i + 1] - 0xDC00));
            ++i;
        } else {
            appendUtf8(out, unit);  // a lone surrogate comes out as U+FFFD
        }
    }
    return out;
}

}  // namespace

char32_t decodeUtf8(std::string_view s, size_t& pos) {
    const auto lead = static_cast<unsigned char>(s[pos]);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    // The sequence length and the smallest code point that needs it; anything
    // smaller is an overlong form.
    size_t length;
    char32_t minimum;
    char32_t cp;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, minimum = 0x80, cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, minimum = 0x800, cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, minimum = 0x10000, cp = lead & 0x07;
    } else {
        ++pos;
        return invalidCodePoint;
    }
    if (s.size() - pos < length) {
        ++pos;
        return invalidCodePoint;
    }
    for (size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + i]);
        if (!isContinuation(b)) {
            ++pos;
            return invalidCodePoint;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < minimum || cp > maxCodePoint || isSurrogate(cp)) {
        ++pos;
        return invalidCodePoint;
    }
    pos += length;
    return cp;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp > maxCodePoint || isSurrogate(cp)) cp = replacementCharacter;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string utf16ToUtf8(std::u16string_view s) {
    return convertUtf16(s, SIZE_MAX);
}

// A code point takes one or two units, so twice as many units hold all of
// them; a pair split at that edge lies past the last one kept.
std::string utf16PrefixToUtf8(const char16_t* s, size_t maxCodePoints) {
    const size_t units = maxCodePoints > SIZE_MAX / 2 ? SIZE_MAX : 2 * maxCodePoints;
    return convertUtf16(leadingUnits(s, units), maxCodePoints);
}

std::u16string_view leadingUnits(const char16_t* s, size_t limit) {
    if (!s) return {};
    size_t n = 0;
    while (n < limit && s[n] != 0) ++n;
    return {s, n};
}

std::u16string utf8ToUtf16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    for (size_t pos = 0; pos < s.size();) {
        char32_t cp = decodeUtf8(s, pos);
        if (cp == invalidCodePoint) cp = replacementCharacter;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string asciiLower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}
