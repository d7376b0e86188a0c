// A stand-in for the desktop's default browser: registered by a test as the
// handler of https addresses, it writes the command line it was started with
// to the file named by QUORVAN_TEST_BROWSER_OUT (inherited from the program
// that asked the shell) and ends.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    wchar_t out[MAX_PATH];
    if (!GetEnvironmentVariableW(L"QUORVAN_TEST_BROWSER_OUT", out, MAX_PATH)) return 2;
    const wchar_t* line = GetCommandLineW();
    char utf8[8192];
    const int length = WideCharToMultiByte(CP_UTF8, 0, line, -1, utf8, sizeof utf8, nullptr, nullptr);
    if (length <= 0) return 3;
    HANDLE file = CreateFileW(out, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 4;
    DWORD written = 0;
    WriteFile(file, utf8, static_cast<DWORD>(length - 1), &written, nullptr);
    CloseHandle(file);
    return 0;
}
