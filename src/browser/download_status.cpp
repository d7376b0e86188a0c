/*
 * Builds the wording for downloads, for the bar and for the log, from the arguments alone; nothing
 * is kept between calls.
 */
#include "browser/download_status.h"

#include <cmath>

#include "shell/log.h"

std::string downloadText(const std::string& name, downloadState state, double progress) {
    switch (state) {
    case downloadState::running:
        if (progress < 0) return "Downloading " + name;
        // Rounding down makes 0.999 read 99 %, not 100. A NaN passes the test above, and fmin
        // turns it into 1, so the cast stays defined.
        return "Downloading " + name + ": " +
               std::to_string(static_cast<int>(std::floor(std::fmin(progress, 1.0) * 100))) + " %";
    case downloadState::done: return name + " downloaded";
    case downloadState::failed: return name + ": the download failed";
    case downloadState::cancelled: return name + ": download cancelled";
    }
    // Reached only by a value that is no enumerator.
    return name;
}

void logDownloadEnd(const std::string& name, downloadState state) {
    const char* how = state == downloadState::done      ? "saved"
                      : state == downloadState::cancelled ? "cancelled"
                      : state == downloadState::failed    ? "failed"
                                                          : "running";
    logf("download %.150s: %s", untrustedText{name}, how);
}

std::string nothingOpenedText(const std::string& name, downloadAction action) {
    return (action == downloadAction::open ? "Nothing could open " : "Nothing could show the folder of ") + name;
}

void logNothingOpened(const std::string& name, downloadAction action, const std::string& why) {
    logf("download %.150s: %s: %.200s", untrustedText{name},
         action == downloadAction::open ? "not opened" : "folder not shown", untrustedText{why});
}

// g_mkstemp_full replaces the six X and accepts a suffix after them; the leading dot hides the
// file in Unix listings.
std::string temporaryDownloadName(const std::string& name) { return "." + name + ".XXXXXX.part"; }
