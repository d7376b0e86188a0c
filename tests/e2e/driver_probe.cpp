// Looking inside the program: loads the probe DLL into it and reads its report.
#include "driver.h"

#include <tlhelp32.h>

#include <atomic>

namespace e2e {

namespace {

std::vector<std::string> split(const std::string& line, char separator) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t at; (at = line.find(separator, start)) != std::string::npos; start = at + 1)
        fields.push_back(line.substr(start, at - start));
    fields.push_back(line.substr(start));
    return fields;
}

std::string unescaped(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        switch (text[++i]) {
            case 't': out += '\t'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            default: out += text[i];
        }
    }
    return out;
}

unsigned long long number(const std::string& text) { return std::stoull(text); }
HWND handle(const std::string& text) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(number(text))); }

// Where a function of this process's kernel32 is in the other process: the
// module's base there plus the function's offset here.
void* remoteKernel32Function(DWORD pid, const char* name) {
    HMODULE local = GetModuleHandleW(L"kernel32.dll");
    auto* function = reinterpret_cast<char*>(GetProcAddress(local, name));
    if (!local || !function) return nullptr;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, pid);
    if (snapshot == INVALID_HANDLE_VALUE) return nullptr;
    void* found = nullptr;
    MODULEENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (bool more = Module32FirstW(snapshot, &entry); more && !found; more = Module32NextW(snapshot, &entry)) {
        if (CompareStringOrdinal(entry.szModule, -1, L"kernel32.dll", -1, TRUE) == CSTR_EQUAL)
            found = entry.modBaseAddr + (function - reinterpret_cast<char*>(local));
    }
    CloseHandle(snapshot);
    return found;
}

}  // namespace

bool loadInside(const App& app, const std::wstring& dll, Duration timeout) {
    void* loadLibrary = remoteKernel32Function(app.pid(), "LoadLibraryW");
    const size_t bytes = (dll.size() + 1) * sizeof(wchar_t);
    RemoteMemory argument(app.process(), bytes);
    if (!loadLibrary || !argument.write(dll.c_str(), bytes)) return false;
    HANDLE thread = CreateRemoteThread(app.process(), nullptr, 0, reinterpret_cast<LPTHREAD_START_ROUTINE>(loadLibrary),
                                       argument.address(), 0, nullptr);
    if (!thread) return false;
    // The thread's exit code holds only the low half of the module handle, so
    // whether the DLL loaded shows by what it does, not by that code.
    const bool returned = WaitForSingleObject(thread, static_cast<DWORD>(timeout.count())) == WAIT_OBJECT_0;
    CloseHandle(thread);
    return returned;
}

const ProbedWindow* ProbeReport::find(HWND window) const {
    for (const auto& w : windows)
        if (w.window == window) return &w;
    return nullptr;
}

std::optional<ProbeReport> parseProbeReport(const std::string& text) {
    ProbeReport report;
    bool ended = false;
    try {
        for (const std::string& line : split(text, '\n')) {
            if (line.empty()) continue;
            const auto f = split(line, '\t');
            const std::string& kind = f[0];
            ProbedWindow* current = report.windows.empty() ? nullptr : &report.windows.back();
            if (kind == "process" && f.size() == 2) {
                report.dpiAware = f[1] == "1";
            } else if (kind == "memory" && f.size() == 3) {
                report.privateBytes = number(f[1]);
                report.heapBytes = number(f[2]);
            } else if (kind == "window" && f.size() == 3) {
                ProbedWindow w;
                w.window = handle(f[1]);
                w.className = wide(unescaped(f[2]));
                report.windows.push_back(std::move(w));
            } else if (kind == "class" && f.size() == 7 && current) {
                current->classInfo = {static_cast<UINT>(number(f[1])), static_cast<uintptr_t>(number(f[2])),
                                      f[3] == "1", f[4] == "1", f[5] == "1", f[6] == "1"};
            } else if (kind == "menu" && f.size() == 2 && current) {
                current->hasMenu = f[1] == "1";
            } else if (kind == "item" && f.size() == 7 && current) {
                // Items come depth first: an item of depth d belongs to the last item of depth d - 1.
                std::vector<MenuEntry>* parent = &current->menu;
                for (unsigned long long d = number(f[1]); d > 0; --d) {
                    if (parent->empty()) return std::nullopt;
                    parent = &parent->back().items;
                }
                parent->push_back({wide(unescaped(f[6])), static_cast<UINT>(number(f[2])),
                                   static_cast<UINT>(number(f[3])), static_cast<UINT>(number(f[4])), f[5] == "1", {}});
            } else if (kind == "control" && f.size() == 5 && current) {
                auto& control = current->controls[handle(f[1])];
                control.classModuleMajor = static_cast<DWORD>(number(f[2]));
                control.classModuleMinor = static_cast<DWORD>(number(f[3]));
                control.classModule = wide(unescaped(f[4]));
            } else if (kind == "font" && f.size() == 8 && current) {
                current->controls[handle(f[1])].font =
                    FontInfo{std::stol(f[2]), std::stol(f[3]), static_cast<BYTE>(number(f[4])),
                             static_cast<BYTE>(number(f[5])), static_cast<BYTE>(number(f[6])), wide(unescaped(f[7]))};
            } else if (kind == "nofont" && f.size() == 2 && current) {
                current->controls[handle(f[1])].font.reset();
            } else if (kind == "icon" && f.size() == 3 && current) {
                current->controls[handle(f[1])].icon = f[2];
            } else if (kind == "end" && f.size() == 1) {
                ended = true;
            } else {
                return std::nullopt;
            }
        }
    } catch (const std::exception&) {  // a number that does not parse
        return std::nullopt;
    }
    if (!ended) return std::nullopt;
    return report;
}

std::optional<ProbeReport> probe(const App& app, Duration timeout) {
    // A DLL is initialised once per process, so each probe is a fresh copy.
    static std::atomic<unsigned> counter{0};
    const std::wstring name = L"probe-" + std::to_wstring(counter++);
    const std::wstring dll = joinPath(app.root(), name + L".dll");
    const std::wstring report = joinPath(app.root(), name + L".txt");
    if (!CopyFileW(buildOutput("QUORVAN_PROBE_DLL").c_str(), dll.c_str(), FALSE)) return std::nullopt;

    if (!loadInside(app, dll, timeout)) return std::nullopt;
    if (!waitFor([&] { return fileExists(report); }, timeout)) return std::nullopt;
    auto text = readFile(report);
    if (!text) return std::nullopt;
    return parseProbeReport(*text);
}

std::string messageBoxIcon(const App& app, HWND box) {
    const auto report = probe(app);
    const ProbedWindow* window = report ? report->find(box) : nullptr;
    if (!window) return "";
    for (const auto& [control, info] : window->controls)
        if (!info.icon.empty()) return info.icon;
    return "";
}

}  // namespace e2e
