// The WebKitGTK host: the view's set-up and its signals, each turned into the
// program's portable decisions (browser/web_message, browser/browser_failure).
#include "browser/webhost_gtk.h"

#include <optional>
#include <utility>

#include "browser/page_drawing.h"
#include "browser/permissions_gtk.h"
#include "browser/popup_gtk.h"
#include "browser/printing_gtk.h"
#include "browser/stopped_page.h"
#include "browser/web_message.h"
#include "shell/clock.h"
#include "shell/graphics_gtk.h"
#include "shell/unicode.h"

namespace {

// The isolated world in which the page script runs, and its channel.
constexpr const char* scriptWorld = "quorvan";
constexpr const char* channelName = "quorvan";

// Gives the page script the channel it posts to on Windows. Messages carry
// no address of the sending frame here, so the adapter adds the document's
// own: read in this world, no page script can change it.
constexpr const char* channelAdapter =
    "window.chrome = { webview: { postMessage: function (message) {\n"
    "  window.webkit.messageHandlers.quorvan.postMessage({ message: String(message), source: location.href });\n"
    "} } };\n";

std::string stringProperty(JSCValue* object, const char* name) {
    JSCValue* value = jsc_value_object_get_property(object, name);
    std::string text;
    if (value && jsc_value_is_string(value)) {
        char* utf8 = jsc_value_to_string(value);
        text = utf8;
        g_free(utf8);
    }
    if (value) g_object_unref(value);
    return text;
}

std::string viewURI(WebKitWebView* view) {
    const char* uri = webkit_web_view_get_uri(view);
    return uri ? uri : "";
}

void deliverMessage(gtkWebHost& host, const std::string& message, const std::string& source) {
    const std::u16string text = utf8ToUtf16(message);
    const std::u16string from = utf8ToUtf16(source);
    host.onMessage(text.c_str(), from.c_str());
}

void onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto& host = *static_cast<gtkWebHost*>(data);
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!value || !jsc_value_is_object(value)) return;
    deliverMessage(host, stringProperty(value, "message"), stringProperty(value, "source"));
}

// The page script's history wrappers see only its own world's history, so an
// address that the page changes without a load (history.pushState and
// replaceState, a fragment) is reported here, where the engine says it: at
// once, or, while the page is still loading (when the view's address may
// also be that of a load about to start), once it has loaded.
void reportChangedAddress(gtkWebHost& host, WebKitWebView* view) {
    const std::string uri = viewURI(view);
    if (host.documentURI.empty() || uri == host.documentURI) return;
    host.documentURI = uri;
    deliverMessage(host, "quorvan-url:" + uri, uri);
}

void onURIChanged(WebKitWebView* view, GParamSpec*, gpointer data) {
    if (!webkit_web_view_is_loading(view)) reportChangedAddress(*static_cast<gtkWebHost*>(data), view);
}

// A top-level load starts: the program's own and those a user's gesture
// started are the user's; what the page does by itself (a script, a refresh)
// is not. A server's redirect belongs to the load already started.
void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto& host = *static_cast<gtkWebHost*>(data);
    const std::string uri = viewURI(view);
    // A load that starts takes what the engine asked since the last one. It
    // is the error page only while one is due: any other ends the error
    // page's bookkeeping, also when the error page never finished (its web
    // process ended, a new load cancelled it).
    std::optional<navigationDecision> asked;
    if (event == WEBKIT_LOAD_STARTED) {
        asked = host.decisions.started();
        host.onErrorPage = host.errorPageDue;
        host.errorPageDue = false;
        if (!host.onErrorPage)
            host.carryOut(host.area.navigationStarting(monotonicNow(), ++host.loadId,
                                                       asked ? asked->kind : navigationKind::unknown));
    }
    // Every load that ends, failed ones with their error page too.
    if (event == WEBKIT_LOAD_FINISHED) host.carryOut(host.area.navigationCompleted(monotonicNow(), host.loadId));
    if (host.onErrorPage) {
        if (event == WEBKIT_LOAD_FINISHED) host.onErrorPage = false;
        if (event == WEBKIT_LOAD_COMMITTED) host.documentURI = uri;
        return;
    }
    const std::u16string units = utf8ToUtf16(uri);
    switch (event) {
    case WEBKIT_LOAD_STARTED: {
        // The view still has the old address when the page itself starts a
        // load; the engine has just asked about the new one.
        const bool program = std::exchange(host.programLoad, false);
        const bool user = program || (asked && asked->byGesture);
        const std::u16string target = program || !asked || asked->uri.empty() ? units : utf8ToUtf16(asked->uri);
        const navigationKind kind = asked ? asked->kind : navigationKind::unknown;
        host.documentURI.clear();
        host.onNavigationStarting(target.c_str(), user, false, kind);
        break;
    }
    case WEBKIT_LOAD_REDIRECTED: host.onNavigationStarting(units.c_str(), false, true, navigationKind::unknown); break;
    case WEBKIT_LOAD_COMMITTED: host.documentURI = uri; break;
    case WEBKIT_LOAD_FINISHED:
        reportChangedAddress(host, view);
        host.onNavigationCompleted();
        break;
    }
}

