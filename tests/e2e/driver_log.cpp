// Reading the program's log: "YYYY-MM-DD HH:MM:SS.mmm  message" CR LF per line.
#include "driver.h"

namespace e2e {

namespace {

// True when `text` is "YYYY-MM-DD HH:MM:SS.mmm" with each field in its range.
bool isTimestamp(const std::string& text) {
    static constexpr char shape[] = "dddd-dd-dd dd:dd:dd.ddd";
    if (text.size() != sizeof shape - 1) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (shape[i] == 'd' ? !digit : text[i] != shape[i]) return false;
    }
    auto field = [&](size_t at, size_t width) { return std::stoi(text.substr(at, width)); };
    const int month = field(5, 2), day = field(8, 2), hour = field(11, 2), minute = field(14, 2),
              second = field(17, 2);
    return month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour <= 23 && minute <= 59 && second <= 60;
}

}  // namespace

std::vector<std::string> LogFile::messages() const {
    std::vector<std::string> list;
    for (const auto& line : lines) list.push_back(line.message);
    return list;
}

LogFile parseLog(const std::string& bytes) {
    LogFile log;
    log.exists = true;
    size_t start = 0;
    for (int number = 1; start < bytes.size(); ++number) {
        const size_t lf = bytes.find('\n', start);
        const std::string where = "line " + std::to_string(number);
        if (lf == std::string::npos) {
            log.faults.push_back(where + " has no line end: " + bytes.substr(start));
            break;
        }
        std::string line = bytes.substr(start, lf - start);
        start = lf + 1;
        if (line.empty() || line.back() != '\r') {
            log.faults.push_back(where + " ends in a bare LF: " + line);
            continue;
        }
        line.pop_back();
        const std::string stamp = line.substr(0, 23);
        if (!isTimestamp(stamp) || line.compare(23, 2, "  ") != 0) {
            log.faults.push_back(where + " does not start with a timestamp and two spaces: " + line);
            continue;
        }
        log.lines.push_back({stamp, line.substr(25)});
    }
    return log;
}

LogFile readLog(const std::wstring& path) {
    auto bytes = readFile(path);
    if (!bytes) return {};
    return parseLog(*bytes);
}

bool waitForLog(const std::wstring& path, const std::function<bool(const std::vector<std::string>&)>& condition,
                Duration timeout) {
    return waitFor([&] { return condition(readLog(path).messages()); }, timeout);
}

bool waitForLogLine(const std::wstring& path, const std::string& message, Duration timeout) {
    return waitForLog(
        path,
        [&](const std::vector<std::string>& messages) {
            for (const auto& m : messages)
                if (m == message) return true;
            return false;
        },
        timeout);
}

}  // namespace e2e
