#include "app/key_reading.h"

namespace {

// 'A'..'Z' for an ASCII letter of either case, '0'..'9' for a digit, else 0.
char asciiLetterOrDigit(char32_t c) {
    if (c >= U'a' && c <= U'z') return static_cast<char>(c - U'a' + 'A');
    if ((c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9')) return static_cast<char>(c);
    return 0;
}

char latinReading(const keyReadings& r) {
    if (!r.haveLatinLayout) return usLetterAt(r.placeCode);
    if (const char c = asciiLetterOrDigit(r.latinPlain)) return c;
    return asciiLetterOrDigit(r.latinShifted);
}

}  // namespace

keyPress readKey(const keyReadings& r) {
    keyPress key;
    key.ctrl = r.ctrl;
    key.shift = r.shift;
    key.alt = r.alt;
    if (r.named != keyName::other) {
        key.name = r.named;
        return key;
    }
    char c = asciiLetterOrDigit(r.typed);
    if (!c && !r.thirdLevel) c = latinReading(r);
    if (c) {
        key.name = c >= 'A' ? keyName::letter : keyName::digit;
        key.ch = c;
    }
    return key;
}

// The rows of a US keyboard by Linux input event code: 2..11 the digits
// 1..9 and 0, 16..25, 30..38 and 44..50 the letter rows.
char usLetterAt(int code) {
    static constexpr const char* digits = "1234567890";
    static constexpr const char* top = "QWERTYUIOP";
    static constexpr const char* middle = "ASDFGHJKL";
    static constexpr const char* bottom = "ZXCVBNM";
    if (code >= 2 && code <= 11) return digits[code - 2];
    if (code >= 16 && code <= 25) return top[code - 16];
    if (code >= 30 && code <= 38) return middle[code - 30];
    if (code >= 44 && code <= 50) return bottom[code - 44];
    return 0;
}
