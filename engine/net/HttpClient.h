#pragma once
// HTTP requests that never hold up a frame: send() hands a request to a worker thread, and
// deliver(), called on the main thread at the start of a frame, runs the callbacks of those that
// have finished. Each request is made by a helper process (wheelie-http, beside the game binary)
// with libcurl: the game itself never loads the HTTP, TLS and crypto libraries, a few MB that
// most runs, without a leaderboard server, would carry for nothing. TLS peers are always
// verified; only http and https are
// spoken; redirects are not followed; every request has a connect and a total time limit and a
// cap on the reply's size.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace engine {

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;  // {"Authorization", "Bearer ..."}
    std::string body;
    // Sent as the body instead of `body` when set: read by the worker, so a large body costs the
    // caller nothing. A file that cannot be read fails the request.
    std::filesystem::path bodyFile;
    double connectTimeout = 5;  // s
    double timeout = 15;        // s, the whole exchange
    size_t maxReplyBytes = 4u << 20;
};

struct HttpResponse {
    int status = 0;  // 0: no reply came (error says why)
    std::string body;
    std::string error;              // "cannot connect ...", "timed out ...": empty when a reply came
    std::optional<int> retryAfter;  // s, from a Retry-After header in seconds
    bool reached() const { return status != 0; }
};

class HttpClient {
public:
    using Callback = std::function<void(const HttpResponse&)>;

    static constexpr const char* kHelperName = "wheelie-http";
    // The helper beside this process's binary, else the build tree's.
    static std::filesystem::path defaultHelper();

    explicit HttpClient(std::filesystem::path helper = defaultHelper());
    ~HttpClient();  // requests still running are cut short; their callbacks do not run
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Queues a request; `done` runs later inside deliver(), on the caller's thread.
    void send(HttpRequest request, Callback done);
    // Runs the callbacks of the requests finished since the last call; returns how many ran.
    int deliver();
    // Requests sent whose callbacks have not run yet.
    size_t pending() const;
    // Waits until every request sent has finished or `limit` has passed, then delivers. True when
    // nothing is left pending. For the end of a run only: it blocks.
    bool finish(std::chrono::milliseconds limit);

private:
    struct Job {
        HttpRequest request;
        Callback done;
        HttpResponse response;
    };
    void work();

    std::filesystem::path helper_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;      // the worker: a job or the stop
    std::condition_variable finished_;  // finish(): a job completed
    std::deque<Job> waiting_;
    std::deque<Job> completed_;
    size_t pending_ = 0;  // main thread only
    bool stop_ = false;
    std::atomic<bool> stopping_{false};  // read by a transfer in progress
    std::thread worker_;                 // started by the first send
};

// The text of a URL's query or path part with everything but unreserved characters escaped.
std::string urlEscape(const std::string& text);

}  // namespace engine
