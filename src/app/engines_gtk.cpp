// The engines file and the way out to the desktop's browser, GTK half:
// reading the file's bytes at start-up, writing the defaults for File > Edit
// engines..., the message over the window, and handing the page's address to
// the desktop. What any of it means is decided in search/engine_file.h and
// browser/open_in_browser.h.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "app/app_gtk.h"
#include "browser/open_in_browser.h"
#include "browser/webhost_gtk.h"
#include "search/engine_file.h"
#include "shell/desktop_gtk.h"
#include "shell/folders_gtk.h"
#include "shell/paths.h"

namespace {

// What start-up had to say about the file, until the window is up to say it.
std::string enginesMessage;

std::string settingsFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    return linuxConfigFolder(config ? config : "", g_get_home_dir());
}

std::string enginesFilePath() { return settingsFolder() + "/" + enginesFileName; }

Error systemError(const std::string& what) { return Error::of(what + ": " + std::strerror(errno)); }

// The file's bytes; no more than one past the most the parser reads, so that
// a huge file costs no more than that.
enginesFileRead readFile(const std::string& path) {
    enginesFileRead read;
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return read;
        read.state = enginesFileRead::State::unreadable;
        read.error = Error::of(std::strerror(errno));
        return read;
    }
    read.state = enginesFileRead::State::read;
    char buffer[16384];
    while (read.bytes.size() <= maxEnginesFileSize) {
        const ssize_t got = ::read(file, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            read.state = enginesFileRead::State::unreadable;
            read.error = Error::of(std::strerror(errno));
            break;
        }
        if (got == 0) break;
        read.bytes.append(buffer, static_cast<size_t>(got));
    }
    close(file);
    return read;
}

// Writes the defaults unless the file exists: the user's file is never
// replaced. The settings are the user's alone, as the log is.
void writeDefaultsIfMissing(const std::string& path) {
    std::string why;
    if (!makePrivateFolder(settingsFolder(), why)) {
        logEnginesFileNotWritten(path, Error::of(why));
        return;
    }
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (file < 0) {
        if (errno != EEXIST) logEnginesFileNotWritten(path, systemError("open"));
        return;
    }
    const std::string text = defaultEnginesFileText("\n");
    const bool whole = write(file, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    const Error failure = whole ? Error::none() : systemError("write");
    close(file);
    if (failure) logEnginesFileNotWritten(path, failure);
    else logEnginesFileWritten(path);
}

// The page the user sees: a pop-up shown in the page's place, or the page.
std::string shownAddress() {
    if (!browser) return {};
    const char* uri = webkit_web_view_get_uri(browser->shownView());
    return uri ? uri : "";
}

}  // namespace

void readEnginesFile() {
    const std::string path = enginesFilePath();
    enginesMessage = startWithEnginesFile(path, readFile(path));
}

// Not modal, as the data folder's message: the program is usable meanwhile,
// and the message goes with the window.
void showEnginesFileMessage() {
    if (enginesMessage.empty() || windowClosed) return;
    GtkWidget* dialog = gtk_message_dialog_new(GTK_WINDOW(mainWindow), GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_INFO,
                                               GTK_BUTTONS_OK, "%s", std::exchange(enginesMessage, {}).c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), appCaption);
    g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(dialog);
}

void editEnginesFile() {
    const std::string path = enginesFilePath();
    writeDefaultsIfMissing(path);
    std::string editor;
    if (const Error failure = openInTextEditor(path, editor)) logEnginesEditorNotStarted(editor, failure);
}

void openPageInBrowser() {
    const std::string address = shownAddress();
    if (!opensInDesktopBrowser(address)) return;
    std::string handler;
    if (const Error failure = openWithDefaultHandler(address, handler)) logDesktopBrowserNotStarted(handler, failure);
}
