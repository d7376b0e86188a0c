// COM plumbing of the stand-in: reference-counted objects, the handler lists
// behind add_X/remove_X, and the checks that catch a host's reference-count or
// QueryInterface faults (reported in the journal as "fault ..." lines).
#pragma once

#include <windows.h>

#include <vector>

#include "standin.h"

// A runtime object implementing one interface with a real reference count.
// QueryInterface answers IUnknown and that interface only. When the count
// reaches zero, Derived::lastRelease() decides what happens to the object.
template <class Derived, class Interface, const IID& interfaceId>
struct comObject : Interface {
    LONG refs = 1;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, interfaceId)) {
            *out = static_cast<Interface*>(this);
            this->AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs); }
    ULONG STDMETHODCALLTYPE Release() override {
        LONG left = --refs;
        if (left == 0) static_cast<Derived*>(this)->lastRelease();
        return static_cast<ULONG>(left < 0 ? 0 : left);
    }
};

// Event arguments live while the stand-in raises the event (see raise below);
// a host that releases more than it took cannot free them under the stand-in's feet.
template <class Derived, class Interface, const IID& interfaceId>
struct eventArgs : comObject<Derived, Interface, interfaceId> {
    bool raising = true;
    // Whether the host may keep the arguments past its handler: only while it
    // holds a deferral of the event.
    bool mayBeKept() const { return false; }
    void lastRelease() {
        if (!raising) delete static_cast<Derived*>(this);
    }
};

// The host's handlers for one event, with their registration tokens.
// Every list registers itself, so that the handlers still held at process
// exit can be checked (checkHandlersAtExit).
struct handlerList {
    struct entry {
        INT64 token;
        IUnknown* handler;
        const char* name;
    };
    std::vector<entry> entries;

    handlerList();
    handlerList(const handlerList&) = delete;
    handlerList& operator=(const handlerList&) = delete;
    ~handlerList();
};

// add_X: checks the handler's COM manners, keeps a reference and hands out a token.
// `handlerId` is the handler's interface id, or null for events we never raise.
HRESULT addHandler(handlerList& list, const char* name, IUnknown* handler, const IID* handlerId,
                   EventRegistrationToken* token);
// remove_X: drops the handler registered with `token` (unknown tokens are ignored, as the runtime does).
HRESULT removeHandler(handlerList& list, const char* name, EventRegistrationToken token);
// The handlers to call now, each with an extra reference the caller releases.
std::vector<IUnknown*> handlersToCall(const handlerList& list);

// Checks what a host-supplied handler answers: QueryInterface gives an object
// for IUnknown and its own id and refuses other ids, and AddRef/Release count
// one up and one down. Faults go to the journal.
void checkHandler(IUnknown* handler, const IID& handlerId, const char* name);

// Raises event `name`: calls every handler of `list` with `sender` and `args`.
// Afterwards the stand-in's own reference must be the only one left (a host
// that keeps or over-releases the arguments is reported), `then` may read what
// the handlers set, and the stand-in's reference is dropped.
template <class Handler, class Sender, class Args, class Then>
void raise(const handlerList& list, Sender* sender, Args* args, const char* name, Then then) {
    for (IUnknown* handler : handlersToCall(list)) {
        {
            const insideHostHandler inside;
            static_cast<Handler*>(handler)->Invoke(sender, args);
        }
        handler->Release();
    }
    if (args->refs != 1 && !args->mayBeKept())
        journal(std::string("fault ") + name + " args count " + std::to_string(args->refs) + " after the handlers");
    then(*args);
    args->raising = false;
    if (args->refs >= 1) args->Release();  // below 1 it is leaked on purpose: the host may still touch it
}

template <class Handler, class Sender, class Args>
void raise(const handlerList& list, Sender* sender, Args* args, const char* name) {
    raise<Handler>(list, sender, args, name, [](const Args&) {});
}

// A property getter: journals "<name>" and hands out `value`.
template <class Out, class Value>
HRESULT answer(const char* name, Out* out, Value value) {
    journal(name);
    if (!out) return E_POINTER;
    *out = value;
    return S_OK;
}

// Journals "<name>" and answers E_NOTIMPL: the slots the stand-in does not support.
HRESULT unsupported(const char* name);

// Journals "<name>" and hands out `value`: a property getter.
template <class T>
HRESULT property(const char* name, T* out, T value) {
    journal(name);
    if (!out) return E_POINTER;
    *out = value;
    return S_OK;
}

// Every COM interface pointer is also an IUnknown pointer: the handlers of
// events we never raise are declared only by name, so they are kept as IUnknown.
template <class Handler>
IUnknown* asUnknown(Handler* handler) {
    return reinterpret_cast<IUnknown*>(handler);
}

// A web view or its controller: everything it journals, and what the shared
// helpers journal for it, is marked as that view's (journalScope). Its
// members hide the free functions of the same names inside its own methods.
struct journalsAsView {
    int number = 1;  // the view's number: 1 for the page's own

    void journal(const std::string& line) const {
        const journalScope scope(number);
        ::journal(line);
    }
    HRESULT addHandler(handlerList& list, const char* name, IUnknown* handler, const IID* handlerId,
                       EventRegistrationToken* token) const {
        const journalScope scope(number);
        return ::addHandler(list, name, handler, handlerId, token);
    }
    HRESULT removeHandler(handlerList& list, const char* name, EventRegistrationToken token) const {
        const journalScope scope(number);
        return ::removeHandler(list, name, token);
    }
    HRESULT unsupported(const char* name) const {
        const journalScope scope(number);
        return ::unsupported(name);
    }
    template <class Out, class Value>
    HRESULT answer(const char* name, Out* out, Value value) const {
        const journalScope scope(number);
        return ::answer(name, out, value);
    }
};
