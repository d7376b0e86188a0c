// The graphics device as the Linux program finds it.
#pragma once

#include <string>

// The OpenGL renderer (GL_RENDERER) of the device that the default display
// renders on, as the engine would get it: an OpenGL ES context on the
// display's own EGL display, made current for the question and let go
// again. Empty when the display has no EGL, or no context can be made there.
// It asks the display's device only, the one already drawing the screen,
// never a second graphics card that may be asleep.
std::string displayRenderer();

// True when `folder` lists a render node (renderD followed by digits) that
// is not a folder. Looked at, never opened: opening a sleeping graphics
// card's node wakes it.
bool renderNodePresent(const char* folder);

// The display's renderer where the machine has a render node in /dev/dri;
// empty, without asking the display (whose question loads a software
// renderer and costs a start a fifth of a second), where it has none.
std::string graphicsRenderer();
