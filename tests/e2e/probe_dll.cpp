// Loaded into the program by a test (CreateRemoteThread + LoadLibraryW) to read
// what cannot be read from another process under Wine: menus, fonts and
// class data. It reports every top-level window of the process to the file
// named like this DLL with ".txt" instead of ".dll", then unloads itself.
//
// The report is UTF-8, one record per line, fields separated by tabs, texts
// escaped (\\ \t \n \r), window handles in decimal:
//   process  <dpi aware 0|1>
//   memory   <private bytes> <heap bytes>: committed memory private to the process; bytes in use in its heaps
//   window   <hwnd> <class name>
//   class    <style> <background> <stock icon 0|1> <stock small icon 0|1> <stock arrow 0|1> <menu name 0|1>
//   menu     <has a menu 0|1>
//   item     <depth> <id> <type> <state> <popup 0|1> <text>
//   control  <hwnd> <major> <minor> <file>: DllGetVersion and file of the module with the class's window procedure
//   font     <hwnd> <height> <weight> <charset> <quality> <pitch and family> <face>
//   nofont   <hwnd>
//   icon     <hwnd> <information|error|warning|question|none|other>: a static control showing an icon
//   end
#include <windows.h>

#include <psapi.h>
#include <shlwapi.h>

#include <string>
#include <vector>

namespace {

HMODULE self;

std::string utf8(const wchar_t* text, int length = -1) {
    if (length == 0) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), n, nullptr, nullptr);
    if (length < 0 && !out.empty()) out.pop_back();  // the NUL
    return out;
}

std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    return out;
}

std::string number(unsigned long long value) { return std::to_string(value); }
std::string handle(const void* h) { return number(reinterpret_cast<uintptr_t>(h)); }

void record(std::string& out, std::initializer_list<std::string> fields) {
    bool first = true;
    for (const auto& f : fields) {
        if (!first) out += '\t';
        out += f;
        first = false;
    }
    out += '\n';
}

void reportMenu(std::string& out, HMENU menu, int depth) {
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
        if (!GetMenuItemInfoW(menu, i, TRUE, &info)) continue;
        std::wstring text(info.cch + 1, L'\0');
        info.dwTypeData = text.data();
        info.cch += 1;
        GetMenuItemInfoW(menu, i, TRUE, &info);
        text.resize(wcslen(text.c_str()));
        record(out, {"item", number(depth), number(info.wID), number(info.fType), number(info.fState),
                     info.hSubMenu ? "1" : "0", escaped(utf8(text.c_str()))});
        if (info.hSubMenu) reportMenu(out, info.hSubMenu, depth + 1);
    }
}

// Which of the system's message-box icons a static icon control shows. The
// shared system icons are one handle per process, so they compare here, inside it.
std::string iconName(HICON icon) {
    if (!icon) return "none";
    const std::pair<LPCWSTR, const char*> known[] = {{IDI_INFORMATION, "information"}, {IDI_ERROR, "error"},
                                                     {IDI_WARNING, "warning"},         {IDI_QUESTION, "question"}};
    for (const auto& [id, name] : known)
        if (LoadIconW(nullptr, id) == icon) return name;
    return "other";
}

void reportIcon(std::string& out, HWND control) {
    wchar_t name[16] = L"";
    GetClassNameW(control, name, 16);
    if (CompareStringOrdinal(name, -1, L"Static", -1, TRUE) != CSTR_EQUAL) return;
    if ((GetWindowLongPtrW(control, GWL_STYLE) & SS_TYPEMASK) != SS_ICON) return;
    DWORD_PTR icon = 0;
    SendMessageTimeoutW(control, STM_GETICON, 0, 0, SMTO_NORMAL, 5000, &icon);
    record(out, {"icon", handle(control), iconName(reinterpret_cast<HICON>(icon))});
}

void reportControl(std::string& out, HWND control) {
    // The module whose code is the class's window procedure: the class's own
    // module handle is not told reliably for system-registered classes.
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(GetClassLongPtrW(control, GCLP_WNDPROC)), &module);
    DLLVERSIONINFO version{};
    version.cbSize = sizeof version;
    wchar_t file[MAX_PATH] = L"";
    if (module) {
        GetModuleFileNameW(module, file, MAX_PATH);
        if (auto get = reinterpret_cast<DLLGETVERSIONPROC>(
                reinterpret_cast<void*>(GetProcAddress(module, "DllGetVersion"))))
            get(&version);
    }
    record(out, {"control", handle(control), number(version.dwMajorVersion), number(version.dwMinorVersion),
                 escaped(utf8(file))});
    DWORD_PTR font = 0;
    SendMessageTimeoutW(control, WM_GETFONT, 0, 0, SMTO_NORMAL, 5000, &font);
    LOGFONTW lf{};
    if (font && GetObjectW(reinterpret_cast<HFONT>(font), sizeof lf, &lf)) {
        record(out, {"font", handle(control), std::to_string(lf.lfHeight), std::to_string(lf.lfWeight),
                     number(lf.lfCharSet), number(lf.lfQuality), number(lf.lfPitchAndFamily),
                     escaped(utf8(lf.lfFaceName))});
    } else {
        record(out, {"nofont", handle(control)});
    }
    reportIcon(out, control);
}

