// The HTTP client against a fake server on loopback: what goes out, what comes back, on which
// thread the answer arrives, and the failures a game meets (nobody listening, a slow server, a
// huge reply, a scheme that is not HTTP).
#include "net/FakeServer.h"

#include "engine/net/HttpClient.h"
#include "engine/net/HttpWire.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>

using engine::HttpClient;
using engine::HttpRequest;
using engine::HttpResponse;

namespace {

// Leaves the method at the default of HttpRequest, which shows up as GET in the error text of the
// last test.
HttpRequest get(const std::string& url) {
    HttpRequest r;
    r.url = url;
    return r;
}

HttpRequest post(const std::string& url) {
    HttpRequest r = get(url);
    r.method = "POST";
    return r;
}

// Sends one request and waits for its callback, which finish runs on this thread. If no answer
// comes within 20 seconds the expectation fails and a default response is returned, so the
// caller's own checks still have something to compare.
HttpResponse exchange(HttpClient& client, HttpRequest r) {
    std::optional<HttpResponse> got;
    client.send(std::move(r), [&](const HttpResponse& res) { got = res; });
    EXPECT_TRUE(client.finish(std::chrono::seconds(20)));
    return got.value_or(HttpResponse{});
}

}  // namespace

TEST(HttpClient, SendsMethodHeadersAndBodyAndReadsTheReply) {
    FakeServer server;
    // Echoes two headers and the body joined by bars, so one comparison of the reply covers what
    // went out and what came back.
    server.http.Post("/v1/rides", [](const httplib::Request& req, httplib::Response& res) {
        res.status = 202;
        res.set_content(
            req.get_header_value("Authorization") + "|" + req.get_header_value("Content-Type") + "|" + req.body,
            "text/plain");
    });
    server.http.Get("/busy", [](const httplib::Request&, httplib::Response& res) {
        res.status = 429;
        res.set_header("Retry-After", "7");
    });
    server.start();
    HttpClient client;

    HttpRequest ride = post(server.url() + "/v1/rides");
    ride.headers = {{"Authorization", "Bearer abc"}, {"Content-Type", "application/json"}};
    // Long enough to show that neither direction cuts off a big body, since the echo must return
    // all 300000 bytes.
    ride.body = std::string(300000, 'x');
    const HttpResponse r = exchange(client, ride);
    EXPECT_EQ(r.status, 202);
    EXPECT_EQ(r.body, "Bearer abc|application/json|" + std::string(300000, 'x'));
    EXPECT_TRUE(r.error.empty());
    // The same body from a file, read by the worker.
    const auto file = std::filesystem::temp_directory_path() / ("wheelie_body_" + std::to_string(::getpid()));
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // worker opens it.
    std::ofstream(file, std::ios::binary) << std::string(300000, 'x');
    // With the body emptied, the echo can match the earlier reply only if the file's bytes were
    // sent.
    ride.body.clear();
    ride.bodyFile = file;
    EXPECT_EQ(exchange(client, ride).body, r.body);
    std::filesystem::remove(file);

    // An HTTP error status is still an answer: 429 and 404 arrive in status, and the Retry-After
    // header arrives as a number.
    const HttpResponse busy = exchange(client, get(server.url() + "/busy"));
    EXPECT_EQ(busy.status, 429);
    EXPECT_EQ(busy.retryAfter, 7);
    EXPECT_EQ(exchange(client, get(server.url() + "/nothing")).status, 404);
}

TEST(HttpClient, AnswersArriveOnlyInDeliverOnTheCallersThread) {
    FakeServer server;
    server.http.Get("/a", [](const httplib::Request&, httplib::Response& res) { res.set_content("a", "text/plain"); });
    server.start();
    HttpClient client;
    // Starts as the id of no thread, so the comparison at the end also fails if the callback did
    // not run.
    std::thread::id ranOn;
    int calls = 0;
    client.send(get(server.url() + "/a"), [&](const HttpResponse&) {
        ranOn = std::this_thread::get_id();
        ++calls;
    });
    // The request counts as pending until its callback has run, not just until the reply is in.
    EXPECT_EQ(client.pending(), 1u);
    // Gives the loopback exchange time to end, so that zero calls afterwards means the answer is
    // held back and not merely late.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(calls, 0);  // finished on the worker, but not delivered
    EXPECT_TRUE(client.finish(std::chrono::seconds(20)));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_EQ(client.pending(), 0u);
}

