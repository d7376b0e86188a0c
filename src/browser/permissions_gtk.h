// Permission requests of the page in the Linux program: a small question
// owned by the window, Allow or Deny, as the Windows runtime asks.
#pragma once

#include <webkit2/webkit2.h>

void askForPermissions(WebKitWebView* view);
