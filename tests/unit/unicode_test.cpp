// UTF-8/UTF-16 conversion and the generated Unicode property tables.
#include "shell/unicode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct PropertyCase {
    char32_t cp;
    bool want;
};

TEST(UnicodeProperties, PrintableIsLetterMarkNumberPunctuationSymbolOrSpace) {
    const PropertyCase cases[] = {
        {U' ', true},      {U'A', true},      {U'~', true},      {U'0', true},
        {0x00, false},     {U'\t', false},    {0x7F, false},     {0x85, false},
        {0xA0, false},     // no-break space: a separator, not the ASCII space
        {0xAD, false},     // soft hyphen (format)
        {0xE9, true},      {0x0301, true},    // combining acute accent (mark)
        {0x0378, false},   // unassigned
        {0x2028, false},   {0x3000, false},   {0x200B, false},   {0xFEFF, false},
        {0x6F22, true},    // inside the CJK ideograph block, listed as a First/Last range
        {0xAC00, true},    {0xD7A3, true},    // both ends of the Hangul syllables range
        {0xD7A4, false},   // just past it, unassigned
        {0xD800, false},   {0xDFFF, false},   {0xE000, false},   {0xF8FF, false},
        {0xFFFD, true},    {0xFFFF, false},   {0x1F600, true},   {0x20001, true},
        {0xE0001, false},  {0x10FFFF, false}, {0x110000, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isPrintable(c.cp), c.want) << std::hex << "U+" << uint32_t(c.cp);
    }
}

TEST(UnicodeProperties, WhiteSpace) {
    const PropertyCase cases[] = {
        {U'\t', true},   {U'\n', true},   {U'\v', true},   {U'\f', true},   {U'\r', true},
        {U' ', true},    {0x85, true},    {0xA0, true},    {0x1680, true},  {0x2000, true},
        {0x200A, true},  {0x2028, true},  {0x2029, true},  {0x202F, true},  {0x205F, true},
        {0x3000, true},  {0x08, false},   {0x0E, false},   {0x1F, false},   {U'a', false},
        {0x180E, false}, {0x200B, false}, {0x200C, false}, {0xFEFF, false}, {0x10FFFF, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isWhiteSpace(c.cp), c.want) << std::hex << "U+" << uint32_t(c.cp);
    }
}

struct DecodeCase {
    std::string input;
    std::vector<char32_t> want;  // one entry per call until the input is used up
};

TEST(Utf8, DecodeYieldsCodePointsAndOneInvalidPerBadByte) {
    constexpr char32_t bad = invalidCodePoint;
    const DecodeCase cases[] = {
        {"aZ", {U'a', U'Z'}},
        {std::string("\0", 1), {0}},
        {"\xc2\x80\xdf\xbf", {0x80, 0x7FF}},
        {"\xe0\xa0\x80\xef\xbf\xbf", {0x800, 0xFFFF}},
        {"\xf0\x90\x80\x80\xf4\x8f\xbf\xbf", {0x10000, 0x10FFFF}},
        {"\x80", {bad}},                                  // stray continuation byte
        {"\xc0\x80", {bad, bad}},                         // overlong NUL
        {"\xe0\x9f\xbf", {bad, bad, bad}},                // overlong three-byte form
        {"\xf0\x8f\xbf\xbf", {bad, bad, bad, bad}},       // overlong four-byte form
        {"\xed\xa0\x80", {bad, bad, bad}},                // surrogate
        {"\xf4\x90\x80\x80", {bad, bad, bad, bad}},       // above U+10FFFF
        {"\xf8\x88\x80\x80\x80", {bad, bad, bad, bad, bad}},
        {"\xe4\xb8", {bad, bad}},                         // truncated at the end
        {"\xe4" "a", {bad, U'a'}},                        // truncated by an ASCII byte
        {"\xc3\xa9\xff" "b", {0xE9, bad, U'b'}},
    };
    for (const auto& c : cases) {
        std::vector<char32_t> got;
        for (size_t pos = 0; pos < c.input.size();) got.push_back(decodeUtf8(c.input, pos));
        EXPECT_EQ(got, c.want) << "input bytes: " << c.input.size();
    }
}

struct EncodeCase {
    char32_t cp;
    std::string want;
};

