// How the engine of the Linux program draws pages. It composites them on the
// graphics device by default; on a machine with no device that renders (none
// at all, or one whose OpenGL is a software renderer, as a virtual graphics
// card without 3D support has), that compositing runs through a software renderer, which compiles its
// shaders on the CPU for every new page and web process and takes a core from
// the page's own loading. There the page is drawn in software instead, as
// browsers do where they find no usable graphics device; pages that ask for
// WebGL still get it.
#pragma once

#include <string>

enum class pageDrawing { composited, software };

// Why: a device that renders, no renderer at all, a software renderer (Mesa's
// llvmpipe or softpipe), Mesa told to render in software
// (LIBGL_ALWAYS_SOFTWARE), or the engine told to composite all the same
// (WEBKIT_FORCE_COMPOSITING_MODE).
enum class drawingReason { device, noDevice, softwareRenderer, mesaSoftware, forced };

struct drawingChoice {
    pageDrawing drawing;
    drawingReason why;
    std::string renderer;  // the renderer found, for the log; empty when none
};

// True for the OpenGL renderer names of renderers that draw on the processor
// (Mesa's llvmpipe, softpipe and swrast, their "Software Rasterizer", and the
// basic render driver of a virtual machine's GPU), in any case.
bool softwareRenderer(const char* renderer);

// `renderer`: the OpenGL renderer name of the display's graphics device (its
// GL_RENDERER, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)"), null when no
// renderer could be made there. `alwaysSoftware`
// and `forceCompositing`: the values of LIBGL_ALWAYS_SOFTWARE and
// WEBKIT_FORCE_COMPOSITING_MODE, null when unset, each read as its reader
// does (Mesa's words for true; the engine's anything but "0").
drawingChoice choosePageDrawing(const char* renderer, const char* alwaysSoftware, const char* forceCompositing);

// The log's line on the choice and on what the engine `used`: its own
// setting WEBKIT_DISABLE_COMPOSITING_MODE wins over the program's choice.
void logPageDrawing(drawingChoice chosen, pageDrawing used);
