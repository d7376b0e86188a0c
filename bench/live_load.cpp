// The live benchmark (bench/live.sh): with the stand-in in chromium mode and
// the bridge's headless Chromium behind it, how long a search takes from Enter
// in the program to the results page's load event, against the same
// Chromium loading the same address directly (the floor); and how long a tab
// click takes to its engine's page loaded.
//
// The program's times run from the moment before the key is sent to the
// timestamp of the log line that the page's completed navigation writes, so
// no polling of ours is in them. The floor is timed by the bridge itself, from
// its call to the page's load event, in a page of its own in the same browser.
//
//   bench_live.exe [runs]   (default 9; under with-bridge.sh --offline and wine-run.sh)
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "bench.h"
#include "browser_standin.h"
#include "driver.h"
#include "standin_protocol.h"

using namespace e2e;

namespace {

// A connection of our own to the bridge, for the floor's loads.
class Bridge {
public:
    bool connect() {
        WSADATA data;
        if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
        char port[16] = {};
        if (!GetEnvironmentVariableA("QUORVAN_BRIDGE_PORT", port, sizeof port)) return false;
        socket_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<u_short>(atoi(port)));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return socket_ != INVALID_SOCKET && ::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~Bridge() {
        if (socket_ != INVALID_SOCKET) closesocket(socket_);
    }

    // Milliseconds the bridge's page took from its call to the load event.
    std::optional<double> load(const std::string& url) {
        const std::string line = "load " + url + "\n";
        if (send(socket_, line.data(), static_cast<int>(line.size()), 0) != static_cast<int>(line.size()))
            return std::nullopt;
        for (;;) {
            const auto got = nextLine();
            if (!got) return std::nullopt;
            if (got->rfind("loaded ", 0) == 0) return atof(got->c_str() + 7);
            if (got->rfind("frame ", 0) == 0) skip(strtoull(got->c_str() + got->rfind(' ') + 1, nullptr, 10));
        }
    }

private:
    SOCKET socket_ = INVALID_SOCKET;
    std::string pending_;

    bool fill() {
        char buffer[65536];
        const int got = recv(socket_, buffer, sizeof buffer, 0);
        if (got <= 0) return false;
        pending_.append(buffer, static_cast<size_t>(got));
        return true;
    }
    std::optional<std::string> nextLine() {
        size_t end;
        while ((end = pending_.find('\n')) == std::string::npos)
            if (!fill()) return std::nullopt;
        std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        return line;
    }
    void skip(size_t bytes) {
        while (pending_.size() < bytes)
            if (!fill()) return;
        pending_.erase(0, bytes);
    }
};

// Milliseconds of the day, local time, as the log's timestamps count them.
double nowOfDay() {
    SYSTEMTIME t;
    GetLocalTime(&t);
    return ((t.wHour * 60.0 + t.wMinute) * 60.0 + t.wSecond) * 1000.0 + t.wMilliseconds;
}

std::optional<double> ofDay(const std::string& timestamp) {
    int h, m, s, ms;
    if (sscanf(timestamp.c_str(), "%*d-%*d-%*d %d:%d:%d.%d", &h, &m, &s, &ms) != 4) return std::nullopt;
    return ((h * 60.0 + m) * 60.0 + s) * 1000.0 + ms;
}

// Does `act`, then gives the milliseconds until the next "navigation completed" line.
template <class Act>
std::optional<double> untilCompleted(const App& app, Act act) {
    const size_t before = readLog(app.logPath()).lines.size();
    const double start = nowOfDay();
    if (!act()) return std::nullopt;
    std::optional<double> end;
    waitFor([&] {
        const LogFile log = readLog(app.logPath());
        for (size_t i = before; i < log.lines.size(); ++i)
            if (log.lines[i].message == "navigation completed") {
                end = ofDay(log.lines[i].timestamp);
                return true;
            }
        return false;
    });
    if (!end) return std::nullopt;
    return *end - start;
}

void report(const char* label, const std::vector<double>& ms) {
    printf("%-34s median %8.1f ms  (min %.1f, max %.1f, %zu runs)\n", label, median(ms), quantile(ms, 0),
           quantile(ms, 1), ms.size());
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? atoi(argv[1]) : 9;
    if (runs < 1) {
        fprintf(stderr, "usage: bench_live.exe [runs]\n");
        return 2;
    }
    Bridge bridge;
    if (!bridge.connect()) {
        fprintf(stderr, "bench_live: cannot reach the bridge (QUORVAN_BRIDGE_PORT; run under tests/live/with-bridge.sh)\n");
        return 1;
    }
    Launch options;
    options.env = {{standin::modeVariable, standin::modeChromium}};
    App app(options);
    HWND main = nullptr;
    if (!app.start() || !(main = app.mainWindow()) || !waitForStartupEnd(app, main) ||
        !waitForLogLine(app.logPath(), "navigation completed")) {
        fprintf(stderr, "bench_live: the program did not start with its first page: %s\n", app.error().c_str());
        return 1;
    }
    HWND edit = GetDlgItem(main, 1002);
    HWND tabs = GetDlgItem(main, 1003);

    std::vector<double> program, direct, tabClicks;
    for (int run = 0; run < runs; ++run) {
        const std::string query = "bench " + std::to_string(run);
        const std::wstring typed = wide(query);
        const auto searched = untilCompleted(app, [&] {
            return send(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed.c_str())).has_value() &&
                   pressKey(edit, VK_RETURN, L'\r');
        });
        const auto floor = bridge.load("https://www.google.com/search?q=bench+" + std::to_string(run) + "+direct");
        const int tab = 1 + run % 3;
        const auto clicked = untilCompleted(app, [&] { return browser::clickTab(app.process(), tabs, tab); });
        // Back to the first tab for the next search, untimed.
        const auto back = untilCompleted(app, [&] { return browser::clickTab(app.process(), tabs, 0); });
        if (!searched || !floor || !clicked || !back) {
            fprintf(stderr, "bench_live: run %d did not complete\n", run + 1);
            return 1;
        }
        program.push_back(*searched);
        direct.push_back(*floor);
        tabClicks.push_back(*clicked);
    }
    closeWindow(main);
    app.waitExit();

    report("Enter to results page loaded", program);
    report("same page loaded by Chromium", direct);
    const double ratio = median(program) / median(direct);
    printf("%-34s %.2f (target: at most 1.10) %s\n", "ratio", ratio, ratio <= 1.10 ? "met" : "NOT MET");
    report("tab click to engine page loaded", tabClicks);
    return 0;
}
