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
    }
    // Every load that ends, failed ones with their error page too.
    if (event == WEBKIT_LOAD_FINISHED) host.pageFailures.navigationCompleted();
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

// The shared decision on a failed renderer: the page is loaded again, or,
// past the limit of failures, the program's own page takes its place (the
// engine shows none). A hung web process is ended first: a new one loads.
// False while the decision is to wait for a page that does not answer.
bool answerRendererFailure(gtkWebHost& host, int kind) {
    const failureResponse response = respondToProcessFailure(kind, monotonicNow(), host.pageFailures);
    if (response == failureResponse::wait) return false;
    if (response != failureResponse::reload && response != failureResponse::leaveErrorPage) return true;
    if (kind == renderProcessUnresponsive) webkit_web_view_terminate_web_process(host.view);
    if (response == failureResponse::reload) host.reload();
    else host.showStoppedPage();
    return true;
}

// The web process ended: the page is gone, as when the Windows runtime's
// renderer exits. Ending it ourselves needs nothing.
void onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    answerRendererFailure(*static_cast<gtkWebHost*>(data), renderProcessExited);
}

// The engine says once that its web process stopped answering, where the
// Windows runtime says it again and again while the page hangs; the shared
// decision waits a while before it reloads a page that may be only busy, so
// it is asked again at this pace for as long as the page does not answer.
constexpr guint unresponsiveAskSeconds = 5;

gboolean askAgainWhileUnresponsive(gpointer data) {
    auto& host = *static_cast<gtkWebHost*>(data);
    if (webkit_web_view_get_is_web_process_responsive(host.view) ||
        answerRendererFailure(host, renderProcessUnresponsive)) {
        host.unresponsiveTimer = 0;
        return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
}

// The web process stopped answering, as the Windows runtime's renderer does
// when a page hangs it.
void onResponsiveChanged(WebKitWebView* view, GParamSpec*, gpointer data) {
    auto& host = *static_cast<gtkWebHost*>(data);
    if (webkit_web_view_get_is_web_process_responsive(view) || host.unresponsiveTimer) return;
    if (!answerRendererFailure(host, renderProcessUnresponsive))
        host.unresponsiveTimer = g_timeout_add_seconds(unresponsiveAskSeconds, askAgainWhileUnresponsive, &host);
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

void gtkWebHost::navigate(const std::string& url) {
    closePopup(*this);
    programLoad = true;
    errorPageDue = false;
    webkit_web_view_load_uri(view, url.c_str());
}

void gtkWebHost::reload() {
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
    if (popup) {
        if (webkit_web_view_can_go_back(popup)) webkit_web_view_go_back(popup);
        else closePopup(*this);
        return;
    }
    if (webkit_web_view_can_go_back(view)) webkit_web_view_go_back(view);
}

void gtkWebHost::goForward() {
    if (webkit_web_view_can_go_forward(view)) webkit_web_view_go_forward(view);
}

bool gtkWebHost::stop() {
    if (!loading()) return false;
    webkit_web_view_stop_loading(view);
    return true;
}

bool gtkWebHost::loading() const { return webkit_web_view_is_loading(view); }

double gtkWebHost::zoom() const { return webkit_web_view_get_zoom_level(view); }

// The view keeps its level across loads, for the rest of the run.
void gtkWebHost::setZoom(double level) { webkit_web_view_set_zoom_level(view, level); }

// The dialog is modal; the printing itself goes on after it, and the
// operation lives until it has finished.
void gtkWebHost::print(GtkWindow* parent) {
    WebKitPrintOperation* operation = webkit_print_operation_new(view);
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
    gtk_widget_grab_focus(GTK_WIDGET(view));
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
    webkit_web_view_evaluate_javascript(view, call.c_str(), -1, scriptWorld, nullptr, nullptr, nullptr, nullptr);
}

void gtkWebHost::followViews(void (*follow)(GtkWidget* view)) {
    followView = follow;
    follow(GTK_WIDGET(view));
    if (popup) follow(GTK_WIDGET(popup));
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
    return host;
}

void setUpPageView(gtkWebHost& host, WebKitWebView* view) {
    g_signal_connect(view, "create", G_CALLBACK(onCreate), &host);
    askForPermissions(view);
    if (host.followView) host.followView(GTK_WIDGET(view));
}

std::string webEngineVersion() {
    return std::to_string(webkit_get_major_version()) + "." + std::to_string(webkit_get_minor_version()) + "." +
           std::to_string(webkit_get_micro_version());
}
