// The graphics device as the Linux program finds it.
#pragma once

// True when this user can open a graphics device to render on: a render
// node in the device folder /dev/dri (renderD followed by digits), or the
// control node of a driver that renders without one (/dev/nvidiactl).
bool graphicsDeviceOpens();

// True when `folder` holds a render node (renderD followed by digits) that
// this user can open.
bool renderNodeOpens(const char* folder);
