// The graphics device as the Linux program finds it.
#pragma once

// True when `folder` (the device folder, /dev/dri) holds a render node
// (renderD followed by digits) that this user can open for rendering.
bool renderNodeOpens(const char* folder);
