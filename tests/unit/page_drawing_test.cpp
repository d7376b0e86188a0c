// When the Linux program has pages drawn in software, and what its log says of it.
#include "browser/page_drawing.h"

#include <gtest/gtest.h>

#include "log_sink.h"

namespace {

struct DrawingCase {
    bool device;
    const char* alwaysSoftware;    // LIBGL_ALWAYS_SOFTWARE, null when unset
    const char* forceCompositing;  // WEBKIT_FORCE_COMPOSITING_MODE, null when unset
    pageDrawing drawing;
    drawingReason why;
};

const char* text(const char* value) { return value ? value : "(unset)"; }

TEST(PageDrawing, CompositedOnADeviceThatMesaMayUseOrWhereTheEngineIsToldTo) {
    using enum pageDrawing;
    using enum drawingReason;
    const DrawingCase cases[] = {
        {true, nullptr, nullptr, composited, device},
        {false, nullptr, nullptr, software, noDevice},
        // Mesa's words for true, in any case, and anything else.
        {true, "1", nullptr, software, mesaSoftware},
        {true, "true", nullptr, software, mesaSoftware},
        {true, "TRUE", nullptr, software, mesaSoftware},
        {true, "Yes", nullptr, software, mesaSoftware},
        {true, "y", nullptr, software, mesaSoftware},
        {true, "t", nullptr, software, mesaSoftware},
        {true, "0", nullptr, composited, device},
        {true, "false", nullptr, composited, device},
        {true, "", nullptr, composited, device},
        {true, "10", nullptr, composited, device},
        {true, "yes please", nullptr, composited, device},
        {false, "1", nullptr, software, mesaSoftware},
        {false, "0", nullptr, software, noDevice},
        // The engine's word: anything but "0".
        {false, nullptr, "1", composited, forced},
        {false, nullptr, "", composited, forced},
        {false, nullptr, "0", software, noDevice},
        {true, "1", "1", composited, forced},
        {true, nullptr, "1", composited, device},
    };
    for (const auto& c : cases) {
        const drawingChoice chosen = choosePageDrawing(c.device, c.alwaysSoftware, c.forceCompositing);
        EXPECT_EQ(chosen.drawing, c.drawing) << "device " << c.device << ", LIBGL_ALWAYS_SOFTWARE "
                                             << text(c.alwaysSoftware) << ", forced " << text(c.forceCompositing);
        EXPECT_EQ(chosen.why, c.why) << "device " << c.device << ", LIBGL_ALWAYS_SOFTWARE "
                                     << text(c.alwaysSoftware) << ", forced " << text(c.forceCompositing);
    }
}

struct LogCase {
    drawingChoice chosen;
    pageDrawing used;
    const char* line;
};

TEST(PageDrawing, TheLogSaysWhatTheEngineUsesAndWhy) {
    using enum pageDrawing;
    using enum drawingReason;
    const LogCase cases[] = {
        {{composited, device}, composited, "page drawing: composited on the graphics device"},
        {{software, noDevice}, software, "page drawing: in software (no graphics device to render on)"},
        {{software, mesaSoftware}, software, "page drawing: in software (LIBGL_ALWAYS_SOFTWARE is set)"},
        {{composited, forced}, composited, "page drawing: composited (WEBKIT_FORCE_COMPOSITING_MODE is set)"},
        // The engine told otherwise by its environment.
        {{composited, device}, software, "page drawing: in software, as the engine's own settings say"},
        {{software, noDevice}, composited, "page drawing: composited, as the engine's own settings say"},
    };
    for (const auto& c : cases) {
        clearLog();
        logPageDrawing(c.chosen, c.used);
        EXPECT_EQ(loggedMessages(), std::vector<std::string>{c.line});
    }
}

}  // namespace
