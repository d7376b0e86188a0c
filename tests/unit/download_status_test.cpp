// The download bar's text and the log's line for a download.
#include <gtest/gtest.h>

#include "browser/download_status.h"
#include "log_sink.h"

namespace {

// Progress is a fraction of one and shows only while the download runs: a failure at 0.3 gives no
// percentage.
TEST(DownloadStatusTest, TextForEachState) {
    struct row {
        downloadState state;
        double progress;
        const char* text;
    };
    // A running download with progress -1 gets no percentage at all, while 0 gives "0 %".
    // Fractions are cut, not rounded, so 0.456 gives 45 and 0.999 stays at 99; 1.5 is capped at
    // 100.
    const row table[] = {
        {downloadState::running, -1, "Downloading notes.txt"},
        {downloadState::running, 0, "Downloading notes.txt: 0 %"},
        {downloadState::running, 0.456, "Downloading notes.txt: 45 %"},
        {downloadState::running, 0.999, "Downloading notes.txt: 99 %"},  // not done before it is
        {downloadState::running, 1.5, "Downloading notes.txt: 100 %"},
        {downloadState::done, 1, "notes.txt downloaded"},
        {downloadState::failed, 0.3, "notes.txt: the download failed"},
        {downloadState::cancelled, 0, "notes.txt: download cancelled"},
    };
    for (const row& r : table) EXPECT_EQ(downloadText("notes.txt", r.state, r.progress), r.text) << r.progress;
}

TEST(DownloadStatusTest, OneLogLineWithTheNameEscaped) {
    // The log is shared between tests and no fixture empties it here; lines left by an earlier
    // test would shift the indexes below.
    clearLog();
    logDownloadEnd("notes.txt", downloadState::done);
    logDownloadEnd("a\nb.txt", downloadState::cancelled);
    logDownloadEnd("c.txt", downloadState::failed);
    // Stops the test here if a line is missing, since the indexing below would run past the end.
    ASSERT_EQ(loggedMessages().size(), 3u);
    EXPECT_EQ(loggedMessages()[0], "download notes.txt: saved");
    // A raw newline in a file name would break the entry in two. Only its absence and the ending
    // are checked, so the escaped spelling stays free to change.
    EXPECT_EQ(loggedMessages()[1].find('\n'), std::string::npos);
    EXPECT_TRUE(loggedMessages()[1].ends_with(": cancelled"));
    EXPECT_EQ(loggedMessages()[2], "download c.txt: failed");
}

// Open and Show in folder say in the bar when nothing could do it, and the
// log says why.
TEST(DownloadStatusTest, NothingToOpenTheFileIsSaid) {
    EXPECT_EQ(nothingOpenedText("notes.txt", downloadAction::open), "Nothing could open notes.txt");
    EXPECT_EQ(nothingOpenedText("notes.txt", downloadAction::showFolder),
              "Nothing could show the folder of notes.txt");
    clearLog();
    // The caller's reason ends the line, after wording chosen by the action: "not opened" or
    // "folder not shown".
    logNothingOpened("notes.txt", downloadAction::open, "No application is registered as handling this file");
    logNothingOpened("a\nb.txt", downloadAction::showFolder, "no file manager");
    ASSERT_EQ(loggedMessages().size(), 2u);
    EXPECT_EQ(loggedMessages()[0],
              "download notes.txt: not opened: No application is registered as handling this file");
    EXPECT_EQ(loggedMessages()[1].find('\n'), std::string::npos);
    EXPECT_TRUE(loggedMessages()[1].ends_with(": folder not shown: no file manager")) << loggedMessages()[1];
}

}  // namespace
