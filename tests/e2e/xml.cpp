/*
 * Reads XML text in one forward pass and turns the resulting tree into lines that tests can
 * compare. parseXml takes the prolog itself, then has a Reader walk the root element, which calls
 * itself for nested ones. The Reader methods share one position, `at`, and one error; a method
 * that returns false has recorded why, so callers just pass the false upward. Names are resolved
 * while the tree is built, because the prefixes in force are known only then. describe works on
 * the finished tree and needs no Reader.
 */
#include "xml.h"

namespace e2e {

namespace {

using Namespaces = std::map<std::string, std::string>;  // prefix ("" for the default) -> namespace

// Holds the text by reference, so the string must outlive the reader. `at` is a byte offset that
// stays within the text or at its end.
struct Reader {
    const std::string& text;
    size_t at = 0;
    std::string error;

    // Keeps the first error only, as the one nearest the cause. It returns false so that a caller
    // can write `return fail(...)`.
    bool fail(const std::string& why) {
        if (error.empty()) error = why + " at byte " + std::to_string(at);
        return false;
    }
    bool ended() const { return at >= text.size(); }
    bool startsWith(const char* s) const { return text.compare(at, std::char_traits<char>::length(s), s) == 0; }
    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    void skipSpace() {
        while (!ended() && isSpace(text[at])) ++at;
    }
    // Searches from `at` itself, so the opening mark is still ahead when this is called, and moves
    // just behind `end`.
    bool skipPast(const char* end) {
        const size_t found = text.find(end, at);
        if (found == std::string::npos) return fail(std::string("no closing ") + end);
        at = found + std::char_traits<char>::length(end);
        return true;
    }
    // Takes bytes up to a delimiter, colon included, so a prefix stays part of the name. The
    // result is empty when a delimiter comes first.
    std::string name() {
        const size_t start = at;
        while (!ended() && !isSpace(text[at]) && text[at] != '=' && text[at] != '>' && text[at] != '/' &&
               text[at] != '?')
            ++at;
        return text.substr(start, at - start);
    }