TEST(Utf8, AppendEncodesAndReplacesWhatIsNotACodePoint) {
    const EncodeCase cases[] = {
        {U'A', "A"},
        {0, std::string("\0", 1)},
        {0x7F, "\x7f"},
        {0x80, "\xc2\x80"},
        {0x7FF, "\xdf\xbf"},
        {0x800, "\xe0\xa0\x80"},
        {0xFFFF, "\xef\xbf\xbf"},
        {0x10000, "\xf0\x90\x80\x80"},
        {0x10FFFF, "\xf4\x8f\xbf\xbf"},
        {0xD800, "\xef\xbf\xbd"},
        {0x110000, "\xef\xbf\xbd"},
        {invalidCodePoint, "\xef\xbf\xbd"},
    };
    for (const auto& c : cases) {
        std::string out = "x";
        appendUtf8(out, c.cp);
        EXPECT_EQ(out, "x" + c.want) << std::hex << "U+" << uint32_t(c.cp);
    }
}

struct Utf16Case {
    std::u16string input;
    std::string want;
};

TEST(Utf16, ToUtf8StopsAtNulAndReplacesUnpairedSurrogates) {
    const Utf16Case cases[] = {
        {u"", ""},
        {u"Search", "Search"},
        {u"caf\u00e9 \u641c\u7d22", "caf\u00e9 \u641c\u7d22"},
        {u"\U0001F600", "\U0001F600"},
        {std::u16string(u"ab\0cd", 5), "ab"},
        {std::u16string(u"\0x", 2), ""},
        {std::u16string{0xD83D}, "\ufffd"},                     // high surrogate at the end
        {std::u16string{0xD83D, u'a'}, "\ufffda"},              // high surrogate before a non-surrogate
        {std::u16string{0xDE00, 0xD83D}, "\ufffd\ufffd"},       // low before high: neither pairs
        {std::u16string{0xD83D, 0xD83D, 0xDE00}, "\ufffd\U0001F600"},
        {std::u16string{0xD83D, 0}, "\ufffd"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf16ToUtf8(c.input), c.want) << "units: " << c.input.size();
    }
}

// The prefix conversion gives what the whole conversion cut to n code points
// would, and reads only as far as those code points reach.
TEST(Utf16, PrefixToUtf8KeepsTheFirstCodePoints) {
    struct row {
        std::u16string input;
        size_t n;
        std::string want;
    };
    const row cases[] = {
        {u"abc", 2, "ab"},
        {u"abc", 3, "abc"},
        {u"abc", 10, "abc"},
        {u"abc", 0, ""},
        {u"", 4, ""},
        {u"\U0001F600\U0001F601", 1, "\U0001F600"},  // a pair counts once
        {u"a\U0001F600", 2, "a\U0001F600"},
        {std::u16string{u'a', 0xD83D, u'b'}, 2, "a\ufffd"},
        {std::u16string{0xD83D, 0xD83D, 0xDE00}, 2, "\ufffd\U0001F600"},
        {std::u16string(u"ab\0cd", 5), 4, "ab"},
        {u"\u00e9\u641c", 1, "\u00e9"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf16PrefixToUtf8(c.input.c_str(), c.n), c.want) << "units " << c.input.size() << ", n " << c.n;
    }
    EXPECT_EQ(utf16PrefixToUtf8(nullptr, 5), "");
}

TEST(Utf16, LeadingUnitsStopAtTheNulOrTheLimit) {
    const char16_t text[] = u"abc";
    EXPECT_EQ(leadingUnits(text, 2), u"ab");
    EXPECT_EQ(leadingUnits(text, 3), u"abc");
    EXPECT_EQ(leadingUnits(text, 100), u"abc");
    EXPECT_EQ(leadingUnits(text, 0), u"");
    EXPECT_EQ(leadingUnits(nullptr, 5), u"");
}

struct Utf8To16Case {
    std::string input;
    std::u16string want;
};

TEST(Utf16, FromUtf8ReplacesEachInvalidByte) {
    const Utf8To16Case cases[] = {
        {"", u""},
        {"Quorvan v3", u"Quorvan v3"},
        {"na\u00efve \u641c\u7d22", u"na\u00efve \u641c\u7d22"},
        {"\U0001F600\U0010FFFF", u"\U0001F600\U0010FFFF"},
        {"\xff" "a", u"\ufffd" "a"},
        {"\xed\xa0\x80", u"\ufffd\ufffd\ufffd"},
        {"\xe4\xb8", u"\ufffd\ufffd"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8ToUtf16(c.input), c.want) << c.input;
    }
}

TEST(Utf16, RoundTripKeepsEveryScalarValueAtBlockEdges) {
    const char32_t samples[] = {1, 0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xE000, 0xFFFD, 0xFFFF, 0x10000, 0x10FFFF};
    for (char32_t cp : samples) {
        std::string utf8;
        appendUtf8(utf8, cp);
        EXPECT_EQ(utf16ToUtf8(utf8ToUtf16(utf8)), utf8) << std::hex << "U+" << uint32_t(cp);
    }
}

}  // namespace
