#!/usr/bin/python3
"""Writes the C++ source of the public suffix table from the Public Suffix
List, so the program always follows the installed list.

Usage: gen_public_suffix_table.py public_suffix_list.dat OUTPUT.cpp [RULES.txt]

RULES.txt, for the tests, receives the same rules as plain text, one a line, as
the table holds them.

Only the list's ICANN section is read: its PRIVATE section names suffixes that
companies hand out to their customers (hosting, blogs, ...), and a host there
still belongs to the company whose registrable domain it is under ICANN's rules.
Labels outside ASCII are written as browsers report them, "xn--" and punycode.

The table is a trie of labels from the right (top-level domain first), its
symbols in a Huffman code, in one byte array; src/search/public_suffix_table.h
describes the encoding.
"""

import collections
import heapq
import os
import re
import sys

ICANN_BEGIN = "// ===BEGIN ICANN DOMAINS==="
ICANN_END = "// ===END ICANN DOMAINS==="

# Symbols of the table besides the labels' characters: the end of a child
# list, and the end of an entry's label with its flags.
END_OF_LIST = 0x00
END_OF_LABEL = 0x08
RULE_FLAG = 0x01
CHILDREN_FLAG = 0x02
INDEXED_FLAG = 0x04
# An entry's label begins with this symbol plus the number of its first
# characters that it shares with the label before it in the list.
SHARED_PREFIX = 0x80
MAX_LABEL = 63
# What a label may hold; the lookup relies on "*" and "!" sorting before it.
LABEL = re.compile(r"[a-z0-9][a-z0-9-]*")
MAX_CODE_LENGTH = 24
# A list this long starts with the position of its first entry for each of
# these first characters (or of its end, when no entry comes after it).
INDEX_MIN = 100
INDEX_CHARACTERS = "0123456789abcdefghijklmnopqrstuvwxyz"


def ascii_label(label):
    """The label as a host name carries it: lower-case ASCII, or "xn--" and
    the punycode of a label outside ASCII."""
    if label.isascii():
        return label.lower()
    return "xn--" + label.encode("punycode").decode("ascii")


def icann_rules(list_path):
    """Every rule of the ICANN section as a list of labels, left to right.

    A rule is the first word of a line that is neither empty nor a comment.
    "*" may only be a rule's leftmost label and "!" only begin it, which is
    all the list's format allows and all the lookup handles; a label is
    letters, digits and hyphens once written in ASCII."""
    rules = []
    inside = seen_end = False
    with open(list_path, encoding="utf-8") as data:
        for number, line in enumerate(data, 1):
            line = line.strip()
            if line.startswith(ICANN_BEGIN):
                inside = True
                continue
            if line.startswith(ICANN_END):
                seen_end = True
                break
            if not inside or not line or line.startswith("//"):
                continue
            text = line.split()[0]
            exception = text.startswith("!")
            labels = [ascii_label(label) for label in text.lstrip("!").split(".")]
            where = "%s:%d: %s" % (list_path, number, text)
            if not all(LABEL.fullmatch(label) for label in labels[1:]) or not (
                    labels[0] == "*" or LABEL.fullmatch(labels[0])):
                raise ValueError("a label of other characters, or a wildcard not at the rule's left, at " + where)
            if exception and (labels[0] == "*" or len(labels) < 2):
                raise ValueError("an exception must name a host under a suffix at " + where)
            if exception:
                labels[0] = "!" + labels[0]
            if any(len(label) > MAX_LABEL for label in labels):
                raise ValueError("a label longer than a host name's at " + where)
            rules.append(labels)
    if not seen_end or not rules:
        raise ValueError("no ICANN section in " + list_path)
    return rules


class Node:
    def __init__(self):
        self.rule = False
        self.children = {}


def build_trie(rules):
    root = Node()
    for labels in rules:
        node = root
        for label in reversed(labels):
            node = node.children.setdefault(label, Node())
        node.rule = True
    return root


class List:
    """One node's child list: its entries' symbols, and the entries' children."""

    def __init__(self, node):
        self.node = node
        self.entries = []  # (first character, symbols, child node or None)
        previous = ""
        for label in sorted(node.children):
            child = node.children[label]
            flags = RULE_FLAG if child.rule else 0
            if child.children:
                flags |= CHILDREN_FLAG | (INDEXED_FLAG if indexed(child) else 0)
            shared = len(os.path.commonprefix([previous, label]))
            symbols = [SHARED_PREFIX + shared] + [ord(c) for c in label[shared:]] + [END_OF_LABEL | flags]
            self.entries.append((label[0], symbols, child if child.children else None))
            previous = label
        self.indexed = indexed(node)

    def symbols(self):
        return [s for _, symbols, _ in self.entries for s in symbols] + [END_OF_LIST]


def indexed(node):
    """Whether a node's child list starts with an index by first character:
    the long lists, which hold no wildcard or exception entries."""
    return len(node.children) >= INDEX_MIN and all(label[0] in INDEX_CHARACTERS for label in node.children)


def child_lists(root):
    """Every child list, breadth first, the root's first."""
    lists, queue = [], [root]
    while queue:
        node = queue.pop(0)
        lists.append(List(node))
        queue += [child for _, _, child in lists[-1].entries if child]
    return lists