// The engine shows its error page after a failed load, except for the
// errors it leaves silent: a load cancelled (by a new one), a load handed
// over to a download or to a plug-in.
bool silentFailure(const GError* error) {
    return g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
           g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
           g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD);
}

gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer data) {
    if (!silentFailure(error)) static_cast<gtkWebHost*>(data)->errorPageDue = true;
    return FALSE;
}

// The address a navigation asks for, or null when it has none.
const char* requestedURI(WebKitNavigationAction* action) {
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    return request ? webkit_uri_request_get_uri(request) : nullptr;
}

// A window the page opens is shown in the page area, by the same rule as on
// Windows; the page never gets a second view.
void openInPageArea(gtkWebHost& host, WebKitNavigationAction* action) {
    const char* uri = requestedURI(action);
    const std::u16string units = utf8ToUtf16(uri ? uri : "");
    if (uri && opensInPageArea(units.c_str())) host.navigate(uri);
}

navigationKind kindOf(WebKitNavigationAction* action) {
    switch (webkit_navigation_action_get_navigation_type(action)) {
    case WEBKIT_NAVIGATION_TYPE_RELOAD: return navigationKind::reload;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD: return navigationKind::backOrForward;
    default: return navigationKind::ordinary;
    }
}

gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
    auto& host = *static_cast<gtkWebHost*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        // A form posted to a new window gets one (create), which keeps its
        // body; a link opens in the page area.
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        const char* method = request ? webkit_uri_request_get_http_method(request) : nullptr;
        if (method && g_ascii_strcasecmp(method, "POST") == 0) {
            host.postToNewWindow = true;
            webkit_policy_decision_use(decision);
            return TRUE;
        }
        webkit_policy_decision_ignore(decision);
        openInPageArea(host, action);
        return TRUE;
    }
    // The engine's error page is not asked about: a navigation that is comes
    // in its place.
    host.errorPageDue = false;
    const char* uri = requestedURI(action);
    host.decisions.decided({uri ? uri : "", webkit_navigation_action_is_user_gesture(action) != FALSE, kindOf(action)});
    return FALSE;
}

// window.open and a form posted to a new window, by the page or its pop-up:
// a pop-up in the page's place, keeping its opener, for a web address;
// nothing for anything else.
GtkWidget* onCreate(WebKitWebView* opener, WebKitNavigationAction* action, gpointer data) {
    auto& host = *static_cast<gtkWebHost*>(data);
    const bool posted = std::exchange(host.postToNewWindow, false);
    const char* uri = requestedURI(action);
    const std::u16string units = utf8ToUtf16(uri ? uri : "");
    // An empty address is a window the page writes itself (about:blank).
    if (uri && *uri && !opensInPageArea(units.c_str()) && std::string_view(uri) != "about:blank") return nullptr;
    return GTK_WIDGET(openPopup(host, opener, uri ? uri : "", posted));
}

// The web process ended (the pop-up's too, which shares it): the page is
// gone, as when the Windows runtime's renderer exits, and the model has it
// loaded again, out of full screen and without the pop-up, or, past the
// limit of failures, the program's own page in its place (the engine shows
// none). Ending it ourselves, for a hung page's reload, needs nothing more.
void onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    auto& host = *static_cast<gtkWebHost*>(data);
    host.carryOut(host.area.processFailed(monotonicNow(), renderProcessExited));
}

