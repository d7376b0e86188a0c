/*
 * Chooses between compositing pages and drawing them in software, then logs the result. The choice
 * carries its reason and the renderer's name along, so that the logging function can explain it,
 * or drop the reason when the engine did something else. The checks run in order and the first
 * that matches gives the reason.
 */
#include "browser/page_drawing.h"

#include <string>
#include <string_view>

#include "shell/log.h"
#include "shell/unicode.h"

namespace {

// Mesa's reading of a boolean setting: these words, in any case, are true;
// anything else (its false words, a typo) leaves the default, false.
bool mesaTrue(const char* value) {
    if (!value) return false;
    const std::string lower = asciiLower(value);
    for (std::string_view word : {"1", "true", "t", "yes", "y"})
        if (lower == word) return true;
    return false;
}

}  // namespace

bool softwareRenderer(const char* renderer) {
    if (!renderer) return false;
    const std::string lower = asciiLower(renderer);
    // Matched anywhere in the name, since drivers add details: "llvmpipe (LLVM 15.0, 256 bits)"
    // counts. The words must stay in lower case, as the name is lowered first.
    for (std::string_view word : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "basic render driver"})
        if (lower.find(word) != std::string::npos) return true;
    return false;
}

drawingChoice choosePageDrawing(const char* renderer, const char* alwaysSoftware, const char* forceCompositing) {
    const std::string name = renderer ? renderer : "";
    const bool mesaSoftware = mesaTrue(alwaysSoftware);
    // A null or empty name counts as no device, and both end as noDevice below unless a setting
    // decides first.
    const bool device = renderer && *renderer && !softwareRenderer(renderer);
    if (device && !mesaSoftware) return {pageDrawing::composited, drawingReason::device, name};
    // Reached only when software would be chosen, so a working device is logged as "device" even
    // with this variable set. An empty value still forces compositing.
    if (forceCompositing && std::string_view(forceCompositing) != "0")
        return {pageDrawing::composited, drawingReason::forced, name};
    if (mesaSoftware) return {pageDrawing::software, drawingReason::mesaSoftware, name};
    return {pageDrawing::software, name.empty() ? drawingReason::noDevice : drawingReason::softwareRenderer,
            name};
}

void logPageDrawing(drawingChoice chosen, pageDrawing used) {
    const char* how = used == pageDrawing::composited ? "composited" : "in software";
    // The reason belongs to the choice, so it is left out when the engine drew otherwise.
    if (used != chosen.drawing) {
        logf("page drawing: %s, as the engine's own settings say", how);
        return;
    }
    // The renderer's name is the driver's text: kept to one line.
    const untrustedText renderer{chosen.renderer};
    switch (chosen.why) {
    case drawingReason::device: logf("page drawing: %s on the graphics device (%.100s)", how, renderer); break;
    case drawingReason::noDevice: logf("page drawing: %s (no graphics device to render on)", how); break;
    case drawingReason::softwareRenderer:
        logf("page drawing: %s (the graphics renderer, %.100s, draws on the processor)", how, renderer);
        break;
    case drawingReason::mesaSoftware: logf("page drawing: %s (LIBGL_ALWAYS_SOFTWARE is set)", how); break;
    case drawingReason::forced: logf("page drawing: %s (WEBKIT_FORCE_COMPOSITING_MODE is set)", how); break;
    }
}