    // Appends to `out` instead of replacing it, which lets element collect text from several
    // pieces. `at` does not move here, so an error gives the byte where the whole piece starts,
    // not that of the entity.
    bool decode(const std::string& raw, std::string& out) {
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != '&') {
                out += raw[i];
                continue;
            }
            const size_t semi = raw.find(';', i);
            if (semi == std::string::npos) return fail("unterminated entity");
            const std::string entity = raw.substr(i + 1, semi - i - 1);
            i = semi;
            if (entity == "lt") out += '<';
            else if (entity == "gt") out += '>';
            else if (entity == "amp") out += '&';
            else if (entity == "quot") out += '"';
            else if (entity == "apos") out += '\'';
            else if (entity.size() > 1 && entity[0] == '#') {
                const bool hex = entity[1] == 'x';
                // stoul throws when there are no digits, as in `&#x;`, or when the number is too
                // large; parseXml catches that. The branches below write UTF-8 by size: `&#233;`
                // is 0xE9, below 0x800, and becomes the bytes C3 A9.
                unsigned long cp = std::stoul(entity.substr(hex ? 2 : 1), nullptr, hex ? 16 : 10);
                if (cp < 0x80) out += static_cast<char>(cp);
                else if (cp < 0x800) out += {static_cast<char>(0xC0 | cp >> 6), static_cast<char>(0x80 | (cp & 0x3F))};
                else if (cp < 0x10000)
                    out += {static_cast<char>(0xE0 | cp >> 12), static_cast<char>(0x80 | (cp >> 6 & 0x3F)),
                            static_cast<char>(0x80 | (cp & 0x3F))};
                else
                    out += {static_cast<char>(0xF0 | cp >> 18), static_cast<char>(0x80 | (cp >> 12 & 0x3F)),
                            static_cast<char>(0x80 | (cp >> 6 & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
            } else {
                return fail("unknown entity &" + entity + ";");
            }
        }
        return true;
    }

    // name="value" pairs up to `end` ("/>", ">" or "?>"); returns which end closed them.
    bool attributes(std::vector<std::pair<std::string, std::string>>& out, bool& selfClosing, bool declaration) {
        // Pairs are kept raw and in written order, since a namespace declaration may follow the
        // attributes that use it; element resolves them afterwards.
        for (;;) {
            skipSpace();
            if (ended()) return fail("unterminated tag");
            if (declaration && startsWith("?>")) {
                at += 2;
                return true;
            }
            if (!declaration && startsWith("/>")) {
                at += 2;
                selfClosing = true;
                return true;
            }
            if (!declaration && text[at] == '>') {
                ++at;
                return true;
            }
            std::string key = name();
            if (key.empty()) return fail("attribute name expected");
            skipSpace();
            if (ended() || text[at] != '=') return fail("'=' expected after " + key);
            ++at;
            skipSpace();
            if (ended() || (text[at] != '"' && text[at] != '\'')) return fail("quoted value expected for " + key);
            const char quote = text[at++];
            // Only the same kind of quote ends the value, so the other kind may stand inside it.
            const size_t close = text.find(quote, at);
            if (close == std::string::npos) return fail("unterminated value of " + key);
            std::string value;
            if (!decode(text.substr(at, close - at), value)) return false;
            at = close + 1;
            out.push_back({key, value});
        }
    }

    // Skips comments, processing instructions and whitespace between markup.
    bool misc() {
        // Stops without an error at anything else, the end of the text included; the caller
        // decides whether that may stand there.
        for (;;) {
            skipSpace();
            if (startsWith("<!--")) {
                if (!skipPast("-->")) return false;
            } else if (startsWith("<?")) {
                if (!skipPast("?>")) return false;
            } else {
                return true;
            }
        }
    }

    // With xmlns:a="urn:x" in scope, `a:b` becomes `{urn:x}b`. An unprefixed attribute is in no
    // namespace, whatever the default is, while an unprefixed element takes the default if there
    // is one. `ok` turns false for an undeclared prefix.
    static std::string resolve(const std::string& qualified, const Namespaces& scope, bool isAttribute, bool& ok) {
        const size_t colon = qualified.find(':');
        const std::string prefix = colon == std::string::npos ? "" : qualified.substr(0, colon);
        const std::string local = colon == std::string::npos ? qualified : qualified.substr(colon + 1);
        if (prefix.empty() && isAttribute) return local;
        const auto found = scope.find(prefix);
        if (found == scope.end()) {
            ok = prefix.empty();
            return local;
        }
        return found->second.empty() ? local : "{" + found->second + "}" + local;
    }

    // `scope` is a copy, so declarations made here reach this element and its descendants but not
    // its siblings.
    bool element(XmlElement& out, Namespaces scope) {
        if (ended() || text[at] != '<') return fail("element expected");
        ++at;
        const std::string qualified = name();
        std::vector<std::pair<std::string, std::string>> raw;
        bool selfClosing = false;
        if (!attributes(raw, selfClosing, false)) return false;
        // Declarations go first, in a pass of their own: they also apply to the element's own name
        // and to attributes written before them.
        for (const auto& [key, value] : raw) {
            if (key == "xmlns") scope[""] = value;
            else if (key.rfind("xmlns:", 0) == 0) scope[key.substr(6)] = value;
        }
        bool ok = true;
        out.name = resolve(qualified, scope, false, ok);
        for (const auto& [key, value] : raw) {
            if (key == "xmlns" || key.rfind("xmlns:", 0) == 0) continue;
            out.attributes[resolve(key, scope, true, ok)] = value;
        }
        if (!ok) return fail("undeclared namespace prefix in <" + qualified + ">");
        if (selfClosing) return true;
        std::string content;
        for (;;) {
            const size_t lt = text.find('<', at);
            if (lt == std::string::npos) return fail("</" + qualified + "> missing");
            // Text before, between and after the children all goes into one `content`. Decoding
            // comes before `at` moves, so that an error points at this run of text.
            if (!decode(text.substr(at, lt - at), content)) return false;
            at = lt;
            if (startsWith("</")) {
                at += 2;
                // The end tag is compared as written, prefix included, not by its resolved name.
                if (name() != qualified) return fail("</" + qualified + "> expected");
                skipSpace();
                if (ended() || text[at] != '>') return fail("'>' expected");
                ++at;
                break;
            }
            // Comments must be tested before the general `<!` below, which would refuse them.
            if (startsWith("<!--")) {
                if (!skipPast("-->")) return false;
            } else if (startsWith("<?")) {
                if (!skipPast("?>")) return false;
            } else if (startsWith("<!")) {
                return fail("CDATA and declarations are not supported");
            } else {
                // The child is filled in place. The reference stays valid because the nested call
                // adds only to the child's own children. Recursion goes as deep as the elements
                // are nested.
                out.children.emplace_back();
                if (!element(out.children.back(), scope)) return false;
            }
        }
        // Trimming follows decoding, so white space written as a character reference is trimmed at
        // the ends too. Inner white space stays: " a b " gives "a b".
        const size_t first = content.find_first_not_of(" \t\r\n");
        out.text = first == std::string::npos ? "" : content.substr(first, content.find_last_not_of(" \t\r\n") - first + 1);
        return true;
    }
};

// Attributes come out sorted by resolved name, because they sit in a map, so their written order
// makes no difference. Children keep document order, and there a difference shows.
void describeInto(const XmlElement& e, const std::string& indent, std::string& out) {
    out += indent + "<" + e.name + ">\n";
    for (const auto& [key, value] : e.attributes) out += indent + "  @" + key + "=\"" + value + "\"\n";
    if (!e.text.empty()) out += indent + "  text \"" + e.text + "\"\n";
    for (const auto& child : e.children) describeInto(child, indent + "  ", out);
}

}  // namespace

std::optional<XmlDocument> parseXml(const std::string& text, std::string& error) {
    Reader reader{text, 0, {}};
    XmlDocument document;
    // A UTF-8 byte order mark is three bytes long and may precede the declaration, so it is passed
    // over first.
    if (reader.startsWith("\xEF\xBB\xBF")) reader.at = 3;
    // The declaration is read only here, at the very start; misc would skip it like a processing
    // instruction and lose its values.
    if (reader.startsWith("<?xml")) {
        reader.at += 5;
        std::vector<std::pair<std::string, std::string>> pseudo;
        bool unused = false;
        if (!reader.attributes(pseudo, unused, true)) {
            error = reader.error;
            return std::nullopt;
        }
        for (auto& [key, value] : pseudo) document.declaration[key] = value;
    }
    bool ok = false;
    try {
        // The order is that of a document: what precedes the root, the root, what follows it. The
        // first failure stops the chain. The root starts with no namespaces in scope.
        ok = reader.misc() && reader.element(document.root, {}) && reader.misc();
    } catch (const std::exception&) {  // a numeric entity out of range
        reader.fail("bad character reference");
    }
    // After the last misc only stray text or further markup can be left, such as a second root
    // element.
    if (ok && !reader.ended()) reader.fail("content after the root element");
    if (!reader.error.empty()) {
        error = reader.error;
        return std::nullopt;
    }
    return document;
}

// Covers the element tree alone; a test that cares about the XML declaration has to compare that
// separately.
std::string describe(const XmlElement& element) {
    std::string out;
    describeInto(element, "", out);
    return out;
}

}  // namespace e2e
