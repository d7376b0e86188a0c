// One COM object type for every completion and event handler that the web view
// host hands to the runtime. Every such handler's Invoke takes two arguments,
// so a single template covers them all: it keeps a real reference count,
// answers QueryInterface for IUnknown and its own interface only, and passes
// Invoke on to a plain function together with the object it works for.
#pragma once

#include <windows.h>
#include <unknwn.h>

template <class Interface, const IID& interfaceId, class Context, class First, class Second>
class comHandler final : public Interface {
public:
    using function = void (*)(Context& context, First first, Second second);

    // Starts with one reference, the creator's; the creator releases it once
    // it has handed the object to the runtime.
    comHandler(function fn, Context& context) : fn_(fn), context_(context) {}

    comHandler(const comHandler&) = delete;
    comHandler& operator=(const comHandler&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        if (IsEqualIID(riid, __uuidof(IUnknown)) || IsEqualIID(riid, interfaceId)) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }

    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = InterlockedDecrement(&refs_);
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }

    // Exceptions must not cross into the runtime's code: a failure inside the
    // handler becomes E_FAIL.
    HRESULT STDMETHODCALLTYPE Invoke(First first, Second second) override {
        try {
            fn_(context_, first, second);
            return S_OK;
        } catch (...) {
            return E_FAIL;
        }
    }

private:
    ~comHandler() = default;

    LONG refs_ = 1;
    function fn_;
    Context& context_;
};
