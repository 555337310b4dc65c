/*
 * Carries each request from send() through a queue to one worker thread, which runs them one at a
 * time, and back through a second queue to deliver(). For each job perform() spawns a helper,
 * writes the encoded request to a socket pair that serves as its stdin and stdout, reads the reply
 * up to end of stream and reaps the process. mutex_ guards both queues and stop_, while pending_
 * is touched without it, so send(), deliver(), pending() and finish() belong on one thread.
 * Failures come back as a response with status 0 and an error text.
 */
#include "engine/net/HttpClient.h"

#include "engine/net/HttpWire.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>

extern char** environ;

namespace engine {

namespace {

constexpr size_t kMaxBodyFileBytes = 16u << 20;

// A request's body from its file; false (with the error set) when it cannot be read.
bool readBody(HttpRequest& r, HttpResponse& response) {
    if (r.bodyFile.empty()) return true;
    std::error_code ec;
    const auto size = std::filesystem::file_size(r.bodyFile, ec);
    std::ifstream in(r.bodyFile, std::ios::binary);
    // ec is tested as well as the size, because a failed file_size returns the largest value of
    // its type and not a usable length.
    if (ec || !in || size > kMaxBodyFileBytes) {
        response.error = r.method + " " + r.url + ": the body " + r.bodyFile.string() + " cannot be read";
        return false;
    }
    r.body.assign(static_cast<size_t>(size), '\0');
    in.read(r.body.data(), static_cast<std::streamsize>(size));
    // A file that shrank after its size was taken gives a short read, which must fail here or the
    // body would end in zero bytes.
    if (in.gcount() != static_cast<std::streamsize>(size)) {
        response.error = r.method + " " + r.url + ": the body " + r.bodyFile.string() + " cannot be read";
        return false;
    }
    return true;
}

bool sendAll(int fd, const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
        // Without MSG_NOSIGNAL, a helper that exits early would raise SIGPIPE, which by default
        // ends the whole process; this way send just returns an error.
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The helper's answer, read until it closes its end; false when `stop` came first, the helper
// overran the reply's cap or the wait outlasted `limit`.
bool receiveAll(int fd, std::string& out, size_t cap, std::chrono::steady_clock::time_point limit,
                const std::atomic<bool>& stop) {
    char buffer[65536];
    while (!stop.load()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        pollfd p{fd, POLLIN, 0};
        // Waking every 100 ms lets the loop look at stop and limit even while the helper stays
        // silent.
        const int ready = ::poll(&p, 1, 100);
        if (ready < 0 && errno != EINTR) return false;
        if (ready <= 0) continue;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        out.append(buffer, static_cast<size_t>(n));
        if (out.size() > cap) return false;
    }
    return false;
}

// One request through a helper process of its own, which alone loads libcurl and TLS.
HttpResponse perform(HttpRequest& r, const std::filesystem::path& helper, const std::atomic<bool>& stop) {
    HttpResponse response;
    if (!readBody(r, response)) return response;
    const std::string failed = r.method + " " + r.url + ": ";
    int ends[2];
    // Close-on-exec keeps the original descriptors out of the helper; the copies dup2 makes on
    // stdin and stdout lack the flag and stay open there.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        response.error = failed + "cannot start the HTTP helper (" + std::strerror(errno) + ")";
        return response;
    }
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, ends[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&files, ends[1], STDOUT_FILENO);
    const std::string program = helper.string();
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, program.c_str(), &files, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&files);
    ::close(ends[1]);
    // posix_spawn returns its error number directly, so the message uses spawned and not errno.
    if (spawned != 0) {
        ::close(ends[0]);
        response.error = failed + "cannot start the HTTP helper " + program + " (" + std::strerror(spawned) + ")";
        return response;
    }
    std::string reply;
    // The helper keeps the request's own time limits; this only guards against one that hangs.
    const auto limit = std::chrono::steady_clock::now() +
                       std::chrono::milliseconds(static_cast<long long>((r.connectTimeout + r.timeout + 10) * 1000));
    // The encoding carries no body length, so shutting down the write side is what marks the
    // request's end. The other direction stays open for the reply. With the default time limits,
    // limit lies 5 + 15 + 10 = 30 s ahead.
    const bool sent = sendAll(ends[0], encodeRequest(r)) && ::shutdown(ends[0], SHUT_WR) == 0;
    // The cap covers the whole encoded reply, so 64 KiB are added for the head line. End of stream
    // arrives only when no copy of ends[1] is left open, which is why this process closed its own
    // right after the spawn.
    const bool received = sent && receiveAll(ends[0], reply, r.maxReplyBytes + (64u << 10), limit, stop);
    ::close(ends[0]);
    // The kill must come before waitpid, which would otherwise block for as long as the abandoned
    // helper keeps running.
    if (!received) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    std::optional<HttpResponse> decoded;
    // Bytes from a helper that crashed or exited with an error are dropped, even if they would
    // decode.
    if (received && WIFEXITED(status) && WEXITSTATUS(status) == 0) decoded = decodeResponse(reply);
    if (!decoded) {
        response.error = failed + (stop.load() ? "cut short" : "the HTTP helper " + program + " gave no answer");
        return response;
    }
    return std::move(*decoded);
}

}  // namespace

