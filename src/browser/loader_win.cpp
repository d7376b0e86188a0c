// Reaching the browser runtime. The vendor's loader DLL is used when it sits in
// the program's folder or the system folders (never the current folder, where
// anyone could plant one). Without it the program finds the installed
// evergreen runtime itself through the registry and calls the runtime's own
// entry point, as the loader would, so the single executable works on a stock
// machine.
#include "browser/loader.h"

#include <string>

#include "browser/runtime_version.h"
#include "shell/unicode.h"

namespace {

constexpr const wchar_t* loaderName = L"WebView2Loader.dll";
constexpr const wchar_t* runtimeClientPath = L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";

// The evergreen runtime's registration with the updater.
#define RUNTIME_CLIENT_GUID L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
constexpr const wchar_t* clientsWow64Key =
    L"SOFTWARE\\WOW6432Node\\Microsoft\\EdgeUpdate\\Clients\\" RUNTIME_CLIENT_GUID;
constexpr const wchar_t* clientsMachineKey = L"SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\" RUNTIME_CLIENT_GUID;
constexpr const wchar_t* clientsUserKey = L"Software\\Microsoft\\EdgeUpdate\\Clients\\" RUNTIME_CLIENT_GUID;
constexpr const wchar_t* clientStateKey = L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\" RUNTIME_CLIENT_GUID;
#undef RUNTIME_CLIENT_GUID

// Registry texts longer than this are not ours to trust (a path or a version).
constexpr DWORD maxRegistryChars = 2048;

std::string narrow(const std::wstring& text) {
    return utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}

// The system's description of a Win32 error code, without the trailing line break.
std::string win32ErrorText(DWORD code) {
    wchar_t buffer[512];
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buffer,
                             sizeof buffer / sizeof buffer[0], nullptr);
    while (n > 0 && (buffer[n - 1] == L'\r' || buffer[n - 1] == L'\n' || buffer[n - 1] == L' ')) --n;
    if (n == 0) {
        // The system's wsprintfA: snprintf's static implementation would cost
        // the executable about a tenth of its size.
        char text[32];
        wsprintfA(text, "Win32 error %lu", static_cast<unsigned long>(code));
        return text;
    }
    return narrow(std::wstring(buffer, n));
}

// The loader DLL, looked for once: the answer cannot change while we run.
struct loaderState {
    bool tried = false;
    HMODULE module = nullptr;
    DWORD error = 0;
};
loaderState loader;

HMODULE loaderModule() {
    if (!loader.tried) {
        loader.tried = true;
        loader.module = LoadLibraryExW(loaderName, nullptr,
                                       LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (!loader.module) loader.error = GetLastError();
    }
    return loader.module;
}

// A REG_SZ value, at most maxRegistryChars long; false for anything else.
bool readRegistryText(HKEY root, const wchar_t* subkey, const wchar_t* name, REGSAM view, std::wstring& out) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subkey, 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS) return false;
    wchar_t buffer[maxRegistryChars + 1];
    DWORD type = 0;
    DWORD bytes = maxRegistryChars * sizeof(wchar_t);
    const LONG status = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_SZ) return false;
    // The stored text need not end in a NUL; cut at the first one if it does.
    buffer[bytes / sizeof(wchar_t)] = L'\0';
    out = buffer;
    return true;
}

// Where the installed runtime registered its version.
struct runtimeRegistration {
    HKEY root = nullptr;
    const wchar_t* clientsKey = nullptr;
    std::wstring version;
};

bool findInstalledRuntime(runtimeRegistration& found) {
    const struct {
        HKEY root;
        const wchar_t* key;
    } places[] = {
        {HKEY_LOCAL_MACHINE, clientsWow64Key},
        {HKEY_LOCAL_MACHINE, clientsMachineKey},
        {HKEY_CURRENT_USER, clientsUserKey},
    };
    for (const auto& place : places) {
        std::wstring version;
        if (readRegistryText(place.root, place.key, L"pv", 0, version) &&
            isInstalledVersion(std::u16string_view(reinterpret_cast<const char16_t*>(version.data()), version.size()))) {
            found = {place.root, place.key, version};
            return true;
        }
    }
    return false;
}

