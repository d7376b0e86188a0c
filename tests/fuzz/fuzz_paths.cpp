// Path cleaning, given any text that LOCALAPPDATA could hold, and the Linux
// data folder, given any XDG_STATE_HOME and home folder.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "fuzz_check.h"
#include "shell/paths.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string first = input.ConsumeRandomLengthString();
    const std::string second = input.ConsumeRandomLengthString();
    const std::string path = input.ConsumeRemainingBytesAsString();

    const std::string clean = cleanWindowsPath(path);
    require(cleanWindowsPath(clean) == clean, "a clean path stays as it is");
    require(clean.empty() == path.empty(), "only an empty path cleans to nothing");
    require(clean.find('/') == std::string::npos, "a clean path has backslashes only");
    require(clean.find("\\\\", 1) == std::string::npos, "no doubled separator past a share's start");
    const std::string joined = joinWindowsPath({first, second, path});
    require(cleanWindowsPath(joined) == joined, "a joined path is clean");
    require(joined.empty() == (first.empty() && second.empty() && path.empty()), "only empty parts join to nothing");

    // first as XDG_STATE_HOME, second as the home folder.
    const std::string folder = linuxDataFolder(first, second);
    require(folder.ends_with("/Belmoth/Quorvan3"), "the data folder is Belmoth/Quorvan3");
    const std::string_view base = std::string_view(folder).substr(0, folder.size() - 17);
    // What is left of a given folder is all of it but its trailing slashes.
    auto keeps = [](std::string_view given, std::string_view kept) {
        return given.starts_with(kept) && given.substr(kept.size()).find_first_not_of('/') == std::string_view::npos;
    };
    if (first.starts_with('/')) {
        require(keeps(first, base), "an absolute XDG_STATE_HOME is kept");
    } else {
        require(base.ends_with("/.local/state"), "otherwise the state folder is under the home folder");
        require(keeps(second, base.substr(0, base.size() - 13)), "the home folder is kept");
    }
    require(!folder.ends_with("//Belmoth/Quorvan3"), "no doubled separator before the program's folders");
    return 0;
}