// The engine says once that its web process stopped answering, where the
// Windows runtime says it again and again while the page hangs; the model
// waits a while before it reloads a page that may be only busy, and takes a
// long gap between reports for an answer, so it is told again at this pace
// for as long as the page does not answer.
constexpr guint unresponsiveAskSeconds = 5;

void stopAskingWhileUnresponsive(gtkWebHost& host) {
    if (host.unresponsiveTimer) g_source_remove(host.unresponsiveTimer);
    host.unresponsiveTimer = 0;
}

// Tells the model that the page does not answer; true while it waits for an
// answer, false once the hung process has been ended for the page's reload.
bool reportUnresponsive(gtkWebHost& host) {
    const pageActions actions = host.area.processFailed(monotonicNow(), renderProcessUnresponsive);
    host.carryOut(actions);
    return !actions.endWebProcess;
}

gboolean askAgainWhileUnresponsive(gpointer data) {
    auto& host = *static_cast<gtkWebHost*>(data);
    if (!webkit_web_view_get_is_web_process_responsive(host.view) && reportUnresponsive(host))
        return G_SOURCE_CONTINUE;
    host.unresponsiveTimer = 0;
    return G_SOURCE_REMOVE;
}

// The web process stopped answering, as the Windows runtime's renderer does
// when a page hangs it, or answers again.
void onResponsiveChanged(WebKitWebView* view, GParamSpec*, gpointer data) {
    auto& host = *static_cast<gtkWebHost*>(data);
    if (webkit_web_view_get_is_web_process_responsive(view)) {
        stopAskingWhileUnresponsive(host);
        host.carryOut(host.area.pageAnswering(monotonicNow()));
        return;
    }
    if (!host.unresponsiveTimer && reportUnresponsive(host))
        host.unresponsiveTimer = g_timeout_add_seconds(unresponsiveAskSeconds, askAgainWhileUnresponsive, &host);
}

// A page's element fills the screen (a video's, a slide show's), and leaves
// it by its own exit or the user's Escape, which the engine handles: the
// window's rows hide while it lasts. FALSE: the engine goes on and puts the
// window into full screen, or out of it.
gboolean onEnterFullScreen(WebKitWebView*, gpointer data) {
    auto& host = *static_cast<gtkWebHost*>(data);
    host.carryOut(host.area.fullScreenChanged(monotonicNow(), true));
    if (host.area.fullScreen() && host.onFullScreen) host.onFullScreen(true);
    return FALSE;
}

// Only a full screen the model still has: one that ended with the page's
// process has given the window back already.
gboolean onLeaveFullScreen(WebKitWebView*, gpointer data) {
    auto& host = *static_cast<gtkWebHost*>(data);
    if (!host.area.fullScreen()) return FALSE;
    host.carryOut(host.area.fullScreenChanged(monotonicNow(), false));
    if (host.onFullScreen) host.onFullScreen(false);
    return FALSE;
}

// The sites' data (cookies in an SQLite file among it) in the data folder,
// their cache in the cache folder; in memory only without a data folder.
WebKitWebContext* newContext(const std::string& dataFolder, const std::string& cacheFolder) {
    WebKitWebsiteDataManager* data =
        dataFolder.empty() ? webkit_website_data_manager_new_ephemeral()
                           : webkit_website_data_manager_new("base-data-directory", dataFolder.c_str(),
                                                             "base-cache-directory", cacheFolder.c_str(), nullptr);
    if (!dataFolder.empty()) {
        const std::string cookies = dataFolder + "/cookies.sqlite";
        webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(data),
                                                     cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    }
    // A certificate that does not check out fails the load; nothing is ever allowed past it.
    webkit_website_data_manager_set_tls_errors_policy(data, WEBKIT_TLS_ERRORS_POLICY_FAIL);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    // Before the first view: the web process runs under bubblewrap.
    webkit_web_context_set_sandbox_enabled(context, TRUE);
    return context;
}

// Before the first load: the settings are the view's and its pop-ups'.
void chooseDrawing(WebKitWebView* view) {
    const std::string renderer = graphicsRenderer();
    const drawingChoice chosen = choosePageDrawing(renderer.empty() ? nullptr : renderer.c_str(),
                                                   g_getenv("LIBGL_ALWAYS_SOFTWARE"),
                                                   g_getenv("WEBKIT_FORCE_COMPOSITING_MODE"));
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    if (chosen.drawing == pageDrawing::software)
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    const bool never =
        webkit_settings_get_hardware_acceleration_policy(settings) == WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
    logPageDrawing(chosen, never ? pageDrawing::software : pageDrawing::composited);
}

