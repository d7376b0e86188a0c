// Entry point of every end-to-end test program.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    // Rectangles and DPI are then read in physical pixels, as the program sees them.
    SetProcessDPIAware();
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // On a Wine virtual desktop the harness cannot see this process's exit code.
    if (const char* path = std::getenv("QUORVAN_EXIT_CODE_FILE")) {
        if (FILE* file = std::fopen(path, "w")) {
            std::fprintf(file, "%d\n", result);
            std::fclose(file);
        }
    }
    return result;
}
