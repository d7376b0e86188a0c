// A page asks for a permission (the microphone for a voice search, the
// location, notifications, reading the clipboard, sharing the screen): the
// user is asked, in the words both programs use, each request named by what
// it lets the site do, and the answer is logged. Deny is the default, and
// nothing is kept past the run.
#pragma once

#include <string>

// Every kind of request a page can make of either engine. `screen` is the
// screen (a window, a monitor) shared with the site, which the engine asks
// about as a media request for neither microphone nor camera; `pointerLock`
// hides the mouse pointer and hands its movements to the page (a game);
// `deviceList` names the cameras and microphones there are; `protectedMedia`
// plays media under a key system; `siteData` lets a site embedded in the page
// use its own cookies and data there; `mediaPlugins` installs what plays the
// page's media. `other` is a kind a newer engine may bring.
enum class permissionKind {
    microphone,
    camera,
    microphoneAndCamera,
    screen,
    location,
    notifications,
    clipboard,
    pointerLock,
    deviceList,
    protectedMedia,
    siteData,
    mediaPlugins,
    other
};

// "www.example.com wants to use your microphone." A page without a host
// (a local file) is "This page".
std::string permissionQuestion(const std::string& host, permissionKind kind);

// The log's line for an answer, with the site as the page gave it.
void logPermissionAnswer(const std::string& host, permissionKind kind, bool allowed);