// The server holds its answer until the test lets it go: if send() or deliver() waited for the
// network, the test would never get to let it go.
TEST(HttpClient, ASlowServerHoldsUpNeitherSendNorDeliver) {
    // These three are declared before the server and so destroyed after it; the handler uses them
    // by reference until the server has stopped.
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    FakeServer server;
    server.http.Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return release; });
        res.set_content("late", "text/plain");
    });
    server.start();
    HttpClient client;
    std::optional<HttpResponse> got;
    client.send(get(server.url() + "/slow"), [&](const HttpResponse& r) { got = r; });
    // Ten calls stand in for ten frames of a game, each returning with nothing delivered while the
    // handler waits.
    for (int frame = 0; frame < 10; ++frame) EXPECT_EQ(client.deliver(), 0);
    EXPECT_FALSE(got);
    {
        // The handler tests release under the same mutex, so the notification cannot slip in
        // between its test and its sleep. A handler that starts later finds release already true
        // and does not wait.
        std::lock_guard<std::mutex> lock(m);
        release = true;
    }
    cv.notify_all();
    // Asserted rather than expected, because got is dereferenced below.
    ASSERT_TRUE(client.finish(std::chrono::seconds(20)));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->body, "late");
}

TEST(HttpClient, FailuresComeBackAsErrorsNamingTheRequest) {
    FakeServer server;
    server.http.Get("/stall", [](const httplib::Request&, httplib::Response& res) {
        // Five times the 0.3 second timeout that the stall request sets, so the client gives up
        // well before the answer.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        res.set_content("late", "text/plain");
    });
    server.http.Get("/huge", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(100000, 'y'), "text/plain");
    });
    server.start();
    HttpClient client;
    const std::string nobody = "http://127.0.0.1:" + std::to_string(closedPort()) + "/v1/players";

    // A request that must fail and a piece of text its error must contain.
    struct Case {
        HttpRequest request;
        const char* says;
    };
    HttpRequest stall = get(server.url() + "/stall");
    stall.timeout = 0.3;
    HttpRequest huge = get(server.url() + "/huge");
    // The reply has 100000 bytes, a hundred times this limit.
    huge.maxReplyBytes = 1000;
    // Goes to a live server, so a failed connection cannot be what stops it; the unreadable body
    // file must be.
    HttpRequest noBody = post(server.url() + "/huge");
    noBody.bodyFile = "/nonexistent/ride.json";
    for (const Case& c :
         {Case{post(nobody), "cannot connect"}, Case{stall, "timed out"},
          Case{noBody, "the body /nonexistent/ride.json cannot be read"}, Case{huge, "larger than 1000 bytes"},
          Case{get("file:///etc/passwd"), ""}, Case{get("not a url"), ""}}) {
        // One client takes all the cases in turn, so a failure must not spoil the requests after
        // it.
        const HttpResponse r = exchange(client, c.request);
        EXPECT_EQ(r.status, 0) << c.request.url;
        EXPECT_FALSE(r.reached());
        EXPECT_NE(r.error.find(c.request.url), std::string::npos) << r.error;
        EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
        // Holds for the oversized reply too: none of its bytes are handed over as a partial body.
        EXPECT_TRUE(r.body.empty());
    }
}

