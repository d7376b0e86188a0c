/*
 * Turns a kind of permission request into the words shown to the user and the words written to the
 * log. Two separate tables serve these uses, so a new kind needs an entry in both. Neither
 * function decides anything: the answer is passed in to be logged.
 */
#include "browser/permission_question.h"

#include "shell/log.h"

namespace {

// Each phrase completes "wants to" and has no full stop, because permissionQuestion adds both.
const char* wantsTo(permissionKind kind) {
    switch (kind) {
    case permissionKind::microphone: return "use your microphone";
    case permissionKind::camera: return "use your camera";
    case permissionKind::microphoneAndCamera: return "use your microphone and your camera";
    case permissionKind::location: return "know your location";
    case permissionKind::notifications: return "show notifications";
    case permissionKind::screen: return "share your screen";
    case permissionKind::clipboard: return "read your clipboard";
    case permissionKind::pointerLock: return "hide your mouse pointer and take over its movements";
    case permissionKind::deviceList: return "see which cameras and microphones you have";
    case permissionKind::protectedMedia: return "play protected media";
    case permissionKind::siteData: return "use its cookies and site data on the page you are visiting";
    case permissionKind::mediaPlugins: return "install software to play its media";
    case permissionKind::other: break;
    }
    // Outside the switch, so that a value matching no case also gets a phrase. With no default
    // label, compilers can still warn of an enumerator left out.
    return "use a feature of your device";
}

const char* kindName(permissionKind kind) {
    switch (kind) {
    case permissionKind::microphone: return "microphone";
    case permissionKind::camera: return "camera";
    case permissionKind::microphoneAndCamera: return "microphone and camera";
    case permissionKind::location: return "location";
    case permissionKind::notifications: return "notifications";
    case permissionKind::screen: return "screen sharing";
    case permissionKind::clipboard: return "clipboard";
    case permissionKind::pointerLock: return "pointer lock";
    case permissionKind::deviceList: return "device list";
    case permissionKind::protectedMedia: return "protected media";
    case permissionKind::siteData: return "site data";
    case permissionKind::mediaPlugins: return "media plug-ins";
    case permissionKind::other: break;
    }
    return "other";
}

}  // namespace

// With an empty host and the location kind this gives "This page wants to know your location."
std::string permissionQuestion(const std::string& host, permissionKind kind) {
    return (host.empty() ? std::string("This page") : host) + " wants to " + wantsTo(kind) + ".";
}

void logPermissionAnswer(const std::string& host, permissionKind kind, bool allowed) {
    // The host is cut at 150 bytes. An empty one is logged as empty, without the "This page" used
    // in the question.
    logf("permission %s for %.150s: %s", kindName(kind), untrustedText{host}, allowed ? "allowed" : "denied");
}
