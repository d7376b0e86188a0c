// Path cleaning, given any text that LOCALAPPDATA could hold.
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
    return 0;
}
