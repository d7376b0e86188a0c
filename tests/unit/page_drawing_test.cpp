// When the Linux program has pages drawn in software, and what its log says of it.
#include "browser/page_drawing.h"

#include <gtest/gtest.h>

#include "log_sink.h"

namespace {

// Renderer names as drivers give them.
constexpr const char* intel = "Mesa Intel(R) UHD Graphics 620 (KBL GT2)";
constexpr const char* llvmpipe = "llvmpipe (LLVM 15.0.6, 256 bits)";

struct DrawingCase {
    const char* renderer;  // the device's GL_RENDERER, null when none was found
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
        {intel, nullptr, nullptr, composited, device},
        {nullptr, nullptr, nullptr, software, noDevice},
        // A device whose OpenGL is a software renderer (a virtual GPU without
        // 3D support, whose render node opens all the same) is no device.
        {llvmpipe, nullptr, nullptr, software, softwareRenderer},
        {"softpipe", nullptr, nullptr, software, softwareRenderer},
        {"Software Rasterizer", nullptr, nullptr, software, softwareRenderer},
        {"zink (llvmpipe (LLVM 15.0.6, 256 bits))", nullptr, nullptr, software, softwareRenderer},
        {"D3D12 (Microsoft Basic Render Driver)", nullptr, nullptr, software, softwareRenderer},
        {"virgl (Intel(R) UHD Graphics 620)", nullptr, nullptr, composited, device},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", nullptr, nullptr, composited, device},
        {"AMD Radeon Graphics (radeonsi, renoir, LLVM 15.0.6, DRM 3.49)", nullptr, nullptr, composited, device},
        {"", nullptr, nullptr, software, noDevice},
        {llvmpipe, nullptr, "1", composited, forced},
        {llvmpipe, "1", nullptr, software, mesaSoftware},
        // Mesa's words for true, in any case, and anything else.
        {intel, "1", nullptr, software, mesaSoftware},
        {intel, "true", nullptr, software, mesaSoftware},
        {intel, "TRUE", nullptr, software, mesaSoftware},
        {intel, "Yes", nullptr, software, mesaSoftware},
        {intel, "y", nullptr, software, mesaSoftware},
        {intel, "t", nullptr, software, mesaSoftware},
        {intel, "0", nullptr, composited, device},
        {intel, "false", nullptr, composited, device},
        {intel, "", nullptr, composited, device},
        {intel, "10", nullptr, composited, device},
        {intel, "yes please", nullptr, composited, device},
        {nullptr, "1", nullptr, software, mesaSoftware},
        {nullptr, "0", nullptr, software, noDevice},
        // The engine's word: anything but "0".
        {nullptr, nullptr, "1", composited, forced},
        {nullptr, nullptr, "", composited, forced},
        {nullptr, nullptr, "0", software, noDevice},
        {intel, "1", "1", composited, forced},
        {intel, nullptr, "1", composited, device},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("renderer ") + text(c.renderer) + ", LIBGL_ALWAYS_SOFTWARE " +
                     text(c.alwaysSoftware) + ", forced " + text(c.forceCompositing));
        const drawingChoice chosen = choosePageDrawing(c.renderer, c.alwaysSoftware, c.forceCompositing);
        EXPECT_EQ(chosen.drawing, c.drawing);
        EXPECT_EQ(chosen.why, c.why);
        EXPECT_EQ(chosen.renderer, c.renderer ? c.renderer : "");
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
        {{composited, device, intel}, composited,
         "page drawing: composited on the graphics device (Mesa Intel(R) UHD Graphics 620 (KBL GT2))"},
        {{software, noDevice, ""}, software, "page drawing: in software (no graphics device to render on)"},
        {{software, softwareRenderer, llvmpipe}, software,
         "page drawing: in software (the graphics renderer, llvmpipe (LLVM 15.0.6, 256 bits), draws on the "
         "processor)"},
        // A driver's name is kept to one line.
        {{software, softwareRenderer, "softpipe\nforged line"}, software,
         "page drawing: in software (the graphics renderer, softpipe\\nforged line, draws on the processor)"},
        {{software, mesaSoftware, ""}, software, "page drawing: in software (LIBGL_ALWAYS_SOFTWARE is set)"},
        {{composited, forced, ""}, composited, "page drawing: composited (WEBKIT_FORCE_COMPOSITING_MODE is set)"},
        // The engine told otherwise by its environment.
        {{composited, device, ""}, software, "page drawing: in software, as the engine's own settings say"},
        {{software, noDevice, ""}, composited, "page drawing: composited, as the engine's own settings say"},
    };
    for (const auto& c : cases) {
        clearLog();
        logPageDrawing(c.chosen, c.used);
        EXPECT_EQ(loggedMessages(), std::vector<std::string>{c.line});
    }
}

}  // namespace
