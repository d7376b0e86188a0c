// Lexical Windows path cleaning: the data folder comes from an environment
// variable that may hold forward slashes, doubled separators or "..", and the
// log's path is shown to the user, so both are put in one canonical form
// without touching the file system.
#include "shell/paths.h"

#include <cctype>

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool isDriveAt(std::string_view path, size_t at) {
    return path.size() >= at + 2 && std::isalpha(static_cast<unsigned char>(path[at])) &&
           path[at + 1] == ':';
}

// The length of the volume at the start of `path`: "C:" for a drive, or
// "\\server\share" for a network share (also the "\\.\" and "\\?\" device
// forms, whose "server" is "." or "?"). 0 when there is none.
size_t volumeLength(std::string_view path) {
    if (isDriveAt(path, 0)) return 2;
    if (path.size() < 3 || !isSeparator(path[0]) || !isSeparator(path[1]) || isSeparator(path[2])) {
        return 0;
    }
    size_t serverEnd = 2;
    while (serverEnd < path.size() && !isSeparator(path[serverEnd])) ++serverEnd;
    size_t shareEnd = serverEnd + 1;
    while (shareEnd < path.size() && !isSeparator(path[shareEnd])) ++shareEnd;
    // With no share name after the server, the server alone is the volume.
    return shareEnd <= path.size() && shareEnd > serverEnd + 1 ? shareEnd : serverEnd;
}

void appendVolume(std::string& out, std::string_view volume) {
    for (char c : volume) out += c == '/' ? '\\' : c;
}

}  // namespace

std::string cleanWindowsPath(std::string_view path) {
    if (path.empty()) return {};
    const size_t volLen = volumeLength(path);
    std::string out;
    appendVolume(out, path.substr(0, volLen));
    const std::string_view rest = path.substr(volLen);
    // A network share alone is complete; a drive alone means the current
    // folder on that drive.
    if (rest.empty()) return volLen > 2 ? out : out + ".";

    const bool rooted = isSeparator(rest[0]);
    if (rooted) out += '\\';
    // Everything before `floor` stays: the volume, the root, and any ".."
    // elements that a relative path cannot resolve.
    size_t floor = out.size();
    const size_t start = floor;
    for (size_t r = 0; r < rest.size();) {
        size_t end = r;
        while (end < rest.size() && !isSeparator(rest[end])) ++end;
        const std::string_view element = rest.substr(r, end - r);
        r = end + (end < rest.size() ? 1 : 0);
        if (element.empty() || element == ".") continue;
        if (element == "..") {
            if (out.size() > floor) {
                // Drop the last element and the separator before it.
                size_t cut = out.size();
                while (cut > floor && out[cut - 1] != '\\') --cut;
                out.resize(cut > floor ? cut - 1 : floor);
            } else if (!rooted) {
                if (out.size() > start) out += '\\';
                out += "..";
                floor = out.size();
            }
            continue;
        }
        if (out.size() > start) out += '\\';
        out += element;
    }
    if (out.size() == start && !rooted) out += '.';
    // A relative path whose first element now reads as a drive ("a\..\c:x"
    // became "c:x") keeps its meaning with a ".\" in front.
    if (volLen == 0 && !rooted && isDriveAt(out, 0)) out.insert(0, ".\\");
    return out;
}

std::string joinWindowsPath(std::initializer_list<std::string_view> parts) {
    std::string joined;
    for (std::string_view part : parts) {
        if (part.empty()) continue;
        if (!joined.empty()) joined += '\\';
        joined += part;
    }
    return cleanWindowsPath(joined);
}

namespace {

// Joins two POSIX path pieces with one slash between them.
std::string joinPosix(std::string_view base, std::string_view rest) {
    while (base.size() > 1 && base.back() == '/') base.remove_suffix(1);
    std::string out(base);
    if (out.empty() || out.back() != '/') out += '/';
    return out + std::string(rest);
}

}  // namespace

namespace {

// `variable` when the XDG rules take it (an absolute path), else `home`
// followed by `fallback`; then Belmoth/Quorvan3.
std::string xdgProgramFolder(std::string_view variable, std::string_view home, std::string_view fallback) {
    const std::string base = variable.starts_with('/') ? std::string(variable) : joinPosix(home, fallback);
    return joinPosix(base, "Belmoth/Quorvan3");
}

}  // namespace

std::string linuxDataFolder(std::string_view xdgStateHome, std::string_view home) {
    return xdgProgramFolder(xdgStateHome, home, ".local/state");
}

std::string linuxCacheFolder(std::string_view xdgCacheHome, std::string_view home) {
    return xdgProgramFolder(xdgCacheHome, home, ".cache");
}

std::string linuxConfigFolder(std::string_view xdgConfigHome, std::string_view home) {
    return xdgProgramFolder(xdgConfigHome, home, ".config");
}
