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
