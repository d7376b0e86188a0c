// How the engine of the Linux program draws pages. It composites them on the
// graphics device by default; on a machine with no device it can render on,
// that compositing runs through Mesa's software renderer, which compiles its
// shaders on the CPU for every new page and web process and takes a core from
// the page's own loading. There the page is drawn in software instead, as
// browsers do where they find no usable graphics device; pages that ask for
// WebGL still get it.
#pragma once

enum class pageDrawing { composited, software };

// Why: a device to render on, none, Mesa told to render in software
// (LIBGL_ALWAYS_SOFTWARE), or the engine told to composite all the same
// (WEBKIT_FORCE_COMPOSITING_MODE).
enum class drawingReason { device, noDevice, mesaSoftware, forced };

struct drawingChoice {
    pageDrawing drawing;
    drawingReason why;
};

// `deviceOpens`: this user could open a graphics device to render on (a
// render node, /dev/dri/renderD*, or its driver's own). `alwaysSoftware`
// and `forceCompositing`: the values of LIBGL_ALWAYS_SOFTWARE and
// WEBKIT_FORCE_COMPOSITING_MODE, null when unset, each read as its reader
// does (Mesa's words for true; the engine's anything but "0").
drawingChoice choosePageDrawing(bool deviceOpens, const char* alwaysSoftware, const char* forceCompositing);

// The log's line on the choice and on what the engine `used`: its own
// setting WEBKIT_DISABLE_COMPOSITING_MODE wins over the program's choice.
void logPageDrawing(drawingChoice chosen, pageDrawing used);
