// Lexical Windows path cleaning and joining, as used for the data folder and
// the log's path, and the data folder of the Linux program.
#include "shell/paths.h"

#include <gtest/gtest.h>

namespace {

struct CleanCase {
    const char* input;
    const char* want;
};

TEST(WindowsPath, Clean) {
    const CleanCase cases[] = {
        {"", ""},
        {"C:\\Users\\me\\AppData\\Local", "C:\\Users\\me\\AppData\\Local"},
        {"C:/Users/me/AppData/Local/", "C:\\Users\\me\\AppData\\Local"},
        {"C:\\a\\..\\b", "C:\\b"},
        {"C:\\a\\.\\b\\\\c\\", "C:\\a\\b\\c"},
        {"C:\\a\\b\\..\\..\\..\\c", "C:\\c"},  // ".." cannot climb above the root
        {"C:\\..", "C:\\"},
        {"C:\\", "C:\\"},
        {"C:/", "C:\\"},
        {"c:\\x", "c:\\x"},
        {"C:", "C:."},  // the current folder on drive C
        {"C:a\\..\\..\\b", "C:..\\b"},
        {"a/./b//c", "a\\b\\c"},
        {"a\\b\\..", "a"},
        {"a\\..", "."},
        {".", "."},
        {".\\", "."},
        {"..\\a", "..\\a"},
        {"..\\..\\a\\..", "..\\.."},
        {"a\\..\\..\\b", "..\\b"},
        {"\\a\\..\\..", "\\"},
        {"\\\\", "\\"},
        {"/a//b/", "\\a\\b"},
        {"\\\\srv\\share", "\\\\srv\\share"},
        {"\\\\srv\\share\\", "\\\\srv\\share\\"},
        {"\\\\srv\\share\\x\\..", "\\\\srv\\share\\"},
        {"\\\\srv\\share\\..\\..\\x", "\\\\srv\\share\\x"},  // the share is part of the volume
        {"//srv/share/x/./y", "\\\\srv\\share\\x\\y"},
        {"\\\\srv", "\\\\srv"},
        {"\\\\.\\C:\\a\\..\\b", "\\\\.\\C:\\b"},
        {"a\\..\\c:x", ".\\c:x"},  // must not turn into a path on drive C
        {"Belmoth\\Quorvan3", "Belmoth\\Quorvan3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cleanWindowsPath(c.input), c.want) << "input: " << c.input;
    }
}

TEST(WindowsPath, CleaningIsIdempotent) {
    const char* inputs[] = {"C:\\a\\..\\b", "a/./b//c", "..\\a", "C:", "\\\\srv\\share\\x\\..",
                            "a\\..\\c:x", "C:a\\..\\..\\b", "//srv/share"};
    for (const char* input : inputs) {
        const std::string once = cleanWindowsPath(input);
        EXPECT_EQ(cleanWindowsPath(once), once) << "input: " << input;
    }
}

struct JoinCase {
    std::string_view a, b, c;
    const char* want;
};

TEST(WindowsPath, JoinSkipsEmptyPartsAndCleans) {
    const JoinCase cases[] = {
        {"C:\\Users\\me\\AppData\\Local", "Belmoth", "Quorvan3", "C:\\Users\\me\\AppData\\Local\\Belmoth\\Quorvan3"},
        {"C:\\Local\\", "Belmoth", "Quorvan3", "C:\\Local\\Belmoth\\Quorvan3"},
        {"C:/Local//", "/Belmoth/", "Quorvan3", "C:\\Local\\Belmoth\\Quorvan3"},
        {"C:\\Local\\..\\Other", "Belmoth", "Quorvan3", "C:\\Other\\Belmoth\\Quorvan3"},
        {"", "Belmoth", "Quorvan3", "Belmoth\\Quorvan3"},  // no LOCALAPPDATA: relative to the current folder
        {"\\\\srv\\share", "Belmoth", "", "\\\\srv\\share\\Belmoth"},
        {"Quorvan3", "..", "quorvan.log", "quorvan.log"},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(joinWindowsPath({c.a, c.b, c.c}), c.want) << c.a << " | " << c.b << " | " << c.c;
    }
}

// XDG_STATE_HOME counts only when it is an absolute path; otherwise the
// state folder is ~/.local/state. Trailing slashes never double a separator.
TEST(LinuxDataFolder, FollowsTheXdgStateRules) {
    struct row {
        const char* xdgStateHome;
        const char* home;
        const char* want;
    };
    const row cases[] = {
        {"/var/state", "/home/ann", "/var/state/Belmoth/Quorvan3"},
        {"/var/state/", "/home/ann", "/var/state/Belmoth/Quorvan3"},
        {"/var/state//", "/home/ann", "/var/state/Belmoth/Quorvan3"},
        {"", "/home/ann", "/home/ann/.local/state/Belmoth/Quorvan3"},
        {"state", "/home/ann", "/home/ann/.local/state/Belmoth/Quorvan3"},
        {"./state", "/home/ann/", "/home/ann/.local/state/Belmoth/Quorvan3"},
        {"~/state", "/root", "/root/.local/state/Belmoth/Quorvan3"},
        {"/", "/home/ann", "/Belmoth/Quorvan3"},
        {"", "/", "/.local/state/Belmoth/Quorvan3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(linuxDataFolder(c.xdgStateHome, c.home), c.want) << "XDG_STATE_HOME=" << c.xdgStateHome;
    }
}

// The cache goes to the XDG cache folder, by the same rules, never into the state folder.
TEST(LinuxCacheFolder, FollowsTheXdgCacheRules) {
    struct row {
        const char* xdgCacheHome;
        const char* home;
        const char* want;
    };
    const row cases[] = {
        {"/var/cache", "/home/ann", "/var/cache/Belmoth/Quorvan3"},
        {"/var/cache//", "/home/ann", "/var/cache/Belmoth/Quorvan3"},
        {"", "/home/ann", "/home/ann/.cache/Belmoth/Quorvan3"},
        {"cache", "/home/ann/", "/home/ann/.cache/Belmoth/Quorvan3"},
        {"", "/", "/.cache/Belmoth/Quorvan3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(linuxCacheFolder(c.xdgCacheHome, c.home), c.want) << "XDG_CACHE_HOME=" << c.xdgCacheHome;
    }
}

// The engines file's folder is the XDG settings folder, by the same rules.
TEST(LinuxConfigFolder, FollowsTheXdgConfigRules) {
    struct row {
        const char* xdgConfigHome;
        const char* home;
        const char* want;
    };
    const row cases[] = {
        {"/etc/ann", "/home/ann", "/etc/ann/Belmoth/Quorvan3"},
        {"", "/home/ann", "/home/ann/.config/Belmoth/Quorvan3"},
        {"config", "/home/ann/", "/home/ann/.config/Belmoth/Quorvan3"},
        {"", "/", "/.config/Belmoth/Quorvan3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(linuxConfigFolder(c.xdgConfigHome, c.home), c.want) << "XDG_CONFIG_HOME=" << c.xdgConfigHome;
    }
}

}  // namespace
