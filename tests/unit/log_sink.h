// The unit tests' stand-in for the program's log file: logf's messages are
// recorded in memory (without the timestamp) so a test can check what was logged.
#pragma once

#include <string>
#include <vector>

// Every message written since the last clearLog(), oldest first.
std::vector<std::string>& loggedMessages();
// Whether logIsOpen() reports an open log; open by default. A closed log records nothing.
void setLogOpen(bool open);
// Forgets the recorded messages.
void clearLog();
