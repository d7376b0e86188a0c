// The address of the page the browser shows, as the runtime has it.
#include <windows.h>
#include <objbase.h>

#include "browser/webhost.h"
#include "browser/webview2.h"
#include "shell/unicode.h"

std::string webHost::pageAddress() {
    LPWSTR source = nullptr;
    if (!view || FAILED(view->get_Source(&source)) || !source) return {};
    std::string address = utf16ToUtf8(reinterpret_cast<const char16_t*>(source));
    CoTaskMemFree(source);
    return address;
}
