/*
 * Checks a version in one pass, tracking whether the current part has digits and whether any digit
 * was nonzero.
 */
#include "browser/runtime_version.h"

bool isInstalledVersion(std::u16string_view version) {
    bool digits = false, nonZero = false;
    for (char16_t c : version) {
        if (c == u'.') {
            if (!digits) return false;
            // Reset for each part, so "1..2" and "1." are refused.
            digits = false;
        } else if (c >= u'0' && c <= u'9') {
            digits = true;
            if (c != u'0') nonZero = true;
        } else {
            return false;
        }
    }
    return digits && nonZero;
}
