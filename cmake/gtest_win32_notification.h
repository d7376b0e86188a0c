// Force-included into the test framework's own sources and every test program
// on Windows. The program is built with MinGW-w64's win32 threads flavour, which
// keeps the POSIX threads runtime out of the shipped executable; that flavour's
// standard library has no std::mutex, and the framework wants one only for its
// Notification. This Notification does the same on a Win32 manual-reset event.
#pragma once
#ifdef __cplusplus
#include <windows.h>

namespace testing {
namespace internal {

class Notification {
public:
    Notification() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~Notification() {
        if (event_) CloseHandle(event_);
    }
    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;

    void Notify() { SetEvent(event_); }
    void WaitForNotification() { WaitForSingleObject(event_, INFINITE); }

private:
    HANDLE event_;
};

}  // namespace internal
}  // namespace testing

#define GTEST_HAS_NOTIFICATION_ 1
#endif
