// The public suffix rules as constant data, generated at build time from the
// ICANN section of the Public Suffix List (cmake/gen_public_suffix_table.py),
// so nothing is built or parsed when the program starts.
//
// The rules form a trie of labels read from the right, the top-level domain
// first. Each node's children are one list; the root's list comes first. The
// table is a stream of symbols, each in a canonical Huffman code, read from the
// most significant bit of each byte:
//   list  = entry* publicSuffixEndOfList
//   entry = publicSuffixSharedPrefix + n, the label's characters after the
//           first n that it shares with the entry before it in the list,
//           publicSuffixEndOfLabel | flags, and with publicSuffixChildrenFlag
//           the bit position of the entry's child list, offsetBits wide.
// Labels are lower-case ASCII ("xn--" punycode where the list has others),
// "*" for a wildcard rule's label, or "!" and the label for an exception
// rule's leftmost label. publicSuffixRuleFlag marks the labels where a rule
// ends.
#pragma once

#include <cstddef>

inline constexpr unsigned char publicSuffixEndOfList = 0x00;
inline constexpr unsigned char publicSuffixEndOfLabel = 0x08;  // with the flags in its low bits
inline constexpr unsigned char publicSuffixRuleFlag = 0x01;
inline constexpr unsigned char publicSuffixChildrenFlag = 0x02;
inline constexpr unsigned char publicSuffixSharedPrefix = 0x80;
inline constexpr size_t publicSuffixMaxLabel = 63;

struct publicSuffixTableShape {
    size_t bytes;           // of publicSuffixTrie
    unsigned maxCodeLength;  // entries in publicSuffixCodeCounts
    unsigned offsetBits;    // width of a child list's position
};

extern const unsigned char publicSuffixTrie[];
// How many symbols have a code of 1, 2, ... bits, and the symbols in code order.
extern const unsigned char publicSuffixCodeCounts[];
extern const unsigned char publicSuffixSymbols[];
extern const publicSuffixTableShape publicSuffixShape;
