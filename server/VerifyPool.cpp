#include "server/VerifyPool.h"

#include "engine/core/JsonRead.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <deque>

extern char** environ;

namespace server {

namespace {

using Clock = std::chrono::steady_clock;

int millisecondsUntil(Clock::time_point t) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// One verifier process and its two pipes.
class VerifierProcess {
public:
    explicit VerifierProcess(const VerifyPoolSettings& s) : s_(s) {}
    ~VerifierProcess() { stop(); }

    // Hands a job over; false when the verifier failed (it is stopped, and started again by the
    // next send). Jobs are played in the order sent.
    bool send(const Job& job) {
        if (pid_ <= 0 && !start()) return false;
        // The replay is stored as compact JSON: one line, passed on as it is.
        const std::string line =
            engine::Json{{"level", job.level}, {"distance", job.distance}}.dump() + "\n" + job.replay + "\n";
        if (write(line, Clock::now() + std::chrono::seconds(s_.limits.wallSeconds + 5))) return true;
        stop();
        return false;
    }

    // The verdict on the oldest job sent; nullopt when the verifier failed (it is stopped).
    std::optional<Verdict> receive() {
        if (pid_ > 0)
            if (std::optional<std::string> answer =
                    readLine(Clock::now() + std::chrono::seconds(s_.limits.wallSeconds + 5))) {
                try {
                    return verdictFromJson(engine::parseJsonText(*answer, "verdict"));
                } catch (const std::exception&) {}
            }
        stop();
        return std::nullopt;
    }

private:
    const VerifyPoolSettings& s_;
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    std::string buffered_;

    bool start() {
        int toChild[2], fromChild[2];
        if (pipe2(toChild, O_CLOEXEC) != 0) return false;
        if (pipe2(fromChild, O_CLOEXEC) != 0) {
            close(toChild[0]);
            close(toChild[1]);
            return false;
        }
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&fa, fromChild[1], 1);
        const std::string exe = s_.exe.string(), assets = s_.assets.string(),
                          cpu = std::to_string(s_.limits.cpuSeconds), wall = std::to_string(s_.limits.wallSeconds),
                          memory = std::to_string(s_.limits.memoryBytes >> 20);
        const char* args[] = {exe.c_str(), "--verifier",    "--assets",   assets.c_str(),    "--verify-cpu",
                              cpu.c_str(), "--verify-wall", wall.c_str(), "--verify-memory", memory.c_str()};
        std::vector<char*> argv;
        for (const char* a : args) argv.push_back(const_cast<char*>(a));
        argv.push_back(nullptr);
        const int rc = posix_spawn(&pid_, exe.c_str(), &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        close(toChild[0]);
        close(fromChild[1]);
        // Room for the next job beside the one being played (the call fails quietly where the
        // system allows less; the write then waits its turn).
        fcntl(toChild[1], F_SETPIPE_SZ, 2 << 20);
        in_ = toChild[1];
        out_ = fromChild[0];
        if (rc != 0) {
            std::fprintf(stderr, "wheelie-server: cannot start a verifier (%s)\n", exe.c_str());
            pid_ = -1;
            stop();
            return false;
        }
        return true;
    }

    void stop() {
        if (in_ >= 0) close(in_);
        if (out_ >= 0) close(out_);
        in_ = out_ = -1;
        buffered_.clear();
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {}
        }
        pid_ = -1;
    }

    bool write(const std::string& line, Clock::time_point deadline) {
        for (size_t done = 0; done < line.size();) {
            pollfd p{in_, POLLOUT, 0};
            const int ready = poll(&p, 1, millisecondsUntil(deadline));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return false;
            const ssize_t n = ::write(in_, line.data() + done, line.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

    std::optional<std::string> readLine(Clock::time_point deadline) {
        for (;;) {
            if (const size_t nl = buffered_.find('\n'); nl != std::string::npos) {
                std::string line = buffered_.substr(0, nl);
                buffered_.erase(0, nl + 1);
                return line;
            }
            if (buffered_.size() > (1u << 20)) return std::nullopt;
            pollfd p{out_, POLLIN, 0};
            const int ready = poll(&p, 1, millisecondsUntil(deadline));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return std::nullopt;
            char buf[4096];
            const ssize_t n = read(out_, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return std::nullopt;
            buffered_.append(buf, static_cast<size_t>(n));
        }
    }
};

// A reason as the database keeps it: printable ASCII (a replay may put any bytes in the scene
// name a reason quotes), and short.
std::string storable(const std::string& reason) {
    std::string out;
    for (const char c : reason.substr(0, 400)) out += c >= 0x20 && c < 0x7f ? c : '?';
    return out;
}

}  // namespace

VerifyPool::VerifyPool(Storage& storage, VerifyPoolSettings settings)
    : storage_(storage), settings_(std::move(settings)) {
    for (int i = 0; i < settings_.threads; ++i) threads_.emplace_back([this] { work(); });
}

VerifyPool::~VerifyPool() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void VerifyPool::wake() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        ++wakes_;
    }
    wake_.notify_one();
}

// The verifier always has the next ride waiting behind the one it plays, so claiming,
// passing on and recording happen while it plays rather than between rides.
void VerifyPool::work() {
    VerifierProcess verifier(settings_);
    std::deque<Job> sent;  // verdicts pending, oldest first
    long long seen = 0;
    auto finish = [this](const Job& job, const std::optional<Verdict>& v) {
        try {
            if (v)
                storage_.finishJob(job.ride, v->verified, storable(v->reason));
            else
                storage_.finishJob(job.ride, false, "the server could not verify the ride; send it again later");
        } catch (const StorageError& e) {
            std::fprintf(stderr, "wheelie-server: ride %lld: %s\n", static_cast<long long>(job.ride), e.what());
        }
    };
    // After the verifier failed: the rides it held go once more to a fresh one.
    auto sendAgain = [&] {
        std::deque<Job> again;
        again.swap(sent);
        for (Job& j : again) {
            if (verifier.send(j))
                sent.push_back(std::move(j));
            else
                finish(j, std::nullopt);
        }
    };
    while (!stopping_) {
        while (sent.size() < 2) {
            std::optional<Job> job;
            try {
                job = storage_.claimJob(settings_.staleSeconds);
            } catch (const StorageError& e) {
                std::fprintf(stderr, "wheelie-server: verification: %s\n", e.what());
            }
            if (!job) break;
            sent.push_back(std::move(*job));
            if (!verifier.send(sent.back())) sendAgain();
        }
        if (sent.empty()) {
            std::unique_lock<std::mutex> hold(lock_);
            wake_.wait_for(hold, std::chrono::milliseconds(settings_.pollMilliseconds),
                           [&] { return stopping_ || wakes_ != seen; });
            seen = wakes_;
            continue;
        }
        const std::optional<Verdict> v = verifier.receive();
        finish(sent.front(), v);
        sent.pop_front();
        if (!v) sendAgain();
    }
}

}  // namespace server
