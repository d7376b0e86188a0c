// Handler lists and the checks on the host's handler objects.
#include "standin_com.h"

#include <algorithm>

// Tokens are unique across every event of the process, as the runtime's are.
static INT64 lastToken = 0;

// Every handler list alive, for the check at exit.
static std::vector<handlerList*>& allLists() {
    static auto* lists = new std::vector<handlerList*>;  // outlives the objects that unregister from it
    return *lists;
}

handlerList::handlerList() { allLists().push_back(this); }

handlerList::~handlerList() {
    std::erase(allLists(), this);
    for (const auto& e : entries) e.handler->Release();
}

// A handler still registered at exit is held by the stand-in alone: the host
// released its own reference once it had handed the handler over.
void checkHandlersAtExit() {
    for (const handlerList* list : allLists()) {
        for (const auto& e : list->entries) {
            const ULONG counted = e.handler->AddRef();
            e.handler->Release();
            if (counted != 2)
                journal(std::string("fault ") + e.name + " handler has " + std::to_string(counted - 1) +
                        " references at exit, only the stand-in's expected");
        }
    }
}

HRESULT addHandler(handlerList& list, const char* name, IUnknown* handler, const IID* handlerId,
                   EventRegistrationToken* token) {
    journal(std::string("add_") + name);
    if (!handler) return E_INVALIDARG;
    if (!token) return E_POINTER;
    if (handlerId) checkHandler(handler, *handlerId, name);
    handler->AddRef();
    token->value = ++lastToken;
    list.entries.push_back({token->value, handler, name});
    return S_OK;
}

HRESULT removeHandler(handlerList& list, const char* name, EventRegistrationToken token) {
    journal(std::string("remove_") + name);
    auto found = std::find_if(list.entries.begin(), list.entries.end(),
                              [&](const handlerList::entry& e) { return e.token == token.value; });
    if (found == list.entries.end()) return S_OK;
    IUnknown* handler = found->handler;
    list.entries.erase(found);
    handler->Release();
    return S_OK;
}

std::vector<IUnknown*> handlersToCall(const handlerList& list) {
    std::vector<IUnknown*> out;
    for (const auto& e : list.entries) {
        e.handler->AddRef();
        out.push_back(e.handler);
    }
    return out;
}

// An interface no handler of the host has any business answering.
static constexpr IID unrelatedId = {0x6c7f1e52, 0x2b4a, 0x4d0e, {0x9a, 0x31, 0x5e, 0x0b, 0x77, 0x12, 0xc4, 0x8d}};

void checkHandler(IUnknown* handler, const IID& handlerId, const char* name) {
    auto fault = [&](const char* what) { journal(std::string("fault ") + name + " handler: " + what); };

    void* asUnknown = nullptr;
    void* asOwn = nullptr;
    if (FAILED(handler->QueryInterface(IID_IUnknown, &asUnknown)) || !asUnknown)
        fault("QueryInterface refuses IUnknown");
    if (FAILED(handler->QueryInterface(handlerId, &asOwn)) || !asOwn)
        fault("QueryInterface refuses its own interface");
    if (asUnknown) static_cast<IUnknown*>(asUnknown)->Release();
    if (asOwn) static_cast<IUnknown*>(asOwn)->Release();

    void* other = reinterpret_cast<void*>(1);
    HRESULT hr = handler->QueryInterface(unrelatedId, &other);
    if (hr != E_NOINTERFACE || other != nullptr) {
        fault("QueryInterface answers an unrelated interface");
        if (SUCCEEDED(hr) && other) static_cast<IUnknown*>(other)->Release();
    }

    ULONG up = handler->AddRef();
    ULONG down = handler->Release();
    if (up < 2 || down != up - 1) fault("AddRef/Release do not count");
}

HRESULT unsupported(const char* name) {
    journal(name);
    return E_NOTIMPL;
}
