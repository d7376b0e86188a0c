// The user's engines file, whatever bytes it holds: every engine it gives is
// one the program can search and show, every refused line is told, and the
// program always has engines to show.
#include <string>
#include <string_view>
#include <vector>

#include "fresh_run.h"
#include "fuzz_check.h"
#include "log_sink.h"
#include "search/engine_file.h"
#include "search/engines.h"
#include "search/search.h"
#include "shell/log.h"
#include "shell/url.h"

namespace {

// A last line without a newline counts, and a final newline starts no further line: "a\nb" is 2,
// "a\n" is 1, and no bytes are 0.
size_t lineCount(std::string_view bytes) {
    size_t lines = 0;
    for (size_t start = 0; start < bytes.size(); ++lines) {
        const size_t end = bytes.find('\n', start);
        start = end == std::string_view::npos ? bytes.size() : end + 1;
    }
    return lines;
}

// `before` holds the engines that precede `e` in the file, so over the whole list each pair of
// names is compared once, ignoring ASCII case.
void checkEngine(const engine& e, const std::vector<engine>& before) {
    require(!e.name.empty() && trimWhiteSpace(e.name) == e.name, "a name is trimmed and not empty");
    require(isValidUtf8(e.name) && !breaksLine(e.name), "a name is UTF-8 without controls");
    require(codePointCount(e.name) <= maxEngineNameLength, "a name is 40 characters at most");
    for (const engine& other : before)
        require(asciiLower(other.name) != asciiLower(e.name), "names do not repeat");
    // Puts the address back together as the file's line would have it. The first %s must then lie
    // exactly where the prefix ends, and none may follow, or a query could land in the wrong
    // place.
    const std::string written = e.searchPrefix + "%s" + e.searchSuffix;
    require(written.find("%s") == e.searchPrefix.size() && written.find("%s", e.searchPrefix.size() + 1) == std::string::npos,
            "the query goes where the one %s was");
    parsedURL search, home;
    require(parseURL(e.searchPrefix + "q" + e.searchSuffix, search), "a search address parses");
    require(search.scheme == "http" || search.scheme == "https", "a search address is http or https");
    require(!search.host.empty(), "a search address has a host");
    require(parseURL(e.homeURL, home) && home.host == search.host && home.scheme == search.scheme,
            "the home page is on the search's host");
    require(e.homeURL.ends_with('/') && home.pathStart == e.homeURL.size() - 1, "the home page's path is /");
    require(!e.hostMatch.empty() && onEngineSite(e, search.host), "the search's host is the engine's own site");
    require(e.currentURL.empty(), "no engine points anywhere before start-up");
}

}  // namespace

// The same bytes go through twice: first to the parser alone, whose result is checked engine by
// engine, then through start-up, whose engines, message and log must agree with that result.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const enginesFile file = parseEnginesFile(bytes);

    require(file.engines.size() <= static_cast<size_t>(maxEngineCount), "nine engines at most");
    // Exactly one of the two is filled: engines, or the reason why there are none.
    require(file.unusable.empty() == !file.engines.empty(), "a file is unusable exactly when it gives no engine");
    for (size_t i = 0; i < file.engines.size(); ++i)
        checkEngine(file.engines[i], std::vector<engine>(file.engines.begin(), file.engines.begin() + i));
    // Starting at 0 and asking for strictly larger numbers means that lines count from 1 and none
    // is refused twice.
    int last = 0;
    for (const refusedLine& r : file.refused) {
        require(r.number > last && static_cast<size_t>(r.number) <= lineCount(bytes), "refused lines in order, in the file");
        require(r.reason != nullptr && *r.reason != '\0', "a refused line has its reason");
        last = r.number;
    }

    // Start-up always ends with engines to show, and every line it logs is one line.
    startFreshRun();
    // The bytes are handed over as a read that has already succeeded, so the outcome depends on
    // the input alone.
    const std::string message =
        startWithEnginesFile("/home/u/.config/Belmoth/Quorvan3/engines.txt",
                             {enginesFileRead::State::read, std::string(bytes), Error::none()});
    require(engineCount() >= 1 && engineCount() <= maxEngineCount, "start-up has one to nine engines");
    require(engineCount() == (file.engines.empty() ? builtInEngineCount : static_cast<int>(file.engines.size())),
            "start-up uses the file's engines, or the built-in four");
    // A file without engines counts too, even with no line refused, since `unusable` is then set.
    require(message.empty() == (file.refused.empty() && file.unusable.empty()), "the user hears of every refusal");
    // The exact count holds only with a log that starts empty for this input, hence the fresh run
    // before start-up.
    require(loggedMessages().size() == file.refused.size() + 1, "one log line per refusal, and one for the file");
    for (const std::string& line : loggedMessages()) require(!breaksLine(line), "a log line is one line");
    // The engines are shared state and libFuzzer calls this function many times in one process, so
    // the built-in ones are put back before the next input.
    useBuiltInEngines();
    return 0;
}
