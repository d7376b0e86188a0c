// Starting the program in fresh folders, and the processes of the machine.
#include "driver.h"

#include <tlhelp32.h>
#include <winternl.h>

#include <algorithm>
#include <cwctype>

namespace e2e {

namespace {

// Environment names on Windows ignore case, so both sides of each name comparison go through this:
// "LocalAppData" and "LOCALAPPDATA" become the same key.
std::wstring upper(std::wstring text) {
    for (auto& c : text) c = static_cast<wchar_t>(std::towupper(c));
    return text;
}

// Name of an environment entry "NAME=value"; entries such as "=C:=C:\" keep their leading "=".
std::wstring entryName(const std::wstring& entry) { return upper(entry.substr(0, entry.find(L'=', 1))); }

// The test's own environment without LOCALAPPDATA and the stand-in's settings,
// plus `extra`, sorted by name as Windows keeps environment blocks.
std::wstring environmentBlock(const std::vector<std::pair<std::wstring, std::wstring>>& extra) {
    std::vector<std::wstring> entries;
    if (wchar_t* strings = GetEnvironmentStringsW()) {
        // The system's block is a run of zero-terminated strings closed by an empty one, so each
        // step skips a string and its terminator, and a zero right after that ends the loop.
        for (const wchar_t* p = strings; *p; p += wcslen(p) + 1) {
            std::wstring entry = p;
            const std::wstring name = entryName(entry);
            // rfind from position 0 is a prefix test. It drops QUORVAN_STANDIN_DLL from the
            // program's environment too, while this process keeps it for standinPath().
            if (name == L"LOCALAPPDATA" || name.rfind(L"QUORVAN_STANDIN_", 0) == 0) continue;
            entries.push_back(std::move(entry));
        }
        FreeEnvironmentStringsW(strings);
    }
    for (const auto& [name, value] : extra) {
        // Entries are applied in order and each one removes earlier ones of its name, including
        // those from `extra` itself, so the last value given for a name wins.
        std::erase_if(entries, [&](const std::wstring& e) { return entryName(e) == upper(name); });
        entries.push_back(name + L"=" + value);
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const std::wstring& a, const std::wstring& b) { return entryName(a) < entryName(b); });
    std::wstring block;
    for (const auto& e : entries) block += e + L'\0';
    // A second zero after the last entry's own terminator marks the end of the block for
    // CreateProcessW.
    block += L'\0';
    return block;
}

// The handle is inheritable so that the new process can use it as a standard stream. The share
// flags let the test open stderr.txt while the program still holds it for writing.
HANDLE inheritableFile(const wchar_t* path, DWORD disposition) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

// A constructor has no result to return, so a failure is kept in error_, where start() finds it
// and refuses to run. When several steps fail, the last message remains.
App::App(Launch options) : options_(std::move(options)) {
    if (options_.program.empty()) options_.program = programPath();
    for (const auto& dir : {appDir(), workDir(), localAppDataDir()}) {
        if (!CreateDirectoryW(dir.c_str(), nullptr)) error_ = "cannot create " + utf8(dir);
    }
    if (options_.program.empty()) error_ = "QUORVAN_EXE is not set";
    else if (!CopyFileW(options_.program.c_str(), exePath().c_str(), FALSE))
        error_ = "cannot copy " + utf8(options_.program);
    if (options_.standIn) {
        if (standinPath().empty()) error_ = "QUORVAN_STANDIN_DLL is not set";
        else if (!CopyFileW(standinPath().c_str(), joinPath(appDir(), L"WebView2Loader.dll").c_str(), FALSE))
            error_ = "cannot copy " + utf8(standinPath());
    }
}

// This body runs before temp_ is destroyed, so the program has been ended before its folders are
// removed; Windows does not delete the file of a running executable.
App::~App() { kill(); }

// Keeps only the file name, after the last slash of either kind: "C:\build\Quorvan3.exe" gives
// "Quorvan3.exe" inside appDir().
std::wstring App::exePath() const {
    const size_t slash = options_.program.find_last_of(L"\\/");
    return joinPath(appDir(), slash == std::wstring::npos ? options_.program : options_.program.substr(slash + 1));
}

// The program makes its folder full against its current folder (workDir):
// without LOCALAPPDATA it is the two folders there, and a relative value is
// taken from there too.
std::wstring App::dataDir() const {
    std::wstring base;
    switch (options_.localAppData) {
        case LocalAppData::Fresh: base = localAppDataDir(); break;
        case LocalAppData::Unset:
        case LocalAppData::Empty: base = workDir(); break;
        case LocalAppData::Given: base = options_.localAppDataValue; break;
    }
    const bool full = base.size() >= 3 && base[1] == L':' && (base[2] == L'\\' || base[2] == L'/');
    const bool unc = base.size() >= 2 && base[0] == L'\\' && base[1] == L'\\';
    // A relative value lands below the work folder: "data" becomes work\data, and the log's folder
    // is then work\data\Belmoth\Quorvan3.
    if (!full && !unc) base = joinPath(workDir(), base);
    std::wstring folder = joinPath(base, L"Belmoth\\Quorvan3");
    // Resolves "." and ".." the way the program's system call does.
    wchar_t resolved[MAX_PATH];
    const DWORD n = GetFullPathNameW(folder.c_str(), MAX_PATH, resolved, nullptr);
    // The call returns 0 on failure and the needed size, at least MAX_PATH, when the buffer is too
    // small; in both cases the unresolved path is returned.
    return n > 0 && n < MAX_PATH ? std::wstring(resolved, n) : folder;
}

bool App::start() {
    if (!error_.empty()) return false;
    // The handle stays set after the program ends by itself, so another start needs kill() first.
    // Since error_ is also set here, this refusal makes later calls fail as well.
    if (process_) {
        error_ = "already started";
        return false;
    }
    auto env = options_.env;
    switch (options_.localAppData) {
        // Put at the front so that a LOCALAPPDATA in Launch::env, applied later by
        // environmentBlock, replaces it. For Unset nothing is added, and the inherited value is
        // dropped there.
        case LocalAppData::Fresh: env.insert(env.begin(), {L"LOCALAPPDATA", localAppDataDir()}); break;
        case LocalAppData::Unset: break;
        case LocalAppData::Empty: env.insert(env.begin(), {L"LOCALAPPDATA", L""}); break;
        case LocalAppData::Given: env.insert(env.begin(), {L"LOCALAPPDATA", options_.localAppDataValue}); break;
    }
    if (options_.journal) env.push_back({L"QUORVAN_STANDIN_JOURNAL", journalPath()});
    std::wstring block = environmentBlock(env);

    HANDLE errors = inheritableFile((temp_ / L"stderr.txt").c_str(), CREATE_ALWAYS);
    HANDLE nul = inheritableFile(L"NUL", OPEN_EXISTING);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = nul;
    startup.hStdError = errors;
    PROCESS_INFORMATION info{};
    // CreateProcessW may write into the command line's buffer, hence a string of its own and not a
    // constant. The quotes keep a path with spaces as one argument.
    std::wstring commandLine = L"\"" + exePath() + L"\"";
    const bool ok = CreateProcessW(exePath().c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                   CREATE_UNICODE_ENVIRONMENT, block.data(), workDir().c_str(), &startup, &info);
    // Read before the CloseHandle calls below, which could change the thread's last error.
    const DWORD lastError = GetLastError();
    // The program has its own inherited copies by now, so this process's are closed whether or not
    // the start succeeded.
    if (errors != INVALID_HANDLE_VALUE) CloseHandle(errors);
    if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
    if (!ok) {
        error_ = "CreateProcessW failed with error " + std::to_string(lastError);
        return false;
    }
    CloseHandle(info.hThread);
    // Owned from here until kill() closes it. While it is open, the system does not give the
    // process id to another process.
    process_ = info.hProcess;
    pid_ = info.dwProcessId;
    threadId_ = info.dwThreadId;
    return true;
}

std::string App::stderrText() const { return readFile(temp_ / L"stderr.txt").value_or(""); }

// A process handle becomes signalled when the process ends, so a wait of zero that times out means
// it is still running.
bool App::running() const { return process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }

// nullopt stands for not started, already killed through kill(), or still running at the deadline.
// The handle stays open, so the code can be asked for again.
std::optional<DWORD> App::waitExit(Duration timeout) {
    if (!process_ || WaitForSingleObject(process_, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD code = 0;
    if (!GetExitCodeProcess(process_, &code)) return std::nullopt;
    return code;
}

void App::kill() {
    if (!process_) return;
    if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_, 1);
        // TerminateProcess returns before the process is gone; the wait gives the system time to
        // release the program's files.
        WaitForSingleObject(process_, 10000);
    }
    CloseHandle(process_);
    process_ = nullptr;
}

HWND App::mainWindow(Duration timeout) const { return waitForWindow(pid_, L"QuorvanMain", timeout); }

std::vector<ProcessEntry> processes() {
    std::vector<ProcessEntry> list;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return list;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the structure's size is filled in beforehand.
    entry.dwSize = sizeof entry;
    for (bool more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        list.push_back({entry.th32ProcessID, entry.th32ParentProcessID, entry.szExeFile});
    CloseHandle(snapshot);
    return list;
}

// Read from the process's own parameters block, where Windows keeps what it was started with.
std::optional<ProcessEntry> newChild(const std::set<DWORD>& before, DWORD parent, const wchar_t* exeName) {
    for (const auto& p : processes()) {
        if (!before.count(p.pid) && p.parentPid == parent &&
            CompareStringOrdinal(p.exeName.c_str(), -1, exeName, -1, TRUE) == CSTR_EQUAL)
            return p;
    }
    return std::nullopt;
}

// Follows pointers that are valid only in the other process: from its PEB to the parameters, and
// from there to the command line's buffer, copying each piece over. The structures have this
// build's layout, so the target must have the same bitness. Any failed step gives nullopt.
std::optional<std::wstring> commandLineOf(DWORD pid) {
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    if (!process) return std::nullopt;
    std::optional<std::wstring> result;
    PROCESS_BASIC_INFORMATION basic{};
    PEB peb{};
    RTL_USER_PROCESS_PARAMETERS parameters{};
    if (NtQueryInformationProcess(process, ProcessBasicInformation, &basic, sizeof basic, nullptr) >= 0 &&
        ReadProcessMemory(process, basic.PebBaseAddress, &peb, sizeof peb, nullptr) &&
        ReadProcessMemory(process, peb.ProcessParameters, &parameters, sizeof parameters, nullptr)) {
        // Length counts bytes without a terminator: 24 bytes are 12 characters. An empty command
        // line needs no read and gives an empty string, not nullopt.
        std::wstring text(parameters.CommandLine.Length / sizeof(wchar_t), L'\0');
        if (text.empty() ||
            ReadProcessMemory(process, parameters.CommandLine.Buffer, text.data(), parameters.CommandLine.Length,
                              nullptr))
            result = std::move(text);
    }
    CloseHandle(process);
    return result;
}

bool killProcess(DWORD pid) {
    // Ending the process needs PROCESS_TERMINATE, and waiting for its end needs SYNCHRONIZE.
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
    if (!process) return false;
    const bool ok = TerminateProcess(process, 1) && WaitForSingleObject(process, 10000) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ok;
}

}  // namespace e2e

namespace e2e {

bool waitForStartupEnd(const App& app, HWND mainWindow, int runs, Duration timeout) {
    return waitFor(
        [&] {
            // Counted afresh from the whole log at each check. With two runs sharing a log, the
            // first run's ending line gives 1, so `runs` must be 2 to wait for the second.
            int ended = 0;
            for (const auto& m : readLog(app.logPath()).messages()) {
                if (m.rfind("embed: browser ready after ", 0) == 0 || m.rfind("embed: failed after ", 0) == 0 ||
                    m.rfind("embed: panic: ", 0) == 0)
                    ++ended;
            }
            return ended >= runs && windowText(mainWindow) != startingBrowserTitle;
        },
        timeout);
}

}  // namespace e2e
