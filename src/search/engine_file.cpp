// The engines file: its lines checked one by one, so that one bad line costs
// that line only, and the whole file given up only when nothing of it is usable.
#include "search/engine_file.h"

#include <initializer_list>

#include "search/public_suffix.h"
#include "search/search.h"
#include "shell/log.h"
#include "shell/unicode.h"
#include "shell/url.h"

namespace {

// Taken off before the lines are read, or these three bytes would become part of the first line:
// its "#" would no longer stand first, or its name would carry them.
constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view queryMark = "%s";
// The message lists this many refused lines; the log has every one.
constexpr size_t listedRefusals = 20;
// A refused line's text in the log is cut to this many characters.
constexpr size_t loggedLineLength = 100;

// Why a line is refused, as the log and the message say it.
constexpr const char* noEquals = "no \"=\" between a name and an address";
constexpr const char* emptyName = "the name is empty";
constexpr const char* controlsInName = "the name holds control characters";
constexpr const char* longName = "the name is longer than 40 characters";
constexpr const char* takenName = "the name is taken by an engine above it";
constexpr const char* notWeb = "the address is not http or https";
constexpr const char* notAnAddress = "the address is not a web address (it holds spaces or characters an address cannot)";
constexpr const char* noHost = "the address has no host";
constexpr const char* noQueryMark = "the address has no %s where the query goes";
constexpr const char* twoQueryMarks = "the address has more than one %s";
constexpr const char* tenthEngine = "a tenth engine or later (9 at most)";
static_assert(maxEngineNameLength == 40 && maxEngineCount == 9, "the reasons name these numbers");

// One allocation for a text of several parts.
std::string cat(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (std::string_view part : parts) out += part;
    return out;
}

// The number of characters, or 0 when the text is not UTF-8. A character here
// is a code point; `controls` is set for C0 and C1 controls, DEL, and the
// Unicode line and paragraph separators: a name is a tab's label and a part
// of the title and the log's lines.
size_t characters(std::string_view text, bool& valid, bool& controls) {
    // The count goes on past a bad sequence, which only clears `valid`, so a caller has to test
    // the flags and not the number.
    size_t count = 0;
    valid = true;
    controls = false;
    for (size_t pos = 0; pos < text.size(); ++count) {
        const char32_t cp = decodeUtf8(text, pos);
        if (cp == invalidCodePoint) valid = false;
        if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029) controls = true;
    }
    return count;
}

// Why an address cannot be an engine's search address; null when it can.
const char* addressFault(const std::string& address, parsedURL& url) {
    if (!parseURL(address, url)) {
        const std::string scheme = asciiLower(address.substr(0, 8));
        return scheme.starts_with("http://") || scheme.starts_with("https://") ? notAnAddress : notWeb;
    }
    if (url.scheme != "http" && url.scheme != "https") return notWeb;
    // A single trailing dot names the same host in DNS; a name with an empty
    // label names none.
    const std::string_view bare = std::string_view(url.host).substr(0, url.host.size() - (url.host.ends_with('.') ? 1 : 0));
    // The one allowed dot is already off, so "a.." arrives as "a." and is refused, as are "." (now
    // empty), ".a" and "a..b".
    if (bare.empty() || bare.starts_with('.') || bare.ends_with('.') || bare.find("..") != std::string_view::npos)
        return noHost;
    const size_t mark = address.find(queryMark);
    if (mark == std::string::npos) return noQueryMark;
    // The second search starts right behind the first mark, so "%s%s" counts as two.
    if (address.find(queryMark, mark + queryMark.size()) != std::string::npos) return twoQueryMarks;
    return nullptr;
}

std::string listOfRefusals(const std::vector<refusedLine>& refused) {
    std::string list;
    for (size_t i = 0; i < refused.size() && i < listedRefusals; ++i)
        list += cat({"\nLine ", std::to_string(refused[i].number), ": ", refused[i].reason, "."});
    // With 23 refused lines, 20 are listed and this line speaks of the other 3.
    if (refused.size() > listedRefusals)
        list += cat({"\n... and ", std::to_string(refused.size() - listedRefusals),
                     " more lines; the log (Help > View log file) lists every one."});
    return list;
}

// Two line breaks set this off as a paragraph of its own; startWithEnginesFile cuts the first
// where the sentence should follow on the next line.
constexpr std::string_view editAndRestart =
    "\n\nFile > Edit engines... opens the file; changes take effect at the next start.";

}  // namespace

