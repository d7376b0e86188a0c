#include "browser/download_status.h"

#include <cmath>

#include "shell/log.h"

std::string downloadText(const std::string& name, downloadState state, double progress) {
    switch (state) {
    case downloadState::running:
        if (progress < 0) return "Downloading " + name;
        return "Downloading " + name + ": " +
               std::to_string(static_cast<int>(std::floor(std::fmin(progress, 1.0) * 100))) + " %";
    case downloadState::done: return name + " downloaded";
    case downloadState::failed: return name + ": the download failed";
    case downloadState::cancelled: return name + ": download cancelled";
    }
    return name;
}

void logDownloadEnd(const std::string& name, downloadState state) {
    const char* how = state == downloadState::done      ? "saved"
                      : state == downloadState::cancelled ? "cancelled"
                      : state == downloadState::failed    ? "failed"
                                                          : "running";
    logf("download %.150s: %s", untrustedText{name}, how);
}
