// The public suffix rules as constant data, generated at build time from the
// ICANN section of the Public Suffix List (cmake/gen_public_suffix_table.py),
// so nothing is built or parsed when the program starts.
//
// The rules form a trie of labels read from the right, the top-level domain
// first. Each node's children are one list; the root's list comes first. The
// table is a stream of symbols, each in a canonical Huffman code, and of
// positions, each the bit where something starts, offsetBits wide; bits are
// read from the most significant of each byte:
//   list  = [index] entry* publicSuffixEndOfList
//   index = for each of publicSuffixIndexCharacters, the position of the list's
//           first entry whose label begins with that character or a later
//           one (or of the list's end), in lists of publicSuffixIndexedFlag
//   entry = publicSuffixSharedPrefix + n, the label's characters after the
//           first n that it shares with the entry before it in the list,
//           publicSuffixEndOfLabel | flags, and with publicSuffixChildrenFlag
//           the position of the entry's child list.
// Entries are in label order. Labels are lower-case ASCII ("xn--" punycode
// where the list has others), "*" for a wildcard rule's label, or "!" and the
// label for an exception rule's leftmost label; both come before any label,
// and never in an indexed list. publicSuffixRuleFlag marks the labels where a
// rule ends.
#pragma once

#include <cstddef>

inline constexpr unsigned char publicSuffixEndOfList = 0x00;
inline constexpr unsigned char publicSuffixEndOfLabel = 0x08;  // with the flags in its low bits
inline constexpr unsigned char publicSuffixRuleFlag = 0x01;
inline constexpr unsigned char publicSuffixChildrenFlag = 0x02;
inline constexpr unsigned char publicSuffixIndexedFlag = 0x04;
inline constexpr unsigned char publicSuffixSharedPrefix = 0x80;
inline constexpr size_t publicSuffixMaxLabel = 63;
inline constexpr char publicSuffixIndexCharacters[] = "0123456789abcdefghijklmnopqrstuvwxyz";

struct publicSuffixTableShape {
    size_t bytes;           // of publicSuffixTrie
    unsigned maxCodeLength;  // entries in publicSuffixCodeCounts
    unsigned offsetBits;    // width of a position
    bool rootIndexed;       // whether the root's list starts with an index
};

extern const unsigned char publicSuffixTrie[];
// How many symbols have a code of 1, 2, ... bits, and the symbols in code order.
extern const unsigned char publicSuffixCodeCounts[];
extern const unsigned char publicSuffixSymbols[];
extern const publicSuffixTableShape publicSuffixShape;
