// The user's engines file: a plain UTF-8 text, one engine a line in tab order,
// "Name = https://host/path?query=%s", read once at start-up. Reading and
// checking it, what start-up does with it, what it says in the log and to the
// user, and the text it is first written with are all here; each platform
// only reads the file's bytes, writes the defaults and shows the message.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "search/engines.h"
#include "shell/error.h"

inline constexpr const char* enginesFileName = "engines.txt";
// A name longer than this, in characters (code points), is refused.
inline constexpr size_t maxEngineNameLength = 40;
// A larger file is not read at all: the built-in four are used.
inline constexpr size_t maxEnginesFileSize = 4 * 1024 * 1024;

// A line that gave no engine: its number, from 1, and why.
struct refusedLine {
    int number;
    const char* reason;
    std::string text;  // the line as written, without its line end
};

struct enginesFile {
    std::vector<engine> engines;       // the usable engines, in order; currentURL empty
    std::vector<refusedLine> refused;  // the refused lines, in order
    // Why the file as a whole gives the built-in four ("it is not UTF-8", "it
    // has no usable line"); empty when its engines are used.
    std::string unusable;
};

// Reads the file's bytes. A byte-order mark is skipped; lines end in LF or CR
// LF; blank lines and lines whose first character other than white space is
// '#' are comments. White space around the name and the address is trimmed.
enginesFile parseEnginesFile(std::string_view bytes);

// Adds to `table` the engine a line of the file gives, or says why it gives
// none. Its home page is its address's scheme and host (and port) with the
// path "/", its own site the host's registrable domain; an address that is one
// of the built-in engines' keeps that engine's home page and site.
const char* parseEngineLine(std::string_view line, std::vector<engine>& table);  // null when added

// What the platform found at the engines file's place at start-up.
struct enginesFileRead {
    enum class State { missing, read, unreadable };
    State state = State::missing;
    std::string bytes;  // the file's bytes, when read
    Error error;        // why it could not be read
};

// Start-up, before the tab strip is filled: makes the engine table from the
// file (the built-in four when there is none, or it cannot be used), logs
// each refused line and how the file was used, and gives the message for the
// user, or "" when there is nothing to say. No file changes nothing, not even
// the log.
std::string startWithEnginesFile(const std::string& path, const enginesFileRead& read);

// The message box's caption is the program's.
// The text the file is first written with by File > Edit engines...: a short
// comment on the format and the built-in four. `lineEnd` is "\r\n" or "\n".
std::string defaultEnginesFileText(std::string_view lineEnd);

// File > Edit engines...: the file was written with the defaults, or could
// not be; the text editor could not be started (`editor`, as the user would
// know it).
void logEnginesFileWritten(const std::string& path);
void logEnginesFileNotWritten(const std::string& path, const Error& failure);
void logEnginesEditorNotStarted(std::string_view editor, const Error& failure);
