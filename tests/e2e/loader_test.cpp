// The program never loads a WebView2Loader.dll planted in its current folder,
// whether or not a loader sits beside it.
#include <gtest/gtest.h>

#include "driver.h"
#include "standin_protocol.h"

using namespace e2e;

namespace {

// Both tests copy this DLL under the loader's name: the first proves that loading it leaves a
// trace, which gives the missing trace in the second its meaning.
const std::wstring markerDll = buildOutput("QUORVAN_MARKER_DLL");

// The planted DLL reports itself: loading it writes "<its path>.loaded".
TEST(Marker, ReportsWhenLoaded) {
    TempDir folder;
    const std::wstring planted = folder / L"WebView2Loader.dll";
    ASSERT_TRUE(CopyFileW(markerDll.c_str(), planted.c_str(), FALSE));
    HMODULE module = LoadLibraryW(planted.c_str());
    ASSERT_NE(module, nullptr);
    // The marker writes its file while it is being attached, so the file exists once LoadLibraryW
    // has returned and needs no wait.
    FreeLibrary(module);
    EXPECT_TRUE(fileExists(planted + L".loaded"));
}

struct PlantedCase {
    const char* name;
    bool standIn;
};

class PlantedLoader : public testing::TestWithParam<PlantedCase> {};

TEST_P(PlantedLoader, IsNeverLoadedFromTheCurrentFolder) {
    Launch launch;
    launch.standIn = GetParam().standIn;
    App app(launch);
    // Planted before the start, so that even a load during the program's first steps would leave
    // its trace.
    const std::wstring planted = joinPath(app.workDir(), L"WebView2Loader.dll");
    ASSERT_TRUE(CopyFileW(markerDll.c_str(), planted.c_str(), FALSE));
    ASSERT_TRUE(app.start()) << app.error();

    std::string version;
    if (GetParam().standIn) {
        HWND main = app.mainWindow();
        ASSERT_NE(main, nullptr) << "log:\n" << readFile(app.logPath()).value_or("(none)");
        ASSERT_TRUE(waitForStartupEnd(app, main));
        ASSERT_TRUE(closeWindow(main));
        version = utf8(standin::defaultVersion);
    } else {
        const auto box = waitForMessageBox(app.pid());
        ASSERT_TRUE(box);
        ASSERT_TRUE(pressButton(box->window));
    }
    // The checks below wait for the exit: until then the program could still load the DLL or add
    // to its log.
    EXPECT_EQ(app.waitExit(), 0u);

    EXPECT_FALSE(fileExists(planted + L".loaded")) << "the program loaded the planted DLL";
    const auto messages = readLog(app.logPath()).messages();
    // Stops here on a shorter log, as messages[2] would read past its end.
    ASSERT_GE(messages.size(), 3u);
    EXPECT_EQ(messages[2], "WebView2 runtime version \"" + version + "\" (err=<nil>)");
}

INSTANTIATE_TEST_SUITE_P(Loader, PlantedLoader,
                         testing::Values(PlantedCase{"NoLoaderBesideTheProgram", false},
                                         PlantedCase{"StandInBesideTheProgram", true}),
                         [](const testing::TestParamInfo<PlantedCase>& info) { return std::string(info.param.name); });

}  // namespace
