#!/usr/bin/python3
"""Writes the C++ source of the public suffix table from the Public Suffix
List, so the program always follows the installed list.

Usage: gen_public_suffix_table.py public_suffix_list.dat OUTPUT.cpp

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
# An entry's label begins with this symbol plus the number of its first
# characters that it shares with the label before it in the list.
SHARED_PREFIX = 0x80
MAX_LABEL = 63
# What a label may hold; the lookup relies on "*" and "!" sorting before it.
LABEL = re.compile(r"[a-z0-9][a-z0-9-]*")
MAX_CODE_LENGTH = 24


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
            if any(not label or len(label) > MAX_LABEL for label in labels):
                raise ValueError("empty or overlong label at " + where)
            if not all(LABEL.fullmatch(label) for label in labels[1:]) or not (
                    labels[0] == "*" or LABEL.fullmatch(labels[0])):
                raise ValueError("a label of other characters, or a wildcard not at the rule's left, at " + where)
            if exception and (labels[0] == "*" or len(labels) < 2):
                raise ValueError("an exception must name a host under a suffix at " + where)
            if exception:
                labels[0] = "!" + labels[0]
                if len(labels[0]) > MAX_LABEL:
                    raise ValueError("overlong label at " + where)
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


def symbol_lists(root):
    """The trie's child lists as symbols, breadth first, the root's first.

    A list is its entries, in label order, and END_OF_LIST; an entry is
    SHARED_PREFIX plus how many first characters its label shares with the one
    before, the rest of its label's characters, and END_OF_LABEL with the
    entry's flags, followed (with CHILDREN_FLAG) by the child list's position.
    Yields (node, symbols, children in order)."""
    queue = [root]
    while queue:
        node = queue.pop(0)
        symbols, children, previous = [], [], ""
        for label in sorted(node.children):
            child = node.children[label]
            flags = (RULE_FLAG if child.rule else 0) | (CHILDREN_FLAG if child.children else 0)
            shared = len(os.path.commonprefix([previous, label]))
            symbols += [SHARED_PREFIX + shared] + [ord(c) for c in label[shared:]] + [END_OF_LABEL | flags]
            previous = label
            if child.children:
                children.append(child)
                queue.append(child)
        symbols.append(END_OF_LIST)
        yield node, symbols, children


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
    child list's position as the bit where it starts, in a fixed width."""
    lists = list(symbol_lists(root))
    frequencies = collections.Counter(s for _, symbols, _ in lists for s in symbols)
    lengths = code_lengths(frequencies)
    if max(lengths.values()) > MAX_CODE_LENGTH:
        raise ValueError("a code longer than the decoder reads")
    codes, order = canonical_codes(lengths)

    def list_bits(symbols, children, offset_bits):
        return sum(lengths[s] for s in symbols) + offset_bits * len(children)

    # The offsets' width depends on the total, which depends on the width.
    offset_bits = 1
    while True:
        total = sum(list_bits(symbols, children, offset_bits) for _, symbols, children in lists)
        if total < 1 << offset_bits:
            break
        offset_bits += 1
    start, position = {}, 0
    for node, symbols, children in lists:
        start[id(node)] = position
        position += list_bits(symbols, children, offset_bits)

    bits = []
    def put(value, width):
        bits.extend((value >> (width - 1 - i)) & 1 for i in range(width))
    for node, symbols, children in lists:
        pending = iter(children)
        for symbol in symbols:
            put(*codes[symbol])
            if symbol & ~RULE_FLAG == END_OF_LABEL | CHILDREN_FLAG:
                put(start[id(next(pending))], offset_bits)
    data = bytearray()
    for at in range(0, len(bits), 8):
        byte = bits[at:at + 8]
        data.append(int("".join(map(str, byte + [0] * (8 - len(byte)))), 2))
    counts = [0] * (max(lengths.values()) + 1)
    for length in lengths.values():
        counts[length] += 1
    return data, counts[1:], order, offset_bits


def table_source(data, counts, order, offset_bits):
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
        "const publicSuffixTableShape publicSuffixShape = {sizeof publicSuffixTrie, %d, %d};\n"
        % (len(data), byte_rows(data), len(counts), ", ".join(map(str, counts)),
           len(order), byte_rows(order), len(counts), offset_bits)
    )


def main(argv):
    if len(argv) != 3:
        sys.exit("usage: gen_public_suffix_table.py public_suffix_list.dat OUTPUT.cpp")
    list_path, output = argv[1:]
    try:
        table = encode(build_trie(icann_rules(list_path)))
    except ValueError as error:
        sys.exit("gen_public_suffix_table.py: %s" % error)

    # Write through a temporary file so an interrupted build leaves no half table.
    os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
    temporary = output + ".tmp"
    with open(temporary, "w", encoding="utf-8", newline="\n") as out:
        out.write(table_source(*table))
    os.replace(temporary, output)


if __name__ == "__main__":
    main(sys.argv)
