// The question to the display's graphics renderer, on the test's virtual
// display: Xvfb has no graphics device, so its OpenGL is Mesa's software
// renderer, which the drawing decision takes for no device at all.
#include <epoxy/egl.h>
#include <gtest/gtest.h>

#include <string>

#include "browser/page_drawing.h"
#include "shell/graphics_gtk.h"

namespace {

TEST(Graphics, TheVirtualDisplaysRendererIsNamedAndDrawsOnTheProcessor) {
    const std::string renderer = graphicsRenderer();
    ASSERT_FALSE(renderer.empty()) << "no renderer found on the virtual display";
    EXPECT_TRUE(softwareRenderer(renderer.c_str())) << renderer;
    const drawingChoice chosen = choosePageDrawing(renderer.c_str(), nullptr, nullptr);
    EXPECT_EQ(chosen.drawing, pageDrawing::software) << renderer;
    EXPECT_EQ(chosen.why, drawingReason::softwareRenderer) << renderer;
    EXPECT_EQ(chosen.renderer, renderer);
    // Asked again, the same answer: the question leaves nothing current and
    // the display usable.
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
    EXPECT_EQ(graphicsRenderer(), renderer);
}

}  // namespace
