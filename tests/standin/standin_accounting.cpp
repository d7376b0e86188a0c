// What the host must give back to the runtime: every string handed out with
// CoTaskMemAlloc is the host's to free with CoTaskMemFree, and every handler
// it registers it must release once the runtime holds it. A malloc spy (the
// system's own hook into CoTaskMemAlloc and CoTaskMemFree) sees the frees;
// what is left at process exit is written to the journal as "fault" lines.
#include <windows.h>

#include <algorithm>
#include <map>

#include "standin_com.h"

namespace {

// IMallocSpy's interface id, {0000001d-0000-0000-C000-000000000046}.
constexpr IID mallocSpyId = {0x0000001d, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// The strings handed out and not yet freed, with the start of their text for the report.
SRWLOCK lock = SRWLOCK_INIT;
std::map<void*, std::string>* outstanding = nullptr;

void forget(void* memory) {
    AcquireSRWLockExclusive(&lock);
    if (outstanding) outstanding->erase(memory);
    ReleaseSRWLockExclusive(&lock);
}

// Passes every call through unchanged; a free (or a move by realloc) of a
// string the stand-in handed out takes it off the list. Frees may come from
// any thread of the process; a realloc's Pre and Post calls come on the
// thread that reallocates, so what is moving is kept per thread.
thread_local void* moving = nullptr;  // a handed-out block being reallocated on this thread

struct mallocSpy final : comObject<mallocSpy, IMallocSpy, mallocSpyId> {
    void lastRelease() { delete this; }

    SIZE_T STDMETHODCALLTYPE PreAlloc(SIZE_T request) override { return request; }
    void* STDMETHODCALLTYPE PostAlloc(void* actual) override { return actual; }
    void* STDMETHODCALLTYPE PreFree(void* request, BOOL) override {
        forget(request);
        return request;
    }
    void STDMETHODCALLTYPE PostFree(BOOL) override {}
    SIZE_T STDMETHODCALLTYPE PreRealloc(void* request, SIZE_T size, void** newRequest, BOOL) override {
        moving = request;
        *newRequest = request;
        return size;
    }
    // A string that moved is tracked at its new place; a failed realloc leaves it where it was.
    void* STDMETHODCALLTYPE PostRealloc(void* actual, BOOL) override {
        AcquireSRWLockExclusive(&lock);
        if (outstanding && actual && actual != moving) {
            const auto found = outstanding->find(moving);
            if (found != outstanding->end()) {
                std::string text = std::move(found->second);
                outstanding->erase(found);
                (*outstanding)[actual] = std::move(text);
            }
        }
        ReleaseSRWLockExclusive(&lock);
        moving = nullptr;
        return actual;
    }
    void* STDMETHODCALLTYPE PreGetSize(void* request, BOOL) override { return request; }
    SIZE_T STDMETHODCALLTYPE PostGetSize(SIZE_T actual, BOOL) override { return actual; }
    void* STDMETHODCALLTYPE PreDidAlloc(void* request, BOOL) override { return request; }
    int STDMETHODCALLTYPE PostDidAlloc(void*, BOOL, int actual) override { return actual; }
    void STDMETHODCALLTYPE PreHeapMinimize() override {}
    void STDMETHODCALLTYPE PostHeapMinimize() override {}
};

}  // namespace

void startAccounting() {
    if (outstanding) return;
    outstanding = new std::map<void*, std::string>;  // kept to the end: the report reads it at exit
    auto* spy = new mallocSpy;
    if (FAILED(CoRegisterMallocSpy(spy))) journal("fault stand-in could not watch task memory");
    spy->Release();  // the system keeps its own reference while the spy is registered
}

void handedOut(void* memory, const std::wstring& text) {
    AcquireSRWLockExclusive(&lock);
    if (outstanding) (*outstanding)[memory] = narrow(text.c_str(), std::min<size_t>(text.size(), 60));
    ReleaseSRWLockExclusive(&lock);
}

void reportLeftovers() {
    AcquireSRWLockExclusive(&lock);
    if (outstanding)
        for (const auto& [memory, text] : *outstanding)
            journal("fault string never freed (CoTaskMemFree): \"" + standin::escapeJournalText(text) + "\"");
    ReleaseSRWLockExclusive(&lock);
    checkHandlersAtExit();
    checkReferencesAtExit();
    checkExitedAtExit();
}
