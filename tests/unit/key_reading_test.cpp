// Reading a key on every layout: the typed Latin character first, then the
// key's place in the first Latin layout, then on a US keyboard; AltGr's
// characters and non-Latin keys without a Latin place stay unread.
#include <gtest/gtest.h>

#include "app/key_reading.h"

namespace {

// The Linux input event codes of the keys the cases press.
constexpr int codeOf1 = 2, codeOf4 = 5, codeOfE = 18, codeOfK = 37, codeOfL = 38, codeOfD = 32,
              codeOfSemicolon = 39, codeOfQ = 16, codeOfZ = 44, codeOfM = 50, codeOfP = 25, codeOf0 = 11;

// Builds the readings of one key pressed with Ctrl held. latinPlain and latinShifted are what the
// first Latin layout gives at that place; a user with no Latin layout is written as 0, 0, false. A
// case that wants other modifiers changes them on the returned value.
keyReadings on(char32_t typed, int code, char32_t latinPlain, char32_t latinShifted, bool haveLatin = true) {
    keyReadings r;
    r.typed = typed;
    r.placeCode = code;
    r.latinPlain = latinPlain;
    r.latinShifted = latinShifted;
    r.haveLatinLayout = haveLatin;
    r.ctrl = true;
    return r;
}

// Each row is read once by readKey and must yield both a key name and a character. Letters come
// back in upper case whatever was typed, so l and L both give 'L', and a key that stays unread
// gives keyName::other with character 0.
TEST(KeyReadingTest, LettersAndDigitsOnEveryLayout) {
    struct row {
        const char* what;
        keyReadings readings;
        keyName name;
        char ch;
    };
    // The place and the Latin pair are those of the row where у reads as E, and yet this key must
    // stay unread: thirdLevel has to stop the fallback to the place, or typing € would run a
    // shortcut.
    keyReadings altGrE = on(U'€', codeOfE, U'e', U'E');
    altGrE.thirdLevel = true;
    keyReadings altGrCyrillic = on(U'ё', codeOfL, U'l', U'L');
    altGrCyrillic.thirdLevel = true;
    // The shifted Latin character counts too: & on code 2 has '1' as its shifted form and so reads
    // as digit 1. The US place is tried just for users without a Latin layout. Code 50 is M on a
    // US keyboard, but AZERTY's comma there must give other, not M.
    const row table[] = {
        {"US: l", on(U'l', codeOfL, U'l', U'L'), keyName::letter, 'L'},
        {"US: shifted L", on(U'L', codeOfL, U'l', U'L'), keyName::letter, 'L'},
        {"US: 1", on(U'1', codeOf1, U'1', U'!'), keyName::digit, '1'},
        {"QWERTZ: the typed z counts, not the place", on(U'z', 21, U'z', U'Z'), keyName::letter, 'Z'},
        {"QWERTZ: y where US has z", on(U'y', codeOfZ, U'y', U'Y'), keyName::letter, 'Y'},
        {"Dvorak: the typed n counts", on(U'n', codeOfL, U'n', U'N'), keyName::letter, 'N'},
        {"ru with us: д reads as L", on(U'д', codeOfL, U'l', U'L'), keyName::letter, 'L'},
        {"ru with us: у reads as E", on(U'у', codeOfE, U'e', U'E'), keyName::letter, 'E'},
        {"ru alone: д by its US place", on(U'д', codeOfL, 0, 0, false), keyName::letter, 'L'},
        {"ru alone: л by its US place", on(U'л', codeOfK, 0, 0, false), keyName::letter, 'K'},
        {"ru alone: в by its US place", on(U'в', codeOfD, 0, 0, false), keyName::letter, 'D'},
        {"ru alone: ж has no US letter", on(U'ж', codeOfSemicolon, 0, 0, false), keyName::other, 0},
        {"Greek alone: ε by its place", on(U'ε', codeOfE, 0, 0, false), keyName::letter, 'E'},
        {"Hebrew alone: ק by its place", on(U'ק', codeOfE, 0, 0, false), keyName::letter, 'E'},
        {"Arabic alone: ث by its place", on(U'ث', codeOfE, 0, 0, false), keyName::letter, 'E'},
        {"AZERTY: & is the 1 key", on(U'&', codeOf1, U'&', U'1'), keyName::digit, '1'},
        {"AZERTY: ' is the 4 key", on(U'\'', codeOf4, U'\'', U'4'), keyName::digit, '4'},
        {"AZERTY: à is the 0 key", on(U'à', codeOf0, U'à', U'0'), keyName::digit, '0'},
        {"AZERTY: the typed a counts", on(U'a', codeOfQ, U'a', U'A'), keyName::letter, 'A'},
        {"AZERTY: , where US has m", on(U',', codeOfM, U',', U'?'), keyName::other, 0},
        {"QWERTZ: ö stays unread", on(U'ö', codeOfSemicolon, U'ö', U'Ö'), keyName::other, 0},
        {"QWERTZ: ü stays unread", on(U'ü', 26, U'ü', U'Ü'), keyName::other, 0},
        {"ru with de: ж on the ö key", on(U'ж', codeOfSemicolon, U'ö', U'Ö'), keyName::other, 0},
        {"ru with fr: з on AZERTY's p", on(U'з', codeOfP, U'p', U'P'), keyName::letter, 'P'},
        {"AltGr: € stays the page's", altGrE, keyName::other, 0},
        {"AltGr: a Cyrillic third level stays the page's", altGrCyrillic, keyName::other, 0},
        {"no character, no place", on(0, 0, 0, 0, false), keyName::other, 0},
    };
    for (const row& r : table) {
        const keyPress key = readKey(r.readings);
        EXPECT_EQ(key.name, r.name) << r.what;
        EXPECT_EQ(key.ch, r.ch) << r.what;
        // Checked for unread keys as well: a key that reads as other still carries its modifiers.
        EXPECT_TRUE(key.ctrl) << r.what;
    }
}

// A key recognised by name keeps that name even when it also types something. Tab arrives with
// U'\t' as its typed character, and the result must still be keyName::tab with character 0.
TEST(KeyReadingTest, NamedKeysAndModifiersPassThrough) {
    // Built without on(), which would hold Ctrl down; the check on tab.ctrl below relies on the
    // field starting out false.
    keyReadings r;
    r.named = keyName::tab;
    r.typed = U'\t';
    r.shift = true;
    r.alt = true;
    const keyPress tab = readKey(r);
    EXPECT_EQ(tab.name, keyName::tab);
    EXPECT_EQ(tab.ch, 0);
    EXPECT_FALSE(tab.ctrl);
    EXPECT_TRUE(tab.shift);
    EXPECT_TRUE(tab.alt);

    // Alt+D on a Cyrillic layout reaches the program's decision as Alt+D.
    keyReadings altD = on(U'в', codeOfD, U'd', U'D');
    // on() sets Ctrl, and Ctrl+Alt+D is taken for AltGr, which is no command, so Ctrl has to be
    // released before Alt is pressed.
    altD.ctrl = false;
    altD.alt = true;
    const keyAction action = actionForKey(readKey(altD), true, 4);
    EXPECT_EQ(action.command, keyCommand::focusSearch);
}

// The codes with a character form four runs: 2 to 11, 16 to 25, 30 to 38 and 44 to 50. The table
// tests the ends of each run and the codes just outside them, which must give 0, as must 0 and -1.
// In the digit run 0 follows 9: code 10 is '9' and code 11 is '0'.
TEST(KeyReadingTest, UsPlaces) {
    const std::pair<int, char> places[] = {
        {1, 0},     {2, '1'},  {10, '9'}, {11, '0'}, {12, 0},   {15, 0},   {16, 'Q'}, {25, 'P'},
        {26, 0},    {29, 0},   {30, 'A'}, {38, 'L'}, {39, 0},   {43, 0},   {44, 'Z'}, {50, 'M'},
        {51, 0},    {-1, 0},   {0, 0},
    };
    for (const auto& [code, letter] : places) EXPECT_EQ(usLetterAt(code), letter) << code;
}

}  // namespace
