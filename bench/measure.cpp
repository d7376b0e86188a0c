// Times the start-up of Quorvan3.exe (with the stand-in runtime) and of the
// bare window under the same Wine session: from the process's creation to the
// timestamp of its "main window shown" log line. Each round runs both, taking
// turns at going first from round to round, so a slow spell of the machine
// and the order fall on both alike; each round's pair is printed as a line
//   round <n>: <Quorvan3 ms> <bare window ms>
// for bench/run.sh, which sums the rounds up (bench/spread.py), and then
// each program's median. Then the round trip of a message to the main window
// during and after the browser's start-up (roundtrip.cpp).
//
//   measure.exe [rounds [samples]]      (default 15 rounds, 200 round-trip samples)
// Paths from the environment: QUORVAN_EXE, QUORVAN_STANDIN_DLL, QUORVAN_BARE_EXE.
#include <cstdio>
#include <cstdlib>

#include "bench.h"
#include "driver.h"

using namespace e2e;

namespace {

struct Subject {
    const char* label;
    std::wstring program;
    bool standIn;
    const wchar_t* logName;  // below LOCALAPPDATA
    const wchar_t* windowClass;
    std::vector<double> times;
};

// A log timestamp, taken as local time, in 100-nanosecond units.
std::optional<ULONGLONG> localTicks(const std::string& stamp) {
    SYSTEMTIME t{};
    unsigned y, mo, d, h, mi, s, ms;
    if (std::sscanf(stamp.c_str(), "%u-%u-%u %u:%u:%u.%u", &y, &mo, &d, &h, &mi, &s, &ms) != 7) return std::nullopt;
    t.wYear = y, t.wMonth = mo, t.wDay = d, t.wHour = h, t.wMinute = mi, t.wSecond = s, t.wMilliseconds = ms;
    FILETIME f;
    if (!SystemTimeToFileTime(&t, &f)) return std::nullopt;
    return ULARGE_INTEGER{{f.dwLowDateTime, f.dwHighDateTime}}.QuadPart;
}

// Milliseconds from the process's creation to its "main window shown" line.
std::optional<double> runOnce(const Subject& subject) {
    Launch launch;
    launch.program = subject.program;
    launch.standIn = subject.standIn;
    App app(launch);
    if (!app.start()) {
        std::fprintf(stderr, "%s: %s\n", subject.label, app.error().c_str());
        return std::nullopt;
    }
    const std::wstring log = joinPath(app.localAppDataDir(), subject.logName);
    std::optional<double> result;
    if (waitForLogLine(log, "main window shown", 60s)) {
        FILETIME created, exited, kernel, user, local;
        std::string stamp;
        for (const auto& line : readLog(log).lines)
            if (line.message == "main window shown") stamp = line.timestamp;
        const auto shown = localTicks(stamp);
        if (GetProcessTimes(app.process(), &created, &exited, &kernel, &user) &&
            FileTimeToLocalFileTime(&created, &local) && shown) {
            const ULONGLONG start = ULARGE_INTEGER{{local.dwLowDateTime, local.dwHighDateTime}}.QuadPart;
            result = (static_cast<double>(*shown) - static_cast<double>(start)) / 10000.0;
        }
    } else {
        std::fprintf(stderr, "%s: no \"main window shown\" within 60 s\n", subject.label);
    }
    if (HWND window = waitForWindow(app.pid(), subject.windowClass, 10s)) closeWindow(window);
    if (!app.waitExit(30s)) app.kill();
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
    const int samples = argc > 2 ? std::atoi(argv[2]) : 200;
    if (rounds < 2 || samples < 1) return 2;
    Subject subjects[] = {
        {"Quorvan3.exe (stand-in runtime)", programPath(), true, L"Belmoth\\Quorvan3\\quorvan.log", L"QuorvanMain", {}},
        {"bare window (the floor)", buildOutput("QUORVAN_BARE_EXE"), false, L"bare_window.log", L"BareWindow", {}},
    };
    std::printf("start-up to \"main window shown\" under Wine, %d rounds, the first program alternating:\n", rounds);
    for (int round = 0; round < rounds; ++round) {
        double ms[2];
        for (int turn = 0; turn < 2; ++turn) {
            const int which = (round + turn) % 2;
            const auto time = runOnce(subjects[which]);
            if (!time) return 1;
            ms[which] = *time;
            subjects[which].times.push_back(*time);
        }
        std::printf("round %d: %.1f %.1f\n", round + 1, ms[0], ms[1]);
        std::fflush(stdout);
    }
    for (const auto& subject : subjects)
        std::printf("  %-34s median %7.1f ms\n", subject.label, median(subject.times));
    std::fflush(stdout);
    return measureRoundTrip(samples) ? 0 : 1;
}