std::filesystem::path HttpClient::defaultHelper() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const std::filesystem::path beside = self.parent_path() / kHelperName;
        if (std::filesystem::exists(beside, ec)) return beside;
    }
#ifdef WHEELIE_HTTP_HELPER
    // Tests and tools run from the build tree, away from the game binary.
    return WHEELIE_HTTP_HELPER;
#else
    return self.parent_path() / kHelperName;
#endif
}

HttpClient::HttpClient(std::filesystem::path helper) : helper_(std::move(helper)) {}

// stop_ is set under the mutex so that the worker cannot miss it between testing its condition and
// going to sleep. stopping_ is the copy that receiveAll polls without the lock. Requests still
// queued are dropped, and the join must finish before the members the worker uses are destroyed.
HttpClient::~HttpClient() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        stopping_.store(true);
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void HttpClient::send(HttpRequest request, Callback done) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        waiting_.push_back(Job{std::move(request), std::move(done), {}});
        // The new thread blocks on mutex_ in work() until this scope releases it, then finds the
        // job already queued.
        if (!worker_.joinable()) worker_ = std::thread([this] { work(); });
    }
    ++pending_;
    wake_.notify_one();
}

void HttpClient::work() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stop_ || !waiting_.empty(); });
        if (stop_) return;
        Job job = std::move(waiting_.front());
        waiting_.pop_front();
        // The lock is released for the whole exchange, so send() and deliver() never wait for the
        // network.
        lock.unlock();
        job.response = perform(job.request, helper_, stopping_);
        lock.lock();
        completed_.push_back(std::move(job));
        finished_.notify_all();
    }
}

int HttpClient::deliver() {
    std::deque<Job> done;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Taking the whole queue out lets the callbacks run without the mutex, so a callback may
        // call send() without deadlock.
        done.swap(completed_);
    }
    int n = 0;
    for (Job& job : done) {
        // Counted down before the callback, so pending() asked from inside it no longer includes
        // this request.
        --pending_;
        ++n;
        if (job.done) job.done(job.response);
    }
    return n;
}

size_t HttpClient::pending() const { return pending_; }

// Requests that callbacks send while this loop runs raise pending_ again and are waited for too,
// within the same deadline. Past the deadline the loop goes on only while deliver() still finds
// something to run.
bool HttpClient::finish(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (pending_ > 0) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            finished_.wait_until(lock, until, [this] { return !completed_.empty(); });
        }
        if (deliver() == 0 && std::chrono::steady_clock::now() >= until) break;
    }
    return pending_ == 0;
}

std::string urlEscape(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const char ch : text) {
        // isalnum is undefined for negative values and the shifts below need 0 to 255, hence the
        // unsigned byte. A space (0x20) becomes "%20", a slash (0x2F) "%2F".
        const auto c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace engine
