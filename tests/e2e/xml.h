// A small XML reader for comparing documents by content: element and attribute
// names resolved to their namespaces, insignificant whitespace dropped.
// Enough for application manifests: elements, attributes, text, comments,
// processing instructions and the predefined and numeric entities.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

struct XmlElement {
    std::string name;  // "{namespace}local", or "local" outside any namespace
    std::map<std::string, std::string> attributes;  // the same naming; namespace declarations left out
    std::string text;  // the element's own text, trimmed
    std::vector<XmlElement> children;
};

struct XmlDocument {
    std::map<std::string, std::string> declaration;  // the <?xml ...?> pseudo-attributes
    XmlElement root;
};

// nullopt with `error` set when the text is not well-formed.
std::optional<XmlDocument> parseXml(const std::string& text, std::string& error);

// One line per element, attribute and text, indented by depth: equal documents
// give equal descriptions, and a difference shows where it is.
std::string describe(const XmlElement& element);

}  // namespace e2e
