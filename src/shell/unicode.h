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
// UTF-8 to UTF-16; invalid bytes become U+FFFD.
std::u16string utf8ToUtf16(std::string_view s);
