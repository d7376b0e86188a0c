// Finding a render node in a device folder of the test's own, and the
// question to the display's graphics renderer, on the test's virtual display: Xvfb has no graphics device, so its OpenGL is Mesa's software
// renderer, which the drawing decision takes for no device at all.
#include <epoxy/egl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "browser/page_drawing.h"
#include "shell/graphics_gtk.h"

namespace {

enum class kind { file, folder, danglingLink };

struct Entry {
    const char* name;
    kind what;
};

struct NodeCase {
    const char* name;
    std::vector<Entry> entries;
    bool present;
};

std::string newFolder() {
    std::string folder = (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + std::string("/dri.XXXXXX");
    return mkdtemp(folder.data()) ? folder : std::string();
}

void make(const std::string& folder, const Entry& entry) {
    const std::string path = folder + "/" + entry.name;
    switch (entry.what) {
    case kind::file: std::ofstream{path}; break;
    case kind::folder: mkdir(path.c_str(), 0700); break;
    case kind::danglingLink: ASSERT_EQ(symlink((folder + "/gone").c_str(), path.c_str()), 0); break;
    }
}

// Only a render node counts, looked at and never opened; one whose device is
// gone does not, nor a folder of that name.
TEST(Graphics, OnlyARenderNodeThatIsThereCounts) {
    const NodeCase cases[] = {
        {"a render node", {{"card0", kind::file}, {"renderD128", kind::file}}, true},
        {"the second of two", {{"renderD128", kind::danglingLink}, {"renderD129", kind::file}}, true},
        {"nothing", {}, false},
        {"a card without a render node", {{"card0", kind::file}}, false},
        {"names that are not render nodes",
         {{"renderD", kind::file}, {"renderDx", kind::file}, {"renderD12a", kind::file}, {"xrenderD128", kind::file}},
         false},
        {"a node whose device is gone", {{"renderD128", kind::danglingLink}}, false},
        {"a folder of a render node's name", {{"renderD128", kind::folder}}, false},
    };
    for (const auto& c : cases) {
        const std::string folder = newFolder();
        ASSERT_FALSE(folder.empty());
        for (const auto& entry : c.entries) make(folder, entry);
        EXPECT_EQ(renderNodePresent(folder.c_str()), c.present) << c.name;
        std::filesystem::remove_all(folder);
    }
    EXPECT_FALSE(renderNodePresent("/nonexistent/dri"));
}

TEST(Graphics, TheVirtualDisplaysRendererIsNamedAndDrawsOnTheProcessor) {
    const std::string renderer = displayRenderer();
    ASSERT_FALSE(renderer.empty()) << "no renderer found on the virtual display";
    EXPECT_TRUE(softwareRenderer(renderer.c_str())) << renderer;
    const drawingChoice chosen = choosePageDrawing(renderer.c_str(), nullptr, nullptr);
    EXPECT_EQ(chosen.drawing, pageDrawing::software) << renderer;
    EXPECT_EQ(chosen.why, drawingReason::softwareRenderer) << renderer;
    EXPECT_EQ(chosen.renderer, renderer);
    // Asked again, the same answer: the question leaves nothing current and
    // the display usable.
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
    EXPECT_EQ(displayRenderer(), renderer);
}

}  // namespace
