// The question a page's permission request puts to the user, and its log line.
#include <gtest/gtest.h>

#include <iterator>
#include <set>

#include "browser/permission_question.h"
#include "log_sink.h"

namespace {

// Checks the sentence a permission request puts to the user and the line its answer leaves in the
// log. Both are built from the host and the permissionKind, and the log line also takes the
// allowed-or-denied flag. The tests fix the exact wording, then compare the kinds with each other,
// then give the log a host with line breaks in it. The log checks read what was captured since the
// last clearLog(), so the log is cleared before the lines under test are written.
TEST(PermissionQuestionTest, NamesTheSiteAndWhatItWants) {
    struct row {
        const char* host;
        permissionKind kind;
        const char* question;
    };
    // The last row has no host to name, so its sentence opens with "This page" in the host's
    // place.
    const row table[] = {
        {"www.google.com", permissionKind::microphone, "www.google.com wants to use your microphone."},
        {"meet.example", permissionKind::microphoneAndCamera, "meet.example wants to use your microphone and your camera."},
        {"maps.example", permissionKind::location, "maps.example wants to know your location."},
        {"news.example", permissionKind::notifications, "news.example wants to show notifications."},
        {"docs.example", permissionKind::clipboard, "docs.example wants to read your clipboard."},
        {"a.example", permissionKind::camera, "a.example wants to use your camera."},
        {"meet.example", permissionKind::screen, "meet.example wants to share your screen."},
        {"game.example", permissionKind::pointerLock,
         "game.example wants to hide your mouse pointer and take over its movements."},
        {"meet.example", permissionKind::deviceList, "meet.example wants to see which cameras and microphones you have."},
        {"films.example", permissionKind::protectedMedia, "films.example wants to play protected media."},
        {"embed.example", permissionKind::siteData,
         "embed.example wants to use its cookies and site data on the page you are visiting."},
        {"films.example", permissionKind::mediaPlugins, "films.example wants to install software to play its media."},
        {"a.example", permissionKind::other, "a.example wants to use a feature of your device."},
        {"", permissionKind::location, "This page wants to know your location."},
    };
    for (const row& r : table) EXPECT_EQ(permissionQuestion(r.host, r.kind), r.question) << r.host;
}

// Every kind but the fallback has words of its own, and a log word of its
// own: no request is asked or logged as another.
TEST(PermissionQuestionTest, EveryKindIsNamedByWhatItDoes) {
    // The list is kept by hand: a new kind has to be added here, or nothing compares its words
    // with the others. The kind `other` is left out because it is the fallback they are compared
    // with.
    const permissionKind kinds[] = {
        permissionKind::microphone,   permissionKind::camera,        permissionKind::microphoneAndCamera,
        permissionKind::screen,       permissionKind::location,      permissionKind::notifications,
        permissionKind::clipboard,    permissionKind::pointerLock,   permissionKind::deviceList,
        permissionKind::protectedMedia, permissionKind::siteData,    permissionKind::mediaPlugins,
    };
    const std::string fallback = permissionQuestion("a.example", permissionKind::other);
    std::set<std::string> questions, logWords;
    for (permissionKind kind : kinds) {
        const std::string question = permissionQuestion("a.example", kind);
        EXPECT_NE(question, fallback) << static_cast<int>(kind);
        questions.insert(question);
        clearLog();
        logPermissionAnswer("a.example", kind, false);
        // Stops the test here on a wrong count, since the next line indexes the first message.
        ASSERT_EQ(loggedMessages().size(), 1u);
        const std::string& line = loggedMessages()[0];
        // Host and answer are the same for each kind, so only the kind's own word can make this
        // line differ.
        EXPECT_NE(line, "permission other for a.example: denied") << static_cast<int>(kind);
        logWords.insert(line);
    }
    // A set drops duplicates, so two kinds sharing a sentence would leave 11 entries for 12 kinds.
    EXPECT_EQ(questions.size(), std::size(kinds));
    EXPECT_EQ(logWords.size(), std::size(kinds));
    clearLog();
    logPermissionAnswer("meet.example", permissionKind::screen, true);
    EXPECT_EQ(loggedMessages().at(0), "permission screen sharing for meet.example: allowed");
}

TEST(PermissionQuestionTest, OneLogLinePerAnswerWithThePagesTextEscaped) {
    clearLog();
    logPermissionAnswer("www.google.com", permissionKind::notifications, true);
    logPermissionAnswer("evil.example\r\nforged line", permissionKind::microphone, false);
    ASSERT_EQ(loggedMessages().size(), 2u);
    EXPECT_EQ(loggedMessages()[0], "permission notifications for www.google.com: allowed");
    // The host's own line break must not start a second line in the log, where it could pass for a
    // message of its own.
    EXPECT_EQ(loggedMessages()[1].find('\n'), std::string::npos);
    EXPECT_TRUE(loggedMessages()[1].ends_with(": denied")) << loggedMessages()[1];
}

}  // namespace
