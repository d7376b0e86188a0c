// A page asks for a permission (the microphone for a voice search, the
// location, notifications, reading the clipboard): the user is asked, in the
// words both programs use, and the answer is logged. Deny is the default, and
// nothing is kept past the run.
#pragma once

#include <string>

enum class permissionKind { microphone, camera, microphoneAndCamera, location, notifications, clipboard, other };

// "www.example.com wants to use your microphone." A page without a host
// (a local file) is "This page".
std::string permissionQuestion(const std::string& host, permissionKind kind);

// The log's line for an answer, with the site as the page gave it.
void logPermissionAnswer(const std::string& host, permissionKind kind, bool allowed);
