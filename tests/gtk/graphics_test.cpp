// Finding a render node to draw pages on, in a device folder of the test's own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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
    bool opens;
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

TEST(Graphics, OnlyARenderNodeThatOpensCounts) {
    const NodeCase cases[] = {
        {"a render node", {{"card0", kind::file}, {"renderD128", kind::file}}, true},
        {"the second of two", {{"renderD128", kind::danglingLink}, {"renderD129", kind::file}}, true},
        {"nothing", {}, false},
        {"a card without a render node", {{"card0", kind::file}}, false},
        {"names that are not render nodes",
         {{"renderD", kind::file}, {"renderDx", kind::file}, {"renderD12a", kind::file}, {"xrenderD128", kind::file}},
         false},
        {"a node whose device is gone", {{"renderD128", kind::danglingLink}}, false},
        {"a node that cannot be opened for rendering", {{"renderD128", kind::folder}}, false},
    };
    for (const auto& c : cases) {
        const std::string folder = newFolder();
        ASSERT_FALSE(folder.empty());
        for (const auto& entry : c.entries) make(folder, entry);
        EXPECT_EQ(renderNodeOpens(folder.c_str()), c.opens) << c.name;
        std::filesystem::remove_all(folder);
    }
    EXPECT_FALSE(renderNodeOpens("/nonexistent/dri"));
}

}  // namespace
