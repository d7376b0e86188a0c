// The log file on Linux: opened once at start-up, appended to one whole line
// per write, never closed, as on Windows. "View log file" hands the file to
// the desktop's default text editor.
#include <fcntl.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "shell/log.h"

std::string logPath;

namespace {

// -1 until opening succeeds; closed by the system when the process ends.
int logFile = -1;

// Creates `folder` and every missing folder above it; levels that exist
// already just fail harmlessly.
void createFolders(const std::string& folder) {
    for (size_t i = 1; i <= folder.size(); ++i) {
        if (i == folder.size() || folder[i] == '/') mkdir(folder.substr(0, i).c_str(), 0755);
    }
}

}  // namespace

void openLog(const std::string& folder) {
    createFolders(folder);
    logPath = folder.ends_with('/') ? folder + "quorvan.log" : folder + "/quorvan.log";
    struct stat info{};
    if (stat(logPath.c_str(), &info) == 0 && logTooLargeAtStart(static_cast<uint64_t>(info.st_size)))
        unlink(logPath.c_str());
    // O_APPEND makes every write land at the current end of the file, so
    // another running copy's lines interleave whole with ours.
    const int file = open(logPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (file >= 0) logFile = file;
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
    GAppInfo* editor = g_app_info_get_default_for_type("text/plain", FALSE);
    if (!editor) {
        logViewerNotStarted("the text editor", Error::of("no application is set for text/plain"));
        return;
    }
    const std::string name = std::string("the text editor (") + g_app_info_get_name(editor) + ")";
    GFile* file = g_file_new_for_path(logPath.c_str());
    GList* files = g_list_append(nullptr, file);
    GError* error = nullptr;
    if (!g_app_info_launch(editor, files, nullptr, &error)) {
        logViewerNotStarted(name, Error::of(error ? error->message : "unknown error"));
        g_clear_error(&error);
    }
    g_list_free(files);
    g_object_unref(file);
    g_object_unref(editor);
}
