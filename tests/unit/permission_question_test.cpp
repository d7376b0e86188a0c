// The question a page's permission request puts to the user, and its log line.
#include <gtest/gtest.h>

#include "browser/permission_question.h"
#include "log_sink.h"

namespace {

TEST(PermissionQuestionTest, NamesTheSiteAndWhatItWants) {
    struct row {
        const char* host;
        permissionKind kind;
        const char* question;
    };
    const row table[] = {
        {"www.google.com", permissionKind::microphone, "www.google.com wants to use your microphone."},
        {"meet.example", permissionKind::microphoneAndCamera, "meet.example wants to use your microphone and your camera."},
        {"maps.example", permissionKind::location, "maps.example wants to know your location."},
        {"news.example", permissionKind::notifications, "news.example wants to show notifications."},
        {"docs.example", permissionKind::clipboard, "docs.example wants to read your clipboard."},
        {"a.example", permissionKind::camera, "a.example wants to use your camera."},
        {"a.example", permissionKind::other, "a.example wants to use a feature of your device."},
        {"", permissionKind::location, "This page wants to know your location."},
    };
    for (const row& r : table) EXPECT_EQ(permissionQuestion(r.host, r.kind), r.question) << r.host;
}

TEST(PermissionQuestionTest, OneLogLinePerAnswerWithThePagesTextEscaped) {
    clearLog();
    logPermissionAnswer("www.google.com", permissionKind::notifications, true);
    logPermissionAnswer("evil.example\r\nforged line", permissionKind::microphone, false);
    ASSERT_EQ(loggedMessages().size(), 2u);
    EXPECT_EQ(loggedMessages()[0], "permission notifications for www.google.com: allowed");
    EXPECT_EQ(loggedMessages()[1].find('\n'), std::string::npos);
    EXPECT_TRUE(loggedMessages()[1].ends_with(": denied")) << loggedMessages()[1];
}

}  // namespace
