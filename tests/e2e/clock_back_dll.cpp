// Loaded into the running program by a test (CreateRemoteThread + LoadLibraryW)
// to set the program's wall clock back by an hour, as a user or a time service
// may set the system's, without touching the machine's own clock: the
// system-time functions of the program's process (GetSystemTimeAsFileTime,
// GetSystemTimePreciseAsFileTime, GetSystemTime, GetLocalTime) answer the
// real time minus an hour from then on. They are rewritten where they are,
// each one's first instruction a jump to a function here, rather than in the
// executable's imports: the C runtime looks the precise one up for itself
// (GetProcAddress) and calls it through a pointer of its own. A clock that the
// program reads some other way (the performance counter) goes on as it was.
//
// It reports what it changed to the file named like this DLL with ".txt"
// instead of ".dll", one function's name a line, then "end". It stays loaded:
// the process calls into it from then on.
#include <windows.h>

#include <cstring>
#include <string>

namespace {

constexpr LONGLONG hourIn100ns = 3600LL * 10000000LL;

using ntQuerySystemTime = LONG(NTAPI*)(LARGE_INTEGER*);
ntQuerySystemTime realNow;  // ntdll's, which none of the rewritten functions is

FILETIME hourEarlierNow() {
    LARGE_INTEGER now{};
    realNow(&now);
    now.QuadPart -= hourIn100ns;
    return FILETIME{now.LowPart, static_cast<DWORD>(now.HighPart)};
}

void WINAPI systemTimeAsFileTime(FILETIME* out) { *out = hourEarlierNow(); }
void WINAPI systemTime(SYSTEMTIME* out) {
    const FILETIME now = hourEarlierNow();
    FileTimeToSystemTime(&now, out);
}
void WINAPI localTime(SYSTEMTIME* out) {
    const FILETIME now = hourEarlierNow();
    FILETIME local{};
    FileTimeToLocalFileTime(&now, &local);
    FileTimeToSystemTime(&local, out);
}

struct replacement {
    const char* name;
    void* function;
};

const replacement replacements[] = {
    {"GetSystemTimeAsFileTime", reinterpret_cast<void*>(systemTimeAsFileTime)},
    {"GetSystemTimePreciseAsFileTime", reinterpret_cast<void*>(systemTimeAsFileTime)},
    {"GetSystemTime", reinterpret_cast<void*>(systemTime)},
    {"GetLocalTime", reinterpret_cast<void*>(localTime)},
};

// Rewrites the start of `target` as "mov rax, function; jmp rax".
bool redirect(void* target, void* function) {
    unsigned char jump[12] = {0x48, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xE0};
    std::memcpy(jump + 2, &function, sizeof function);
    DWORD protection = 0;
    if (!VirtualProtect(target, sizeof jump, PAGE_EXECUTE_READWRITE, &protection)) return false;
    std::memcpy(target, jump, sizeof jump);
    VirtualProtect(target, sizeof jump, protection, &protection);
    FlushInstructionCache(GetCurrentProcess(), target, sizeof jump);
    return true;
}

// Each function where kernel32 and kernelbase export it (one place when one forwards to the other).
std::string redirectAll() {
    realNow = reinterpret_cast<ntQuerySystemTime>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemTime")));
    if (!realNow) return "";
    std::string report;
    for (const replacement& r : replacements) {
        void* done = nullptr;
        bool redirected = false;
        for (const wchar_t* module : {L"kernel32.dll", L"kernelbase.dll"}) {
            HMODULE loaded = GetModuleHandleW(module);
            void* target = loaded ? reinterpret_cast<void*>(GetProcAddress(loaded, r.name)) : nullptr;
            if (!target || target == done) continue;
            done = target;
            redirected = redirect(target, r.function) || redirected;
        }
        if (redirected) report += std::string(r.name) + "\n";
    }
    return report;
}

void writeReport(HMODULE self, const std::string& text) {
    wchar_t path[MAX_PATH] = L"";
    const DWORD length = GetModuleFileNameW(self, path, MAX_PATH);
    if (length < 4 || length >= MAX_PATH) return;
    std::wcscpy(path + length - 4, L".txt");
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
    if (reason == DLL_PROCESS_ATTACH) writeReport(instance, redirectAll() + "end\n");
    return TRUE;
}
