// The engines file: its lines checked one by one, so that one bad line costs
// that line only, and the whole file given up only when nothing of it is usable.
#include "search/engine_file.h"

#include "search/public_suffix.h"
#include "search/search.h"
#include "shell/log.h"
#include "shell/unicode.h"
#include "shell/url.h"

namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view queryMark = "%s";
// The message lists this many refused lines; the log has every one.
constexpr size_t listedRefusals = 20;
// A refused line's text in the log is cut to this many characters.
constexpr size_t loggedLineLength = 100;

bool isValidUtf8(std::string_view text) {
    for (size_t pos = 0; pos < text.size();) {
        if (decodeUtf8(text, pos) == invalidCodePoint) return false;
    }
    return true;
}

// C0 and C1 controls, DEL, and the Unicode line and paragraph separators: a
// name is a tab's label and a part of the title and the log's lines.
bool holdsControls(std::string_view text) {
    for (size_t pos = 0; pos < text.size();) {
        const char32_t cp = decodeUtf8(text, pos);
        if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029) return true;
    }
    return false;
}

size_t characterCount(std::string_view text) {
    size_t count = 0;
    for (size_t pos = 0; pos < text.size(); ++count) decodeUtf8(text, pos);
    return count;
}

size_t occurrences(std::string_view text, std::string_view part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

bool startsWithWebScheme(std::string_view address) {
    const std::string lower = asciiLower(address.substr(0, 8));
    return lower.starts_with("http://") || lower.starts_with("https://");
}

// Why an address cannot be an engine's search address; "" when it can.
std::string addressFault(std::string_view address, const parsedURL& url, bool parsed) {
    if (!parsed) {
        if (!startsWithWebScheme(address)) return "the address is not http or https";
        return "the address is not a web address (it holds spaces or characters an address cannot)";
    }
    if (url.scheme != "http" && url.scheme != "https") return "the address is not http or https";
    if (url.host.empty()) return "the address has no host";
    const size_t marks = occurrences(address, queryMark);
    if (marks == 0) return "the address has no %s where the query goes";
    if (marks > 1) return "the address has more than one %s";
    return {};
}

// The built-in engine whose search address this is, if any.
const engine* builtInWithAddress(const std::vector<engine>& builtIn, std::string_view prefix,
                                 std::string_view suffix) {
    for (const engine& e : builtIn) {
        if (e.searchPrefix == prefix && e.searchSuffix == suffix) return &e;
    }
    return nullptr;
}

std::string homeOf(const parsedURL& url) {
    std::string home = url.scheme + "://";
    home += url.host.find(':') != std::string::npos ? "[" + url.host + "]" : url.host;
    if (!url.port.empty()) home += ":" + url.port;
    return home + "/";
}

std::string siteOf(const parsedURL& url) {
    const std::string_view domain = registrableDomain(url.host);
    return domain.empty() ? url.host : std::string(domain);
}

std::string listOfRefusals(const std::vector<refusedLine>& refused) {
    std::string list;
    for (size_t i = 0; i < refused.size() && i < listedRefusals; ++i)
        list += "\nLine " + std::to_string(refused[i].number) + ": " + refused[i].reason + ".";
    if (refused.size() > listedRefusals)
        list += "\n... and " + std::to_string(refused.size() - listedRefusals) +
                " more lines; the log (Help > View log file) lists every one.";
    return list;
}

}  // namespace

bool parseEngineLine(std::string_view line, std::vector<engine>& table, std::string& reason) {
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
        reason = "no \"=\" between a name and an address";
        return false;
    }
    const std::string name = trimWhiteSpace(line.substr(0, equals));
    const std::string address = trimWhiteSpace(line.substr(equals + 1));
    if (name.empty()) {
        reason = "the name is empty";
        return false;
    }
    if (holdsControls(name)) {
        reason = "the name holds control characters";
        return false;
    }
    if (characterCount(name) > maxEngineNameLength) {
        reason = "the name is longer than " + std::to_string(maxEngineNameLength) + " characters";
        return false;
    }
    for (const engine& e : table) {
        if (asciiLower(e.name) == asciiLower(name)) {
            reason = "the name \"" + name + "\" is taken by an engine above it";
            return false;
        }
    }
    parsedURL url;
    const bool parsed = parseURL(address, url);
    reason = addressFault(address, url, parsed);
    if (!reason.empty()) return false;
    if (table.size() >= static_cast<size_t>(maxEngineCount)) {
        reason = "a tenth engine or later (" + std::to_string(maxEngineCount) + " at most)";
        return false;
    }

    const size_t mark = address.find(queryMark);
    const std::string prefix = address.substr(0, mark);
    const std::string suffix = address.substr(mark + queryMark.size());
    const std::vector<engine> builtIn = builtInEngines();
    if (const engine* known = builtInWithAddress(builtIn, prefix, suffix))
        table.push_back({name, known->homeURL, prefix, suffix, known->hostMatch, ""});
    else
        table.push_back({name, homeOf(url), prefix, suffix, siteOf(url), ""});
    return true;
}

