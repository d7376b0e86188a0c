#include "browser/permission_question.h"

#include "shell/log.h"

namespace {

const char* wantsTo(permissionKind kind) {
    switch (kind) {
    case permissionKind::microphone: return "use your microphone";
    case permissionKind::camera: return "use your camera";
    case permissionKind::microphoneAndCamera: return "use your microphone and your camera";
    case permissionKind::location: return "know your location";
    case permissionKind::notifications: return "show notifications";
    case permissionKind::clipboard: return "read your clipboard";
    case permissionKind::other: break;
    }
    return "use a feature of your device";
}

const char* kindName(permissionKind kind) {
    switch (kind) {
    case permissionKind::microphone: return "microphone";
    case permissionKind::camera: return "camera";
    case permissionKind::microphoneAndCamera: return "microphone and camera";
    case permissionKind::location: return "location";
    case permissionKind::notifications: return "notifications";
    case permissionKind::clipboard: return "clipboard";
    case permissionKind::other: break;
    }
    return "other";
}

}  // namespace

std::string permissionQuestion(const std::string& host, permissionKind kind) {
    return (host.empty() ? std::string("This page") : host) + " wants to " + wantsTo(kind) + ".";
}

void logPermissionAnswer(const std::string& host, permissionKind kind, bool allowed) {
    logf("permission %s for %.150s: %s", kindName(kind), untrustedText{host}, allowed ? "allowed" : "denied");
}