// Adds the line's engine to `table` and returns null, or returns the first reason against it and
// leaves `table` as it was.
const char* parseEngineLine(std::string_view line, std::vector<engine>& table) {
    // The first "=" divides the line, so an address may hold more of them, as in "search=%s", but
    // a name cannot hold one.
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) return noEquals;
    const std::string name = trimWhiteSpace(line.substr(0, equals));
    const std::string address = trimWhiteSpace(line.substr(equals + 1));
    bool valid = true, controls = false;
    const size_t length = characters(name, valid, controls);
    if (name.empty()) return emptyName;
    if (controls || !valid) return controlsInName;
    if (length > maxEngineNameLength) return longName;
    for (const engine& e : table) {
        // Only accepted engines are in the table, so a refused line does not reserve its name, and
        // of two usable lines with one name the upper wins.
        if (asciiLower(e.name) == asciiLower(name)) return takenName;
    }
    parsedURL url;
    if (const char* fault = addressFault(address, url)) return fault;
    // Checked last, so a faulty line below nine engines is still refused for its own fault.
    if (table.size() >= static_cast<size_t>(maxEngineCount)) return tenthEngine;

    const size_t mark = address.find(queryMark);
    std::string prefix = address.substr(0, mark);
    std::string suffix = address.substr(mark + queryMark.size());
    std::string home = cat({url.scheme, "://", url.host.find(':') != std::string::npos ? "[" : "", url.host,
                            url.host.find(':') != std::string::npos ? "]" : "", url.port.empty() ? "" : ":", url.port,
                            "/"});
    const std::string_view domain = registrableDomain(url.host);
    // Without a registrable domain the host itself stands in, less a trailing dot: "localhost."
    // becomes "localhost".
    std::string site = domain.empty() ? url.host.substr(0, url.host.size() - (url.host.ends_with('.') ? 1 : 0))
                                      : std::string(domain);
    for (const engine& known : builtInEngines()) {
        // An address equal to a built-in engine's takes that engine's home page and host match in
        // place of the derived ones, but keeps the name from the line. One differing character is
        // enough to keep the derived values.
        if (known.searchPrefix == prefix && known.searchSuffix == suffix) {
            home = known.homeURL;
            site = known.hostMatch;
        }
    }
    table.push_back({name, home, prefix, suffix, site, ""});
    return nullptr;
}

enginesFile parseEnginesFile(std::string_view bytes) {
    enginesFile file;
    if (bytes.size() > maxEnginesFileSize) {
        file.unusable = "it is larger than 4 MB";
        return file;
    }
    if (bytes.starts_with(byteOrderMark)) bytes.remove_prefix(byteOrderMark.size());
    bool valid = true, controls = false;
    // Checked over the whole text before it is split, so a bad byte anywhere gives up the file.
    // `controls` is ignored here, since line ends set it too.
    characters(bytes, valid, controls);
    if (!valid) {
        file.unusable = "it is not UTF-8 text";
        return file;
    }
    // Blank lines and comments are counted too, so the numbers agree with those an editor shows.
    int number = 0;
    for (size_t start = 0; start < bytes.size();) {
        size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view line = bytes.substr(start, end - start);
        // At the last line this passes the end of the text and stops the loop; a final line end
        // therefore adds no empty line.
        start = end + 1;
        ++number;
        if (line.ends_with('\r')) line.remove_suffix(1);
        const std::string trimmed = trimWhiteSpace(line);
        if (trimmed.empty() || trimmed.starts_with('#')) continue;
        // The engines accepted so far go along, as the checks for taken names and for the limit of
        // nine need them.
        if (const char* reason = parseEngineLine(line, file.engines))
            file.refused.push_back({number, reason, std::string(line)});
    }
    // A file of comments alone ends here too, with no refused line to show for it.
    if (file.engines.empty()) file.unusable = "it has no usable line";
    return file;
}

// Puts one set of engines in use on every path and returns the message for the user, empty when
// there is nothing to tell. A missing file is no failure and passes silently.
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

    // Logged before the outcome is decided, so the log has every refused line whether or not the
    // file is used.
    for (const refusedLine& r : file.refused)
        logf("engines file line %d refused (%s): %q", r.number, r.reason, truncateCodePoints(r.text, loggedLineLength));
    if (!file.unusable.empty()) {
        useBuiltInEngines();
        logf("engines file %s not used (%s): the four built-in engines", path, file.unusable);
        return cat({"The engines file was not used: ", file.unusable, ".\n", path,
                     "\n\nThe four built-in engines are in the tab strip.", file.refused.empty() ? "" : "\n",
                     listOfRefusals(file.refused), editAndRestart});
    }
    // At least one engine is certain here, since parseEnginesFile calls a file without any
    // unusable.
    useEngines(file.engines);
    logf("engines file %s: %d engines", path, engineCount());
    if (file.refused.empty()) return {};
    return cat({"Some lines of the engines file were skipped:\n", path, "\n", listOfRefusals(file.refused),
                "\n\nThe engines of the other lines are in the tab strip.", editAndRestart.substr(1)});
}

std::string defaultEnginesFileText(std::string_view lineEnd) {
    constexpr std::string_view comment[] = {
        "# Quorvan v3's search engines, one a line in tab order: a name, \"=\" and the",
        "# engine's search address with %s where the query goes, for instance",
        "#   Wikipedia = https://en.wikipedia.org/w/index.php?search=%s",
        "# At most nine engines. Lines starting with # are comments.",
        "# Changes take effect at the next start of Quorvan v3.",
    };
    std::string text;
    for (std::string_view line : comment) text += cat({line, lineEnd});
    // These lines must read back through parseEngineLine, so a built-in name may not hold "=".
    // Unedited, each finds its built-in engine again by prefix and suffix.
    for (const engine& e : builtInEngines()) text += cat({e.name, " = ", e.searchPrefix, "%s", e.searchSuffix, lineEnd});
    return text;
}

// This function and the two below only log; the writing or starting they tell of is done by the
// caller beforehand.
void logEnginesFileWritten(const std::string& path) {
    logf("edit engines: %s written with the four built-in engines", path);
}

void logEnginesFileNotWritten(const std::string& path, const Error& failure) {
    logf("edit engines: %s could not be written: %v", path, failure);
}

void logEnginesEditorNotStarted(std::string_view editor, const Error& failure) {
    logf("edit engines: %s could not be started: %v", editor, failure);
}