enginesFile parseEnginesFile(std::string_view bytes) {
    enginesFile file;
    if (bytes.size() > maxEnginesFileSize) {
        file.unusable = "it is larger than " + std::to_string(maxEnginesFileSize / (1024 * 1024)) + " MB";
        return file;
    }
    if (bytes.starts_with(byteOrderMark)) bytes.remove_prefix(byteOrderMark.size());
    if (!isValidUtf8(bytes)) {
        file.unusable = "it is not UTF-8 text";
        return file;
    }
    int number = 0;
    for (size_t start = 0; start < bytes.size();) {
        size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view line = bytes.substr(start, end - start);
        start = end + 1;
        ++number;
        if (line.ends_with('\r')) line.remove_suffix(1);
        const std::string trimmed = trimWhiteSpace(line);
        if (trimmed.empty() || trimmed.starts_with('#')) continue;
        std::string reason;
        if (!parseEngineLine(line, file.engines, reason)) file.refused.push_back({number, reason, std::string(line)});
    }
    if (file.engines.empty()) file.unusable = "it has no usable line";
    return file;
}

std::string startWithEnginesFile(const std::string& path, const enginesFileRead& read) {
    if (read.state == enginesFileRead::State::missing) {
        useBuiltInEngines();
        return {};
    }
    enginesFile file;
    if (read.state == enginesFileRead::State::unreadable)
        file.unusable = "it could not be read: " + read.error.message;
    else
        file = parseEnginesFile(read.bytes);

    for (const refusedLine& r : file.refused)
        logf("engines file line %d refused (%s): %q", r.number, r.reason,
             truncateCodePoints(r.text, loggedLineLength));
    if (!file.unusable.empty()) {
        useBuiltInEngines();
        logf("engines file %s not used (%s): the four built-in engines", path, file.unusable);
        return "The engines file was not used: " + file.unusable + ".\n" + path +
               "\n\nThe four built-in engines are in the tab strip." +
               (file.refused.empty() ? "" : "\n" + listOfRefusals(file.refused)) +
               "\n\nFile > Edit engines... opens the file; changes take effect at the next start.";
    }
    useEngines(file.engines);
    logf("engines file %s: %d engines", path, engineCount());
    if (file.refused.empty()) return {};
    return "Some lines of the engines file were skipped:\n" + path + "\n" + listOfRefusals(file.refused) +
           "\n\nThe engines of the other lines are in the tab strip. File > Edit engines... opens the file; "
           "changes take effect at the next start.";
}

std::string defaultEnginesFileText(std::string_view lineEnd) {
    const std::string end(lineEnd);
    std::string text = "# Quorvan v3's search engines, one a line in tab order: a name, \"=\" and the" + end +
                       "# engine's search address with %s where the query goes, for instance" + end +
                       "#   Wikipedia = https://en.wikipedia.org/w/index.php?search=%s" + end +
                       "# At most nine engines. Lines starting with # are comments." + end +
                       "# Changes take effect at the next start of Quorvan v3." + end;
    for (const engine& e : builtInEngines()) text += e.name + " = " + e.searchPrefix + "%s" + e.searchSuffix + end;
    return text;
}

void logEnginesFileWritten(const std::string& path) {
    logf("edit engines: %s written with the four built-in engines", path);
}

void logEnginesFileNotWritten(const std::string& path, const Error& failure) {
    logf("edit engines: %s could not be written: %v", path, failure);
}

void logEnginesEditorNotStarted(std::string_view editor, const Error& failure) {
    logf("edit engines: %s could not be started: %v", editor, failure);
}
