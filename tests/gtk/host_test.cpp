// The WebKitGTK host against pages served on 127.0.0.1: the page script's
// channel from its isolated world (reports at creation and after load, each
// with the document's own address, and nothing of it visible to the page's
// scripts), an address that the page changes by history.pushState (after its
// load and during it), a page that forwards the browser by itself, and a load
// that fails, which completes once, its error page unseen.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "browser/page_script.h"
#include "browser/popup_gtk.h"
#include "browser/webhost_gtk.h"
#include "shell/unicode.h"

namespace {

struct startEvent {
    std::string uri;
    bool user;
    bool redirected;
    navigationKind kind;
};

std::vector<std::string> messages;  // "message <- source"
std::vector<startEvent> starts;
int completions = 0;
// Starts ("start " and the address) and completions ("completed") in their order.
std::vector<std::string> sequence;

void recordMessage(const char16_t* message, const char16_t* source) {
    messages.push_back(utf16ToUtf8(message) + " <- " + utf16ToUtf8(source));
}
void recordCompletion() {
    ++completions;
    sequence.push_back("completed");
}
void recordStart(const char16_t* uri, bool user, bool redirected, navigationKind kind) {
    starts.push_back({utf16ToUtf8(uri), user, redirected, kind});
    sequence.push_back("start " + utf16ToUtf8(uri));
}

// Dispatches GTK's events until `done` holds or `seconds` have passed.
bool waitFor(const std::function<bool()>& done, int seconds = 20) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    }
    return true;
}

bool hasMessage(const std::string& text) {
    for (const auto& m : messages)
        if (m == text) return true;
    return false;
}

bool hasMessageStarting(const std::string& prefix) {
    for (const auto& m : messages)
        if (m.starts_with(prefix)) return true;
    return false;
}

// The test pages, by path.
std::string pageFor(const std::string& path) {
    if (path == "/isolated")
        return "<title>x</title><script>document.title = 'webkit:' + typeof window.webkit + ' chrome:' + "
               "typeof window.chrome;</script><p>four</p>";
    if (path == "/push")
        return "<title>push</title><script>addEventListener('load', function () { setTimeout(function () {"
               " history.pushState({}, '', '/pushed?a=1'); }, 900); });</script>";
    if (path == "/early")
        return "<title>early</title><script>history.pushState({}, '', '/pushed-early');</script>";
    if (path == "/forward")
        return "<title>fwd</title><script>setTimeout(function () { location.replace('/landed'); }, 50);</script>";
    // Starts a slow load, then another that cancels it.
    if (path == "/cancels")
        return "<title>cancels</title><script>addEventListener('load', function () { location.href = '/slow';"
               " setTimeout(function () { location.href = '/plain'; }, 300); });</script>";
    // Opens a pop-up at once; the test lets pages open windows by themselves.
    if (path == "/opens") return "<title>opens</title><script>window.open('/asks', 'p', 'width=300,height=300');</script>";
    // Asks for the location, and shows the answer in its title.
    if (path == "/asks")
        return "<title>asks</title><script>navigator.geolocation.getCurrentPosition("
               "function () { document.title = 'located'; }, function (e) { document.title = 'refused ' + e.code; });"
               "</script>";
    return "<title>plain</title><p>plain</p>";
}

// A one-page-per-request HTTP server on a free port of 127.0.0.1. Each
// connection has a thread of its own: the engine opens connections ahead of
// its requests, and a read that waits must not hold up the others.
gboolean onIncoming(GThreadedSocketService*, GSocketConnection* connection, GObject*, gpointer) {
    GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(connection));
    char buffer[4096];
    const gssize n = g_input_stream_read(in, buffer, sizeof buffer - 1, nullptr, nullptr);
    std::string request(buffer, n > 0 ? size_t(n) : 0);
    const size_t start = request.find(' ') + 1;
    const std::string path = request.substr(start, request.find_first_of(" ?", start) - start);
    // "/slow" is answered late enough for another load to cancel it.
    if (path == "/slow") g_usleep(3 * G_USEC_PER_SEC);
    const std::string body = pageFor(path);
    // "/moved" is a server's redirect to "/plain".
    const std::string status = path == "/moved" ? "302 Found\r\nLocation: /plain" : "200 OK";
    const std::string response = "HTTP/1.1 " + status +
                                 "\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                                 std::to_string(body.size()) + "\r\n\r\n" + body;
    GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection));
    g_output_stream_write_all(out, response.data(), response.size(), nullptr, nullptr, nullptr);
    g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
    return TRUE;
}

class HostTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        service = g_threaded_socket_service_new(8);
        port = g_socket_listener_add_any_inet_port(G_SOCKET_LISTENER(service), nullptr, nullptr);
        g_signal_connect(service, "run", G_CALLBACK(onIncoming), nullptr);
        g_socket_service_start(service);
        data = g_dir_make_tmp("quorvan-host-XXXXXX", nullptr);
        host = newGtkWebHost(data, data, pageScript, recordMessage, recordCompletion, recordStart);
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
        // In a box, as in the program's window: a pop-up takes the page's place there.
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(host->view), TRUE, TRUE, 0);
        gtk_container_add(GTK_CONTAINER(window), box);
        gtk_widget_show_all(window);
    }

    void SetUp() override {
        messages.clear();
        starts.clear();
        sequence.clear();
        completions = 0;
    }

    static std::string address(const std::string& path) {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }

    // Loads `path` as the program does and waits for its completion.
    static void load(const std::string& path) {
        host->navigate(address(path));
        ASSERT_TRUE(waitFor([] { return completions > 0; })) << path;
    }

    static inline GSocketService* service = nullptr;
    static inline guint16 port = 0;
    static inline char* data = nullptr;
    static inline gtkWebHost* host = nullptr;
    static inline GtkWidget* window = nullptr;
};

// The page's scripts see neither the channel nor the adapter; the script's
// reports carry the document's own address.
TEST_F(HostTest, ReportsComeFromTheIsolatedWorldWithTheDocumentsAddress) {
    load("/isolated");
    const std::string url = address("/isolated");
    EXPECT_TRUE(hasMessage("quorvan-url:" + url + " <- " + url));
    ASSERT_TRUE(waitFor([] { return hasMessageStarting("quorvan-info:"); }));
    EXPECT_TRUE(hasMessage("quorvan-info:webkit:undefined chrome:undefined | text=4 | viewport=800x600 <- " + url))
        << (messages.empty() ? "" : messages.back());
    ASSERT_FALSE(starts.empty());
    EXPECT_EQ(starts[0].uri, url);
    EXPECT_TRUE(starts[0].user) << "the program's own load";
    EXPECT_EQ(completions, 1);
}

TEST_F(HostTest, AnAddressChangedByPushStateIsReported) {
    load("/push");
    const std::string pushed = address("/pushed?a=1");
    ASSERT_TRUE(waitFor([&] { return hasMessage("quorvan-url:" + pushed + " <- " + pushed); }));
    EXPECT_EQ(starts.size(), 1u) << "no load for a pushed address";
}

// While the page loads, the view's address may also be a load's that is
// about to start; a pushed one is reported once the page has loaded.
TEST_F(HostTest, AnAddressPushedWhileThePageLoadsIsReportedOnceLoaded) {
    load("/early");
    const std::string url = address("/early"), pushed = address("/pushed-early");
    EXPECT_TRUE(hasMessage("quorvan-url:" + url + " <- " + url));
    EXPECT_TRUE(hasMessage("quorvan-url:" + pushed + " <- " + pushed));
    EXPECT_EQ(starts.size(), 1u) << "no load for a pushed address";
}

// A script that sends the browser on is the page's doing, not the user's.
TEST_F(HostTest, APageForwardingByItselfStartsANavigationOfItsOwn) {
    load("/forward");
    ASSERT_TRUE(waitFor([] { return starts.size() >= 2 && completions >= 2; }));
    EXPECT_TRUE(starts[0].user);
    EXPECT_EQ(starts[1].uri, address("/landed"));
    EXPECT_FALSE(starts[1].user);
    EXPECT_FALSE(starts[1].redirected);
}

// A server's redirect belongs to the load it redirects, and is marked so.
TEST_F(HostTest, AServersRedirectIsMarkedAsOne) {
    load("/moved");
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0].uri, address("/moved"));
    EXPECT_TRUE(starts[0].user);
    EXPECT_FALSE(starts[0].redirected);
    EXPECT_EQ(starts[1].uri, address("/plain"));
    EXPECT_TRUE(starts[1].redirected);
    EXPECT_EQ(completions, 1);
}

std::string closedAddress() {
    GSocketListener* closed = g_socket_listener_new();
    const guint16 closedPort = g_socket_listener_add_any_inet_port(closed, nullptr, nullptr);
    g_socket_listener_close(closed);
    g_object_unref(closed);
    return "http://127.0.0.1:" + std::to_string(closedPort) + "/";
}

// A load that fails completes once; the engine's error page that follows is
// neither a navigation nor a completion: a refused connection, and an
// address the engine cannot show (a policy error that it does not leave silent).
TEST_F(HostTest, AFailedLoadCompletesOnceAndItsErrorPageIsUnseen) {
    for (const std::string& failing : {closedAddress(), std::string("quorvan-no-such-scheme:page")}) {
        SCOPED_TRACE(failing);
        starts.clear();
        completions = 0;
        host->navigate(failing);
        ASSERT_TRUE(waitFor([] { return completions > 0; }));
        // Time for the error page's own load, which must stay unseen.
        waitFor([] { return completions > 1; }, 3);
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(starts.size(), 1u);
        // The program goes on: the next load is seen as usual.
        completions = 0;
        load("/plain");
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(starts.size(), 2u);
    }
}