TEST(HttpClient, GoingAwayCutsARequestShortWithoutItsCallback) {
    FakeServer server;
    server.http.Get("/stall", [](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        res.set_content("late", "text/plain");
    });
    server.start();
    // Lives outside the block, so it can be read once the client is gone.
    bool called = false;
    {
        HttpClient client;
        client.send(get(server.url() + "/stall"), [&](const HttpResponse&) { called = true; });
        client.send(get(server.url() + "/stall"), [&](const HttpResponse&) { called = true; });
        // Lets the requests get under way, while the two-second handler keeps both from being
        // answered before the client is destroyed.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_FALSE(called);
}

TEST(HttpClient, EscapesTextForAUrl) {
    EXPECT_EQ(engine::urlEscape("a-Z_0.~"), "a-Z_0.~");
    // Slashes and dots show the use for path parts: the slash is escaped, so the text stays one
    // segment. A space becomes %20, not a plus sign.
    EXPECT_EQ(engine::urlEscape("../x y?&=/"), "..%2Fx%20y%3F%26%3D%2F");
}

// A self-signed certificate is what a man in the middle would show: the client must refuse it.
TEST(HttpClient, RefusesAServerWhoseCertificateIsNotTrusted) {
    const auto dir = std::filesystem::temp_directory_path() / ("wheelie_tls_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string cert = (dir / "cert.pem").string(), key = (dir / "key.pem").string();
    // The -nodes option leaves the key without a passphrase, as the server below is given none.
    const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -days 1 -keyout " + key +
                             " -out " + cert + " >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) GTEST_SKIP() << "no openssl command to make a certificate";
    httplib::SSLServer tls(cert.c_str(), key.c_str());
    tls.Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("secret", "text/plain"); });
    const int port = tls.bind_to_any_port("127.0.0.1");
    // listen_after_bind blocks until stop is called, so it needs a thread of its own. FakeServer
    // does not serve here because it wraps the plain HTTP server.
    std::thread serving([&] { tls.listen_after_bind(); });
    while (!tls.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    HttpClient client;
    const HttpResponse r = exchange(client, get("https://127.0.0.1:" + std::to_string(port) + "/"));
    // Must come before the join, which would otherwise wait forever. Both are done before the
    // expectations, so the thread is finished whatever they find.
    tls.stop();
    serving.join();
    std::filesystem::remove_all(dir);
    EXPECT_EQ(r.status, 0);
    // The handler's text must not reach the caller, even along with an error.
    EXPECT_TRUE(r.body.empty());
    EXPECT_NE(r.error.find("TLS certificate was not accepted"), std::string::npos) << r.error;
}

// What crosses to the helper process and back keeps every byte: line breaks and NULs in bodies,
// headers in order, the limits, and the retry hint.
TEST(HttpClient, RequestsAndResponsesCrossToTheHelperWhole) {
    // Nothing is sent in this test; the request only goes through the encoder and back.
    HttpRequest r = post("http://127.0.0.1:9/v1/rides?x=1");
    r.headers = {{"Authorization", "Bearer t0k\"en"}, {"Content-Type", "application/json"}};
    // The length is spelled out because a string made from the literal alone would end at the NUL:
    // 7 for the object, 2 line breaks, 4, the NUL and 4 make 18.
    r.body = std::string("{\"a\":1}\n\nline\0tail", 18);
    r.connectTimeout = 2.5;
    r.timeout = 7;
    r.maxReplyBytes = 1234;
    const std::optional<HttpRequest> back = engine::decodeRequest(engine::encodeRequest(r));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->method, r.method);
    EXPECT_EQ(back->url, r.url);
    EXPECT_EQ(back->headers, r.headers);
    EXPECT_EQ(back->body, r.body);
    EXPECT_EQ(back->connectTimeout, 2.5);
    EXPECT_EQ(back->timeout, 7);
    EXPECT_EQ(back->maxReplyBytes, 1234u);

    HttpResponse res;
    res.status = 429;
    res.body = std::string("\n\0x", 3);
    res.retryAfter = 30;
    const std::optional<HttpResponse> got = engine::decodeResponse(engine::encodeResponse(res));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status, 429);
    EXPECT_EQ(got->body, res.body);
    EXPECT_EQ(got->retryAfter, 30);
    EXPECT_TRUE(got->error.empty());

    // Among these are a head that is an array and a status that is text; decoding answers with an
    // empty optional instead of throwing.
    for (const char* bad : {"", "no head line", "[1]\nbody", "{\"status\": \"x\"}\n"})
        EXPECT_FALSE(engine::decodeResponse(bad)) << bad;
}

TEST(HttpClient, AMissingHelperFailsTheRequestWithAMessage) {
    // The argument is the helper's path. The error must name both the request and this path, so a
    // reader can tell a broken installation from a network fault.
    HttpClient client("/nonexistent/wheelie-http");
    const HttpResponse r = exchange(client, get("http://127.0.0.1:9/"));
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.error.find("GET http://127.0.0.1:9/"), std::string::npos) << r.error;
    EXPECT_NE(r.error.find("/nonexistent/wheelie-http"), std::string::npos) << r.error;
}
