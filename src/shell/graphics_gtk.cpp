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

}  // namespace

// Opened, not only looked at: a node may be there for a device whose driver
// is gone, or be closed to users outside the render group.
bool renderNodeOpens(const char* folder) {
    DIR* dir = opendir(folder);
    if (!dir) return false;
    bool opens = false;
    while (const dirent* entry = readdir(dir)) {
        if (!isRenderNode(entry->d_name)) continue;
        const std::string path = std::string(folder) + "/" + entry->d_name;
        const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
        if (fd >= 0) {
            close(fd);
            opens = true;
            break;
        }
    }
    closedir(dir);
    return opens;
}