WebKitUserContentManager* newContentManager(gtkWebHost& host, const char* pageScript) {
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    g_signal_connect(content, (std::string("script-message-received::") + channelName).c_str(),
                     G_CALLBACK(onScriptMessage), &host);
    webkit_user_content_manager_register_script_message_handler_in_world(content, channelName, scriptWorld);
    const std::string source = std::string(channelAdapter) + pageScript;
    WebKitUserScript* script =
        webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, scriptWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    return content;
}

}  // namespace

void gtkWebHost::requestPage(const std::string& url) {
    const pageActions actions = area.pageRequested(monotonicNow());
    carryOut(actions);
    if (!actions.navigate) return;
    // A window the page asked for that the engine has not shown yet goes
    // with the page that asked for it, rather than over the new one.
    if (popup) closePopup(*this);
    navigate(url);
}

// Only what a view that lives in the program's own process can be asked:
// the engine's UI process is the program, so the browser never exits on its
// own here, and release, create, show, the failure box and quit (answers to
// a browser that exited or failed to start) never come.
void gtkWebHost::carryOut(const pageActions& actions) {
    if (actions.leaveFullScreen && onFullScreen) onFullScreen(false);
    if (actions.closePopup) closePopup(*this);
    if (actions.endWebProcess) {
        stopAskingWhileUnresponsive(*this);
        webkit_web_view_terminate_web_process(view);
    }
    if (actions.reload) reload();
    if (actions.stoppedPage) showStoppedPage();
}

void gtkWebHost::windowClosing() {
    stopAskingWhileUnresponsive(*this);
    carryOut(area.windowClosing(monotonicNow()));
}

WebKitWebView* gtkWebHost::shownView() const { return area.commandsGoToPopup() && popup ? popup : view; }

// A link to a new window, or a pop-up that turned out to be a tab: the page
// goes there itself, in the page area.
void gtkWebHost::navigate(const std::string& url) {
    programLoad = true;
    errorPageDue = false;
    webkit_web_view_load_uri(view, url.c_str());
}

void gtkWebHost::reload() {
    if (shownView() != view) {
        webkit_web_view_reload(shownView());
        return;
    }
    programLoad = true;
    errorPageDue = false;
    webkit_web_view_reload(view);
}

void gtkWebHost::showStoppedPage() {
    const std::string address = viewURI(view);
    programLoad = true;
    errorPageDue = false;
    webkit_web_view_load_alternate_html(view, stoppedPageHtml(address).c_str(), address.c_str(), nullptr);
}

// In a pop-up, Back with nothing behind it closes the pop-up.
void gtkWebHost::goBack() {
    WebKitWebView* shown = shownView();
    if (webkit_web_view_can_go_back(shown)) webkit_web_view_go_back(shown);
    else if (shown != view) closePopup(*this);
}

void gtkWebHost::goForward() {
    if (webkit_web_view_can_go_forward(shownView())) webkit_web_view_go_forward(shownView());
}

bool gtkWebHost::stop() {
    if (!loading()) return false;
    webkit_web_view_stop_loading(shownView());
    return true;
}

bool gtkWebHost::loading() const { return webkit_web_view_is_loading(shownView()); }

double gtkWebHost::zoom() const { return webkit_web_view_get_zoom_level(shownView()); }

// Each view keeps its level across loads, for the rest of the run.
void gtkWebHost::setZoom(double level) { webkit_web_view_set_zoom_level(shownView(), level); }

// The dialog is modal; the printing itself goes on after it, and the
// operation lives until it has finished.
void gtkWebHost::print(GtkWindow* parent) {
    WebKitPrintOperation* operation = webkit_print_operation_new(shownView());
    if (webkit_print_operation_run_dialog(operation, parent) == WEBKIT_PRINT_OPERATION_RESPONSE_PRINT) {
        sayWhenPrintingFails(operation, parent);
        g_signal_connect(operation, "finished", G_CALLBACK(g_object_unref), nullptr);
    } else
        g_object_unref(operation);
}

