// A host's COM handler for the stand-in tests that play the host themselves:
// a real reference count, IUnknown and its own interface, and Invoke passed
// on to a function. Declared against whichever interface declarations the
// test includes (the stand-in's own, or the program's).
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <functional>

template <class Interface, const IID& interfaceId, class... Params>
class HostHandler final : public Interface {
public:
    explicit HostHandler(std::function<void(Params...)> body) : body_(std::move(body)) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
        if (!out) return E_POINTER;
        if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, interfaceId)) {
            *out = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE Invoke(Params... params) override {
        body_(params...);
        return S_OK;
    }

private:
    ULONG refs_ = 1;
    std::function<void(Params...)> body_;
};
