// UTF-8 and UTF-16 helpers and the Unicode properties the program needs. The
// property tables are generated at build time from the Unicode Character
// Database (see cmake/gen_unicode_tables.py).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Categories L, M, N, P, S and the ASCII space.
bool isPrintable(char32_t cp);
// The White_Space property.
bool isWhiteSpace(char32_t cp);

// Decodes one UTF-8 sequence at `pos`, advancing `pos` past it. An invalid or
// truncated sequence (overlong, surrogate, above U+10FFFF) yields
// invalidCodePoint and advances by one byte.
inline constexpr char32_t invalidCodePoint = 0xFFFFFFFF;
char32_t decodeUtf8(std::string_view s, size_t& pos);
void appendUtf8(std::string& out, char32_t cp);

// UTF-16 up to its first NUL (or its end) to UTF-8; unpaired surrogates become U+FFFD.
std::string utf16ToUtf8(std::u16string_view s);
// The same for no more than the first `maxCodePoints` code points of a
// NUL-terminated string, read only as far as they reach: a huge text costs
// what is kept of it, not its size.
std::string utf16PrefixToUtf8(const char16_t* s, size_t maxCodePoints);
// A NUL-terminated UTF-16 string up to its NUL, or its first `limit` units
// when it is longer (null gives an empty view). Reads at most `limit` units.
std::u16string_view leadingUnits(const char16_t* s, size_t limit);
// UTF-8 to UTF-16; invalid bytes become U+FFFD.
std::u16string utf8ToUtf16(std::string_view s);
// `s` with the ASCII letters A-Z in lower case; every other byte as it is.
std::string asciiLower(std::string_view s);
