// The unit tests' log sink: logf's messages go to memory instead of a file.
#include "log_sink.h"

#include <string_view>

#include "shell/log.h"

namespace {
bool logOpen = true;
}  // namespace

std::vector<std::string>& loggedMessages() {
    static std::vector<std::string> messages;
    return messages;
}

void setLogOpen(bool open) { logOpen = open; }

void clearLog() { loggedMessages().clear(); }

bool logIsOpen() { return logOpen; }

void logWrite(std::string_view message) {
    if (logOpen) loggedMessages().emplace_back(message);
}