// The installed runtime's folder: the updater's record of it, else the
// install location joined with the version.
bool installedRuntimeFolder(const runtimeRegistration& runtime, std::wstring& folder) {
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        if (readRegistryText(root, clientStateKey, L"EBWebView", KEY_WOW64_32KEY, folder) && !folder.empty())
            return true;
    }
    std::wstring location;
    if (readRegistryText(runtime.root, runtime.clientsKey, L"location", 0, location) && !location.empty()) {
        if (location.back() != L'\\') location += L'\\';
        folder = location + runtime.version;
        return true;
    }
    return false;
}

// Loads the installed runtime's client DLL, or says why it could not.
HMODULE loadRuntimeClient(std::string& reason) {
    runtimeRegistration runtime;
    if (!findInstalledRuntime(runtime)) {
        reason = "no WebView2 Runtime is registered as installed";
        return nullptr;
    }
    std::wstring folder;
    if (!installedRuntimeFolder(runtime, folder)) {
        reason = "the installed runtime's folder is not in the registry";
        return nullptr;
    }
    while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
    const std::wstring path = folder + runtimeClientPath;
    HMODULE client = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!client) {
        const DWORD code = GetLastError();
        reason = "cannot load " + narrow(path) + ": " + win32ErrorText(code);
    }
    return client;
}

HRESULT failedLookup(Error& err, const char* dll, const char* function) {
    const DWORD code = GetLastError();
    err = Error::of(std::string(dll) + " has no " + function + ": " + win32ErrorText(code));
    return E_FAIL;
}

}  // namespace

std::string installedRuntimeVersion(Error& err) {
    err = Error::none();
    if (HMODULE dll = loaderModule()) {
        auto query = reinterpret_cast<getAvailableBrowserVersionStringFn>(
            reinterpret_cast<void*>(GetProcAddress(dll, "GetAvailableCoreWebView2BrowserVersionString")));
        if (!query) {
            failedLookup(err, "WebView2Loader.dll", "GetAvailableCoreWebView2BrowserVersionString");
            return "";
        }
        LPWSTR version = nullptr;
        const HRESULT hr = query(nullptr, &version);
        std::string text;
        if (SUCCEEDED(hr) && version) text = narrow(version);
        CoTaskMemFree(version);
        // A missing file (low word 2) is how the loader says nothing is installed.
        if (FAILED(hr) && (hr & 0xFFFF) != 2) {
            char message[96];
            wsprintfA(message, "GetAvailableCoreWebView2BrowserVersionString returned HRESULT 0x%X",
                      static_cast<unsigned>(hr));
            err = Error::of(message);
        }
        return text;
    }
    runtimeRegistration runtime;
    if (!findInstalledRuntime(runtime)) return "";
    return narrow(runtime.version);
}

HRESULT createEnvironment(const wchar_t* userDataFolder,
                          ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler, Error& err) {
    err = Error::none();
    if (HMODULE dll = loaderModule()) {
        auto create = reinterpret_cast<createEnvironmentWithOptionsFn>(
            reinterpret_cast<void*>(GetProcAddress(dll, "CreateCoreWebView2EnvironmentWithOptions")));
        if (!create) return failedLookup(err, "WebView2Loader.dll", "CreateCoreWebView2EnvironmentWithOptions");
        return create(nullptr, userDataFolder, nullptr, handler);
    }
    std::string reason;
    HMODULE client = loadRuntimeClient(reason);
    if (!client) {
        err = Error::of("Unable to load WebView2Loader.dll from disk: " + win32ErrorText(loader.error) +
                        " -- or from the installed runtime: " + reason);
        return E_FAIL;
    }
    auto create = reinterpret_cast<createWebViewEnvironmentWithOptionsInternalFn>(
        reinterpret_cast<void*>(GetProcAddress(client, "CreateWebViewEnvironmentWithOptionsInternal")));
    if (!create) return failedLookup(err, "EmbeddedBrowserWebView.dll", "CreateWebViewEnvironmentWithOptionsInternal");
    return create(true, 0, userDataFolder, nullptr, handler);
}
