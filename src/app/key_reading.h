// How a key press becomes a keyPress on every keyboard layout, as browsers
// read their shortcuts: the character the active layout types counts when it
// is a Latin letter or digit (QWERTZ's Z, Dvorak's letters); otherwise the
// key is read by its place in the first Latin layout the user has (Ctrl+L on
// a Cyrillic layout is the key that types L there; Ctrl+1 on AZERTY is the
// number row's key, whose digit is its shifted character), and with no Latin
// layout at all, by its place on a US keyboard. A character typed with AltGr
// (a third level) stays the page's. The platform glue supplies the readings.
#pragma once

#include "app/keys.h"

struct keyReadings {
    // A key with a name of its own (Tab, PageUp, PageDown, F6), whatever the layout.
    keyName named = keyName::other;
    // The character the active layout types for the key with the modifiers
    // held (Unicode; 0 for none), and whether it took a third level (AltGr).
    char32_t typed = 0;
    bool thirdLevel = false;
    // The key's characters in the first Latin layout, plain and shifted
    // (0 where there is none); `haveLatinLayout` is false when no layout of
    // the user's types Latin letters.
    char32_t latinPlain = 0;
    char32_t latinShifted = 0;
    bool haveLatinLayout = false;
    // The key's place: the Linux input event code of the key (the X key code
    // less 8), used only when there is no Latin layout.
    int placeCode = 0;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
};

keyPress readKey(const keyReadings& readings);

// The letter or digit a US keyboard has at the key with Linux input event
// code `code` ('A'..'Z', '0'..'9'), 0 for any other key.
char usLetterAt(int code);
