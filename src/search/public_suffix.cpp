// The Public Suffix List's algorithm over the generated trie: the prevailing
// rule is an exception rule if one matches, else the matching rule with the
// most labels, else the implicit "*" (the top-level domain alone).
#include "search/public_suffix.h"

#include <algorithm>

#include "search/public_suffix_table.h"

namespace {

constexpr size_t rootList = 0;  // where the root's list starts; never anyone's children

// Reads the table's bits, most significant first. Past the end it reads
// zeros, so a lookup never leaves the array.
class bitReader {
public:
    explicit bitReader(size_t position) : position_(position) {}

    unsigned bit() {
        const size_t byte = position_ / 8;
        const unsigned shift = 7 - position_ % 8;
        ++position_;
        return byte < publicSuffixShape.bytes ? publicSuffixTrie[byte] >> shift & 1 : 0;
    }

    size_t bits(unsigned width) {
        size_t value = 0;
        while (width--) value = value << 1 | bit();
        return value;
    }

    // One symbol of the canonical code: codes of each length follow the
    // shorter ones, so a code of `length` bits is valid when it lies below the
    // first code of that length plus their count. A stream that fits no code
    // reads as the end of a list.
    unsigned char symbol() {
        size_t code = 0, first = 0, index = 0;
        for (unsigned length = 1; length <= publicSuffixShape.maxCodeLength; ++length) {
            code |= bit();
            const size_t count = publicSuffixCodeCounts[length - 1];
            if (code - first < count) return publicSuffixSymbols[index + code - first];
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        return publicSuffixEndOfList;
    }

private:
    size_t position_;
};

// Where a child list is, and whether it starts with an index.
struct childList {
    size_t position;
    bool indexed;
};

constexpr childList noChildren{rootList, false};

// What one child list holds for the host's next label.
struct childMatch {
    bool found = false;                // an entry for the label itself
    bool rule = false;                 // ...at which a rule ends
    childList children = noChildren;   // ...and its own children
    bool wildcard = false;             // a "*" rule, which matches any label
    bool exception = false;            // a "!label" rule
};

bool isLabelCharacter(unsigned char symbol) { return symbol > ' ' && symbol < publicSuffixSharedPrefix; }

bool isEndOfLabel(unsigned char symbol) {
    return (symbol & ~(publicSuffixRuleFlag | publicSuffixChildrenFlag | publicSuffixIndexedFlag)) ==
           publicSuffixEndOfLabel;
}

// Where to start reading a list's entries for `label`: past its index, or at
// the entry that the index gives for the label's first character.
size_t firstEntry(childList list, std::string_view label) {
    if (!list.indexed) return list.position;
    const std::string_view characters = publicSuffixIndexCharacters;
    const size_t slot = label.empty() ? std::string_view::npos : characters.find(label.front());
    if (slot == std::string_view::npos) return list.position + characters.size() * publicSuffixShape.offsetBits;
    bitReader index(list.position + slot * publicSuffixShape.offsetBits);
    return index.bits(publicSuffixShape.offsetBits);
}

// Reads a child list for the entries that bear on `label`.
childMatch scanList(childList list, std::string_view label) {
    childMatch match;
    bitReader in(firstEntry(list, label));
    char text[publicSuffixMaxLabel + 1];
    size_t length = 0;
    for (unsigned char symbol = in.symbol(); symbol != publicSuffixEndOfList; symbol = in.symbol()) {
        if (symbol < publicSuffixSharedPrefix) return match;  // a damaged table ends the list
        length = std::min<size_t>(symbol - publicSuffixSharedPrefix, length);
        for (symbol = in.symbol(); isLabelCharacter(symbol) && length < sizeof text; symbol = in.symbol())
            text[length++] = static_cast<char>(symbol);
        if (!isEndOfLabel(symbol)) return match;

        const std::string_view entry(text, length);
        const bool rule = symbol & publicSuffixRuleFlag;
        childList children = noChildren;
        if (symbol & publicSuffixChildrenFlag)
            children = {in.bits(publicSuffixShape.offsetBits), (symbol & publicSuffixIndexedFlag) != 0};
        if (entry == "*") {
            match.wildcard = rule;
        } else if (entry.starts_with('!')) {
            if (entry.substr(1) == label) match.exception = true;
        } else if (entry >= label) {
            // Lists are sorted, and "*" and "!" come before every label, so
            // the rest of the list holds nothing for this label.
            match.found = entry == label;
            match.rule = match.found && rule;
            match.children = match.found ? children : noChildren;
            return match;
        }
    }
    return match;
}

// How many labels, counted from the right, form the public suffix of a host
// with no empty label.
size_t suffixLabelCount(std::string_view host) {
    size_t best = 1;  // the implicit "*" rule
    childList list{rootList, publicSuffixShape.rootIndexed};
    size_t end = host.size();
    for (size_t depth = 1;; ++depth) {
        const size_t dot = host.rfind('.', end - 1);
        const size_t start = dot == std::string_view::npos ? 0 : dot + 1;
        const childMatch match = scanList(list, host.substr(start, end - start));
        // An exception rule names a host just under a suffix: its parent.
        if (match.exception) return depth - 1;
        if (match.wildcard) best = depth;
        if (match.rule) best = depth;
        if (!match.found || match.children.position == rootList || start == 0) return best;
        list = match.children;
        end = start - 1;
    }
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A last label that makes a URL parser read the host as an IPv4 address:
// decimal digits, or "0x" and hexadecimal ones ("1.2.3.4", "0x7f.1").
bool endsInANumber(std::string_view host) {
    std::string_view last = host.substr(host.rfind('.') + 1);
    bool hex = last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X');
    if (hex) last.remove_prefix(2);
    for (char c : last) {
        if (!(hex ? isHexDigit(c) : c >= '0' && c <= '9')) return false;
    }
    return hex || !last.empty();
}

// The host as the rules read it (without one trailing dot), or empty when it
// is no domain name the rules apply to.
std::string_view domainName(std::string_view host) {
    if (host.ends_with('.')) host.remove_suffix(1);
    if (host.empty() || host.front() == '.' || host.back() == '.' ||
        host.find("..") != std::string_view::npos)
        return {};
    if (host.find(':') != std::string_view::npos || endsInANumber(host)) return {};
    return host;
}

// Where the last `count` labels of a domain name begin, or npos when it has
// fewer.
size_t lastLabelsStart(std::string_view name, size_t count) {
    size_t start = name.size();
    for (size_t i = 0; i < count; ++i) {
        if (start == 0) return std::string_view::npos;
        if (start < name.size()) --start;  // onto the dot before the label found last
        while (start > 0 && name[start - 1] != '.') --start;
    }
    return start;
}

}  // namespace

std::string_view publicSuffix(std::string_view host) {
    const std::string_view name = domainName(host);
    if (name.empty()) return {};
    return name.substr(lastLabelsStart(name, suffixLabelCount(name)));
}

std::string_view registrableDomain(std::string_view host) {
    const std::string_view name = domainName(host);
    if (name.empty()) return {};
    const size_t start = lastLabelsStart(name, suffixLabelCount(name) + 1);
    return start == std::string_view::npos ? std::string_view{} : name.substr(start);
}
