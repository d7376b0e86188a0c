/*
 * Builds a folder path level by level, then judges the outcome by the folder's type, mode and
 * access.
 */
#include "shell/folders_gtk.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

bool makePrivateFolder(const std::string& folder, std::string& why) {
    // Cuts at each slash after the first character: "/a/b" tries "/a", then "/a/b".
    for (size_t i = 1; i <= folder.size(); ++i) {
        if (i != folder.size() && folder[i] != '/') continue;
        const std::string level = folder.substr(0, i);
        // A level that exists already fails harmlessly here; one that cannot
        // be made shows in the check below.
        if (mkdir(level.c_str(), 0700) != 0 && errno != EEXIST && i == folder.size()) {
            why = level + ": " + std::strerror(errno);
            return false;
        }
    }
    struct stat info{};
    // An empty path skips the loop and fails here.
    if (stat(folder.c_str(), &info) != 0) {
        why = folder + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        why = folder + ": not a folder";
        return false;
    }
    // Only takes bits away: 0755 becomes 0700, while 0500 stays as it is.
    if ((info.st_mode & 077) != 0) chmod(folder.c_str(), info.st_mode & 0700);
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        why = folder + ": " + std::strerror(errno);
        return false;
    }
    return true;
}
