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

drawingChoice choosePageDrawing(bool deviceOpens, const char* alwaysSoftware, const char* forceCompositing) {
    const bool mesaSoftware = mesaTrue(alwaysSoftware);
    if (deviceOpens && !mesaSoftware) return {pageDrawing::composited, drawingReason::device};
    if (forceCompositing && std::string_view(forceCompositing) != "0")
        return {pageDrawing::composited, drawingReason::forced};
    return {pageDrawing::software, mesaSoftware ? drawingReason::mesaSoftware : drawingReason::noDevice};
}

void logPageDrawing(drawingChoice chosen, pageDrawing used) {
    const char* how = used == pageDrawing::composited ? "composited" : "in software";
    if (used != chosen.drawing) {
        logf("page drawing: %s, as the engine's own settings say", how);
        return;
    }
    switch (chosen.why) {
    case drawingReason::device: logf("page drawing: %s on the graphics device", how); break;
    case drawingReason::noDevice: logf("page drawing: %s (no graphics device to render on)", how); break;
    case drawingReason::mesaSoftware: logf("page drawing: %s (LIBGL_ALWAYS_SOFTWARE is set)", how); break;
    case drawingReason::forced: logf("page drawing: %s (WEBKIT_FORCE_COMPOSITING_MODE is set)", how); break;
    }
}