// A load that a new one cancels, by the program or by the page, is no
// failure to show: the new load is seen, started and completed.
TEST_F(HostTest, ALoadCancelledByTheNextDoesNotHideIt) {
    const std::string plain = address("/plain");
    const auto cancelledByProgram = [] {
        host->navigate(address("/slow"));
        ASSERT_TRUE(waitFor([] { return !starts.empty() && starts.back().uri == address("/slow"); }));
        host->navigate(address("/plain"));
    };
    const auto cancelledByPage = [] { host->navigate(address("/cancels")); };
    for (const auto& [by, cancel] : {std::pair{"the program", std::function<void()>(cancelledByProgram)},
                                     std::pair{"the page", std::function<void()>(cancelledByPage)}}) {
        SCOPED_TRACE(by);
        completions = 0;
        load("/isolated");
        sequence.clear();
        cancel();
        const auto plainLoaded = [&] {
            return sequence.size() >= 2 && sequence[sequence.size() - 2] == "start " + plain &&
                   sequence.back() == "completed";
        };
        EXPECT_TRUE(waitFor(plainLoaded, 15)) << testing::PrintToString(sequence);
        EXPECT_FALSE(host->onErrorPage);
        EXPECT_TRUE(waitFor([] { return !webkit_web_view_is_loading(host->view); }));
        EXPECT_TRUE(plainLoaded()) << testing::PrintToString(sequence);
    }
}

// The web process ends while the error page loads, which then never
// finishes: the page loaded again is seen as usual.
TEST_F(HostTest, AnErrorPageThatNeverFinishesDoesNotHideTheNextLoad) {
    host->navigate(closedAddress());
    ASSERT_TRUE(waitFor([] { return host->onErrorPage; }));
    webkit_web_view_terminate_web_process(host->view);
    completions = 0;
    load("/plain");
    EXPECT_EQ(completions, 1);
    ASSERT_FALSE(starts.empty());
    EXPECT_EQ(starts.back().uri, address("/plain"));
}

std::vector<GtkWidget*> followed;
void recordFollowed(GtkWidget* view) { followed.push_back(view); }

// The text of each permission question, which is denied once read.
std::vector<std::string> questions;
gboolean answerQuestions(gpointer) {
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next) {
        if (!GTK_IS_MESSAGE_DIALOG(w->data) || !gtk_widget_get_visible(GTK_WIDGET(w->data))) continue;
        char* text = nullptr;
        g_object_get(w->data, "text", &text, nullptr);
        questions.push_back(text ? text : "");
        g_free(text);
        gtk_dialog_response(GTK_DIALOG(w->data), GTK_RESPONSE_REJECT);
    }
    g_list_free(windows);
    return G_SOURCE_CONTINUE;
}

std::string title(WebKitWebView* view) {
    const char* t = webkit_web_view_get_title(view);
    return t ? t : "";
}

// A pop-up is set up as the page's view is: the page's own settings object
// (how pages are drawn among them), its permission questions, the window's
// following (full screen), and a window it opens in turn, which keeps it as
// its opener.
TEST_F(HostTest, APopUpHasThePagesSettingsAndHandlers) {
    followed.clear();
    questions.clear();
    host->followViews(recordFollowed);
    ASSERT_EQ(followed, std::vector<GtkWidget*>{GTK_WIDGET(host->view)});
    WebKitSettings* settings = webkit_web_view_get_settings(host->view);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
    const guint answering = g_timeout_add(50, answerQuestions, nullptr);
    load("/opens");
    ASSERT_TRUE(waitFor([] { return host->popup && gtk_widget_get_visible(GTK_WIDGET(host->popup)); }));
    WebKitWebView* popup = host->popup;
    EXPECT_EQ(webkit_web_view_get_settings(popup), settings);
    EXPECT_EQ(followed, (std::vector<GtkWidget*>{GTK_WIDGET(host->view), GTK_WIDGET(popup)}));
    // Asked in the user's words, and denied.
    EXPECT_TRUE(waitFor([&] { return title(popup).starts_with("refused"); })) << title(popup);
    EXPECT_EQ(questions, std::vector<std::string>{"127.0.0.1 wants to know your location."});

    webkit_web_view_evaluate_javascript(popup, "window.open('/plain', 'q', 'width=200,height=200')", -1, nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(waitFor([&] {
        return host->popup != popup && host->popup && gtk_widget_get_visible(GTK_WIDGET(host->popup)) &&
               title(host->popup) == "plain";
    }));
    webkit_web_view_evaluate_javascript(host->popup, "document.title = String(!!window.opener)", -1, nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(waitFor([] { return title(host->popup) == "true"; })) << "the new pop-up's opener";
    EXPECT_EQ(followed.size(), 3u);

    g_source_remove(answering);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    closePopup(*host);
    host->followView = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
