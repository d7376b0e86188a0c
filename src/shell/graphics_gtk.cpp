#include "shell/graphics_gtk.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <string>
#include <string_view>

namespace {

bool isRenderNode(std::string_view name) {
    constexpr std::string_view prefix = "renderD";
    if (!name.starts_with(prefix) || name.size() == prefix.size()) return false;
    for (char c : name.substr(prefix.size()))
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// Opened, not only looked at: a node may be there for a device whose driver
// is gone, or be closed to users outside the group that may render.
bool opens(const std::string& path) {
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    close(fd);
    return true;
}

}  // namespace

bool renderNodeOpens(const char* folder) {
    DIR* dir = opendir(folder);
    if (!dir) return false;
    bool found = false;
    while (const dirent* entry = readdir(dir)) {
        if (isRenderNode(entry->d_name) && opens(std::string(folder) + "/" + entry->d_name)) {
            found = true;
            break;
        }
    }
    closedir(dir);
    return found;
}

bool graphicsDeviceOpens() { return renderNodeOpens("/dev/dri") || opens("/dev/nvidiactl"); }