// The engine gives a view that Tab enters the focus, but none of the page's
// elements: the page's own first (or last) element in its Tab order is found
// and focused from the isolated world, as a browser does when Tab enters a
// page. Elements with a positive tabindex come first, in its order.
void gtkWebHost::focusPage(bool first) {
    WebKitWebView* shown = shownView();
    gtk_widget_grab_focus(GTK_WIDGET(shown));
    static constexpr const char* script = R"((function (first) {
        var found = [];
        var all = document.querySelectorAll(
            'a[href],area[href],button,input,select,textarea,iframe,summary,[tabindex],[contenteditable]');
        for (var i = 0; i < all.length; i++) {
            var e = all[i];
            if (e.tabIndex < 0 || e.disabled || e.type === 'hidden' || !e.getClientRects().length) continue;
            found.push({ element: e, order: e.tabIndex > 0 ? e.tabIndex : Infinity, at: i });
        }
        found.sort(function (a, b) { return a.order - b.order || a.at - b.at; });
        var target = found.length ? found[first ? 0 : found.length - 1].element : null;
        if (target) target.focus();
    }))";
    const std::string call = std::string(script) + (first ? "(true)" : "(false)");
    webkit_web_view_evaluate_javascript(shown, call.c_str(), -1, scriptWorld, nullptr, nullptr, nullptr, nullptr);
}

bool gtkWebHost::holdsFocus(GtkWidget* focus) const {
    GtkWidget* shown = GTK_WIDGET(shownView());
    return focus && (focus == shown || gtk_widget_is_ancestor(focus, shown));
}

bool gtkWebHost::bounds(GtkWidget* window, int& left, int& top, int& right, int& bottom) const {
    GtkAllocation area;
    gtk_widget_get_allocation(GTK_WIDGET(view), &area);
    if (area.width <= 1 && area.height <= 1) return false;
    int x = 0, y = 0;
    if (!gtk_widget_translate_coordinates(GTK_WIDGET(view), window, 0, 0, &x, &y)) return false;
    left = x;
    top = y;
    right = x + area.width;
    bottom = y + area.height;
    return true;
}

gtkWebHost* newGtkWebHost(const std::string& dataFolder, const std::string& cacheFolder, const char* pageScript,
                          pageMessageCallback onMessage, loadFinishedCallback onNavigationCompleted,
                          loadStartingCallback onNavigationStarting) {
    auto* host = new gtkWebHost;
    host->onMessage = onMessage;
    host->onNavigationCompleted = onNavigationCompleted;
    host->onNavigationStarting = onNavigationStarting;
    WebKitWebContext* context = newContext(dataFolder, cacheFolder);
    WebKitUserContentManager* content = newContentManager(*host, pageScript);
    host->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                              content, nullptr));
    g_object_unref(content);
    g_object_unref(context);
    chooseDrawing(host->view);
    g_signal_connect(host->view, "load-changed", G_CALLBACK(onLoadChanged), host);
    g_signal_connect(host->view, "load-failed", G_CALLBACK(onLoadFailed), host);
    g_signal_connect(host->view, "notify::uri", G_CALLBACK(onURIChanged), host);
    g_signal_connect(host->view, "decide-policy", G_CALLBACK(onDecidePolicy), host);
    g_signal_connect(host->view, "web-process-terminated", G_CALLBACK(onWebProcessTerminated), host);
    g_signal_connect(host->view, "notify::is-web-process-responsive", G_CALLBACK(onResponsiveChanged), host);
    setUpPageView(*host, host->view);
    // The page script is in the view's content manager from its start.
    const int64_t now = monotonicNow();
    host->carryOut(host->area.created(now));
    host->carryOut(host->area.scriptsAdded(now));
    return host;
}

void setUpPageView(gtkWebHost& host, WebKitWebView* view) {
    g_signal_connect(view, "create", G_CALLBACK(onCreate), &host);
    askForPermissions(view);
    g_signal_connect(view, "enter-fullscreen", G_CALLBACK(onEnterFullScreen), &host);
    g_signal_connect(view, "leave-fullscreen", G_CALLBACK(onLeaveFullScreen), &host);
}

std::string webEngineVersion() {
    return std::to_string(webkit_get_major_version()) + "." + std::to_string(webkit_get_minor_version()) + "." +
           std::to_string(webkit_get_micro_version());
}