void reportWindow(std::string& out, HWND window) {
    wchar_t name[256] = L"";
    GetClassNameW(window, name, 256);
    record(out, {"window", handle(window), escaped(utf8(name))});
    HICON stockIcon = LoadIconW(nullptr, IDI_APPLICATION);
    HCURSOR stockArrow = LoadCursorW(nullptr, IDC_ARROW);
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof cls;
    GetClassInfoExW(reinterpret_cast<HINSTANCE>(GetClassLongPtrW(window, GCLP_HMODULE)), name, &cls);
    record(out, {"class", number(GetClassLongPtrW(window, GCL_STYLE)),
                 number(GetClassLongPtrW(window, GCLP_HBRBACKGROUND)),
                 reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICON)) == stockIcon ? "1" : "0",
                 reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICONSM)) == stockIcon ? "1" : "0",
                 reinterpret_cast<HCURSOR>(GetClassLongPtrW(window, GCLP_HCURSOR)) == stockArrow ? "1" : "0",
                 cls.lpszMenuName ? "1" : "0"});
    HMENU menu = GetMenu(window);
    record(out, {"menu", menu ? "1" : "0"});
    if (menu) reportMenu(out, menu, 0);
    EnumChildWindows(
        window,
        [](HWND child, LPARAM context) -> BOOL {
            reportControl(*reinterpret_cast<std::string*>(context), child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&out));
}

// What Windows reports as a process's private bytes (PrivateUsage): its
// committed memory that no other process shares, summed over the address
// space. Wine's GetProcessMemoryInfo leaves PrivateUsage at 0, so it is
// counted here region by region.
unsigned long long privateBytes() {
    unsigned long long total = 0;
    MEMORY_BASIC_INFORMATION region;
    for (const char* at = nullptr; VirtualQuery(at, &region, sizeof region) == sizeof region;) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
        const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
        if (next <= at) break;
        at = next;
    }
    return total;
}

// The bytes allocated and not yet freed in every heap of the process: what
// the program keeps, without the pages that heaps and threads hold in reserve
// (those make the private bytes above vary by megabytes from one reading to
// the next under Wine, even when nothing is kept).
unsigned long long heapBytesInUse() {
    std::vector<HANDLE> heaps(GetProcessHeaps(0, nullptr) + 16);
    heaps.resize(GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data()));
    unsigned long long total = 0;
    for (HANDLE heap : heaps) {
        if (!HeapLock(heap)) continue;
        PROCESS_HEAP_ENTRY entry{};
        while (HeapWalk(heap, &entry))
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) total += entry.cbData;
        HeapUnlock(heap);
    }
    return total;
}

DWORD WINAPI probe(void*) {
    std::string out;
    record(out, {"process", IsProcessDPIAware() ? "1" : "0"});
    record(out, {"memory", number(privateBytes()), number(heapBytesInUse())});
    EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
            DWORD pid = 0;
            GetWindowThreadProcessId(window, &pid);
            if (pid == GetCurrentProcessId()) reportWindow(*reinterpret_cast<std::string*>(context), window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&out));
    record(out, {"end"});

    // Written beside, then renamed, so the test never reads half a report.
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(self, path, MAX_PATH);
    std::wstring report(path, n);
    report.replace(report.size() - 3, 3, L"txt");
    const std::wstring partial = report + L".part";
    HANDLE file = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, out.data(), static_cast<DWORD>(out.size()), &written, nullptr);
        CloseHandle(file);
        MoveFileExW(partial.c_str(), report.c_str(), MOVEFILE_REPLACE_EXISTING);
    }
    FreeLibraryAndExitThread(self, 0);
}

}  // namespace

// The work runs on its own thread: it sends messages to the program's windows,
// which must not happen while the loader lock is held here.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
    if (reason == DLL_PROCESS_ATTACH) {
        self = instance;
        DisableThreadLibraryCalls(instance);
        if (HANDLE thread = CreateThread(nullptr, 0, probe, nullptr, 0, nullptr)) CloseHandle(thread);
    }
    return TRUE;
}
