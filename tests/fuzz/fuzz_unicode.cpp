// UTF-8 and UTF-16 conversion, given any bytes read both ways: as UTF-8, and
// as UTF-16 units with lone surrogates and NULs.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "fuzz_check.h"
#include "shell/log.h"

namespace {

bool isSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// The units up to the first NUL with every surrogate that is not half of a
// pair replaced by U+FFFD: what a round trip through UTF-8 must give back.
std::u16string repaired(std::u16string_view units) {
    std::u16string out;
    for (size_t i = 0; i < units.size() && units[i] != 0; ++i) {
        const char16_t unit = units[i];
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            out += unit;
            out += units[++i];
        } else {
            out += isSurrogate(unit) ? char16_t(0xFFFD) : unit;
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const size_t cut = input.ConsumeIntegralInRange<size_t>(0, 64);
    const std::string bytes = input.ConsumeRemainingBytesAsString();

    // Decoding always moves on, by one to four bytes, to a scalar value or to
    // the one invalid marker, and a scalar value encodes to the bytes it came from.
    for (size_t pos = 0; pos < bytes.size();) {
        const size_t start = pos;
        const char32_t cp = decodeUtf8(bytes, pos);
        require(pos > start && pos - start <= 4, "decoding moves by one to four bytes");
        if (cp == invalidCodePoint) {
            require(pos - start == 1, "an invalid sequence costs one byte");
            continue;
        }
        require(cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF), "decoding yields scalar values");
        std::string encoded;
        appendUtf8(encoded, cp);
        require(encoded == bytes.substr(start, pos - start), "a scalar value encodes to its own bytes");
    }

    // UTF-8 to UTF-16 and back: valid text comes back as it was (up to a NUL).
    const std::u16string wide = utf8ToUtf16(bytes);
    const std::string back = utf16ToUtf8(wide);
    require(isValidUtf8(back), "UTF-16 converts to UTF-8");
    if (isValidUtf8(bytes)) require(back == bytes.substr(0, bytes.find('\0')), "valid UTF-8 survives UTF-16");

    // The same bytes as UTF-16 units.
    std::u16string units;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                       static_cast<unsigned char>(bytes[i + 1]) << 8);
    }
    const std::string narrow = utf16ToUtf8(units);
    require(isValidUtf8(narrow), "any UTF-16 converts to UTF-8");
    require(utf8ToUtf16(narrow) == repaired(units), "UTF-16 survives UTF-8, lone surrogates as U+FFFD");

    // Converting only a prefix is converting the whole and cutting.
    require(utf16PrefixToUtf8(units.c_str(), cut) == truncateCodePoints(narrow, cut),
            "a prefix converts as the cut whole");
    const std::u16string_view lead = leadingUnits(units.c_str(), cut);
    require(lead.size() == std::min(cut, units.find(u'\0') == std::u16string::npos ? units.size() : units.find(u'\0')),
            "leading units stop at the NUL or the limit");
    return 0;
}
