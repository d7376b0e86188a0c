// What the download bar says about a download and the log's one line for it,
// from the file's name as the user chose it.
#pragma once

#include <string>

enum class downloadState { running, done, failed, cancelled };

// "Downloading notes.txt: 45 %", "notes.txt downloaded", "notes.txt: the
// download failed", "notes.txt: download cancelled". `progress` runs from 0
// to 1; below 0 it is not known.
std::string downloadText(const std::string& name, downloadState state, double progress);

// The one line a download leaves in the log, when it ends.
void logDownloadEnd(const std::string& name, downloadState state);

// What the bar offers for a finished download: the file opened in the
// desktop's application for it, or its folder shown.
enum class downloadAction { open, showFolder };

// The bar's words when nothing could do `action` for the file `name`:
// "Nothing could open notes.txt", "Nothing could show the folder of notes.txt".
std::string nothingOpenedText(const std::string& name, downloadAction action);

// The log's line for it, with the system's reason.
void logNothingOpened(const std::string& name, downloadAction action, const std::string& why);

// The temporary name a download is written to, in the folder of the file it
// is to become, until it has finished: "notes.txt" as ".notes.txt.XXXXXX.part",
// the six X for the system to make it a name no other file has.
std::string temporaryDownloadName(const std::string& name);