def code_lengths(frequencies):
    """Huffman code lengths in bits for symbols with these frequencies."""
    heap = [(count, index, [symbol]) for index, (symbol, count) in enumerate(sorted(frequencies.items()))]
    heapq.heapify(heap)
    lengths = dict.fromkeys(frequencies, 0)
    if len(heap) == 1:
        lengths[heap[0][2][0]] = 1
    while len(heap) > 1:
        count_a, index, symbols_a = heapq.heappop(heap)
        count_b, _, symbols_b = heapq.heappop(heap)
        for symbol in symbols_a + symbols_b:
            lengths[symbol] += 1
        heapq.heappush(heap, (count_a + count_b, index, symbols_a + symbols_b))
    return lengths


def canonical_codes(lengths):
    """Canonical codes: shorter codes first, within a length by symbol value.
    Returns the codes and the symbols in code order."""
    order = sorted(lengths, key=lambda symbol: (lengths[symbol], symbol))
    codes, code, previous = {}, 0, lengths[order[0]]
    for symbol in order:
        code <<= lengths[symbol] - previous
        previous = lengths[symbol]
        codes[symbol] = (code, lengths[symbol])
        code += 1
    return codes, order


def encode(root):
    """The trie as a bit stream, most significant bit of each byte first:
    every child list, each symbol in its canonical Huffman code, and each
    position (of a child list, or of an entry in an index) as the bit where it
    starts, in a fixed width."""
    lists = child_lists(root)
    frequencies = collections.Counter(s for each in lists for s in each.symbols())
    lengths = code_lengths(frequencies)
    if max(lengths.values()) > MAX_CODE_LENGTH:
        raise ValueError("a code longer than the decoder reads")
    codes, order = canonical_codes(lengths)

    def layout(offset_bits):
        """Where each list and each entry starts, and the bits in all."""
        list_start, entry_start, position = {}, {}, 0
        for each in lists:
            list_start[id(each.node)] = position
            if each.indexed:
                position += len(INDEX_CHARACTERS) * offset_bits
            for number, (_, symbols, child) in enumerate(each.entries):
                entry_start[id(each.node), number] = position
                position += sum(lengths[s] for s in symbols) + (offset_bits if child else 0)
            entry_start[id(each.node), len(each.entries)] = position
            position += lengths[END_OF_LIST]
        return list_start, entry_start, position

    # The positions' width depends on the total, which depends on the width.
    offset_bits = 1
    while layout(offset_bits)[2] >= 1 << offset_bits:
        offset_bits += 1
    list_start, entry_start, total = layout(offset_bits)

    bits = []
    def put(value, width):
        bits.extend((value >> (width - 1 - i)) & 1 for i in range(width))
    for each in lists:
        if each.indexed:
            for c in INDEX_CHARACTERS:
                first = next((n for n, entry in enumerate(each.entries) if entry[0] >= c), len(each.entries))
                put(entry_start[id(each.node), first], offset_bits)
        for _, symbols, child in each.entries:
            for symbol in symbols:
                put(*codes[symbol])
            if child:
                put(list_start[id(child)], offset_bits)
        put(*codes[END_OF_LIST])
    assert len(bits) == total
    data = bytearray()
    for at in range(0, len(bits), 8):
        byte = bits[at:at + 8]
        data.append(int("".join(map(str, byte + [0] * (8 - len(byte)))), 2))
    counts = [0] * (max(lengths.values()) + 1)
    for length in lengths.values():
        counts[length] += 1
    return data, counts[1:], order, offset_bits, lists[0].indexed


def table_source(data, counts, order, offset_bits, root_indexed):
    def byte_rows(values):
        return "\n".join("    " + ",".join("0x%02X" % b for b in values[at:at + 20]) + ","
                         for at in range(0, len(values), 20))
    return (
        "// Generated by cmake/gen_public_suffix_table.py from the ICANN section of\n"
        "// the Public Suffix List; edit the generator, not this file.\n"
        "#include \"search/public_suffix_table.h\"\n"
        "\n"
        "const unsigned char publicSuffixTrie[%d] = {\n%s\n};\n"
        "const unsigned char publicSuffixCodeCounts[%d] = {%s};\n"
        "const unsigned char publicSuffixSymbols[%d] = {\n%s\n};\n"
        "const publicSuffixTableShape publicSuffixShape = {sizeof publicSuffixTrie, %d, %d, %s};\n"
        % (len(data), byte_rows(data), len(counts), ", ".join(map(str, counts)),
           len(order), byte_rows(order), len(counts), offset_bits, "true" if root_indexed else "false")
    )


def write(path, text):
    """Writes through a temporary file, so an interrupted build leaves no half file."""
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    temporary = path + ".tmp"
    with open(temporary, "w", encoding="utf-8", newline="\n") as out:
        out.write(text)
    os.replace(temporary, path)


def main(argv):
    if len(argv) not in (3, 4):
        sys.exit("usage: gen_public_suffix_table.py public_suffix_list.dat OUTPUT.cpp [RULES.txt]")
    list_path, output = argv[1:3]
    try:
        rules = icann_rules(list_path)
        table = encode(build_trie(rules))
    except ValueError as error:
        sys.exit("gen_public_suffix_table.py: %s" % error)
    write(output, table_source(*table))
    if len(argv) == 4:
        write(argv[3], "".join(".".join(labels) + "\n" for labels in rules))


if __name__ == "__main__":
    main(sys.argv)
