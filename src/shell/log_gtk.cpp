// The log file on Linux: opened once at start-up, appended to one whole line
// per write, never closed, as on Windows; on standard error when the data
// folder cannot be written. "View log file" hands the file to the desktop's
// default text editor.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "shell/desktop_gtk.h"
#include "shell/folders_gtk.h"
#include "shell/log.h"

std::string logPath;

namespace {

// -1 until opening is tried; then the file, or standard error when the file
// cannot be written. Closed by the system when the process ends.
int logFile = -1;

bool logInFile() { return logFile >= 0 && logFile != STDERR_FILENO; }

}  // namespace

// The log holds every query: the file is the user's alone, an older one's
// wider mode narrowed too.
void openLog(const std::string& folder) {
    std::string why;
    makePrivateFolder(folder, why);
    logPath = folder.ends_with('/') ? folder + "quorvan.log" : folder + "/quorvan.log";
    struct stat info{};
    if (stat(logPath.c_str(), &info) == 0 && logTooLargeAtStart(static_cast<uint64_t>(info.st_size)))
        unlink(logPath.c_str());
    // O_APPEND makes every write land at the current end of the file, so
    // another running copy's lines interleave whole with ours.
    const int file = open(logPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (file < 0) {
        logFile = STDERR_FILENO;
        return;
    }
    if (fstat(file, &info) == 0 && (info.st_mode & 077) != 0) fchmod(file, info.st_mode & 0600);
    logFile = file;
}

bool logIsOpen() { return logFile >= 0; }

void logWrite(std::string_view message) {
    timeval now{};
    gettimeofday(&now, nullptr);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    const LocalTime time{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                         local.tm_min,         local.tm_sec,     static_cast<int>(now.tv_usec / 1000)};
    const std::string line = logLine(time, message);
    // One write per line: the line reaches the system whole, or not at all.
    while (write(logFile, line.data(), line.size()) < 0 && errno == EINTR) {
    }
}

// The desktop's choice for plain text; where there is none, or it cannot be
// started, nothing is shown and the log says why.
void openLogFile() {
    if (logPath.empty()) return;
    if (!logInFile()) {
        logViewerNotStarted("the text editor", Error::of("the log could not be written to " + logPath +
                                                         " and goes to standard error"));
        return;
    }
    std::string editor;
    if (const Error failure = openInTextEditor(logPath, editor)) logViewerNotStarted(editor, failure);
}
