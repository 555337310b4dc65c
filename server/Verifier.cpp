/*
 * Runs the verifier process: it reads jobs from stdin, plays each in a forked child and writes one
 * verdict line per job to stdout. The child sets its own resource limits, calls checkRide and
 * sends its verdict as JSON through a pipe. The parent reads that pipe against a wall-clock
 * deadline, reaps the child, and makes a refusal from its exit status when no readable verdict
 * came. A crash or runaway replay thus costs one child, and the loop goes on to the next job.
 */
#include "server/Verifier.h"

#include "engine/core/JsonRead.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>

namespace server {

namespace {

void limit(int resource, rlim_t soft, rlim_t hard) {
    const rlimit r{soft, hard};
    setrlimit(resource, &r);
}

// In the forked process: limits, then the proof, then the verdict on `out`.
[[noreturn]] void playJob(int level, double distance, const std::string& replay, const std::filesystem::path& assets,
                          const app::PreparedData& prepared, const VerifyLimits& limits, int out) {
    // SIGXCPU at the soft limit says what happened; the hard one a second later is the backstop.
    limit(RLIMIT_CPU, static_cast<rlim_t>(limits.cpuSeconds), static_cast<rlim_t>(limits.cpuSeconds) + 1);
#ifndef WHEELIE_SANITIZE_BUILD
    // The address sanitizer reserves terabytes of address space up front.
    limit(RLIMIT_AS, static_cast<rlim_t>(limits.memoryBytes), static_cast<rlim_t>(limits.memoryBytes));
#endif
    // No core dump when a replay brings the process down.
    limit(RLIMIT_CORE, 0, 0);
    limit(RLIMIT_FSIZE, 16u << 20, 16u << 20);  // the replay's memory file; nothing else is written
    // Nothing the game prints may reach the verdicts on the verifier's stdout.
    const int devnull = open("/dev/null", O_RDWR);
    // Stdin is replaced as well, so the game can't read the jobs still waiting there.
    dup2(devnull, 0);
    dup2(devnull, 1);
    dup2(devnull, 2);
    // A forked child doesn't inherit this setting from the verifier, so it is made again.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    Verdict v;
    try {
        v = checkRide(replay, level, distance, assets, prepared);
    } catch (const std::exception& e) {
        v.reason = std::string("the replay could not be played: ") + e.what();
    }
    // The reason may hold bytes that aren't UTF-8, on which dump() would throw by default; replace
    // substitutes them.
    const std::string line = verdictJson(v).dump(-1, ' ', false, engine::Json::error_handler_t::replace) + "\n";
    for (size_t done = 0; done < line.size();) {
        const ssize_t n = write(out, line.data() + done, line.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    // Leaves without running exit handlers or flushing the stdio buffers copied from the parent.
    _exit(0);
}

Verdict refused(const std::string& why) {
    Verdict v;
    v.reason = why;
    return v;
}

// What a forked process that wrote no verdict died of, in words.
Verdict diedOf(int status, bool timedOut, const VerifyLimits& limits) {
    // Must be tested first: verify() kills a late child with SIGKILL, which would otherwise read
    // as a crash by signal 9.
    if (timedOut) return refused("the replay took longer than " + std::to_string(limits.wallSeconds) + " s to play");
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)
        return refused("the replay used more than " + std::to_string(limits.cpuSeconds) + " s of CPU time");
    if (WIFSIGNALED(status))
        return refused("playing the replay stopped the player process (signal " + std::to_string(WTERMSIG(status)) +
                       "; out of memory, or a fault the replay sets off)");
    return refused("playing the replay stopped the player process (exit status " + std::to_string(WEXITSTATUS(status)) +
                   ")");
}

Verdict verify(int level, double distance, const std::string& replay, const std::filesystem::path& assets,
               const app::PreparedData& prepared, const VerifyLimits& limits) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return refused("the server could not start a player process");
    // Output still buffered here would be copied into the child by fork.
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return refused("the server could not start a player process");
    }
    if (pid == 0) {
        close(fds[0]);
        playJob(level, distance, replay, assets, prepared, limits, fds[1]);
    }
    // The parent must drop its copy of the write end, or read() would never report the end of the
    // pipe after the child is gone.
    close(fds[1]);
    std::string text;
    bool timedOut = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limits.wallSeconds);
    for (;;) {
        // Worked out anew each round from a fixed deadline on the steady clock, so signals, small
        // reads and clock changes don't stretch the time allowed.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        // A poll that ran out of time returns 0; the next round finds no time left and sets
        // timedOut.
        if (ready <= 0) continue;
        char buf[4096];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        // 0 means the write end has closed, normally because the child has exited.
        if (n <= 0) break;
        text.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    if (timedOut) kill(pid, SIGKILL);
    int status = 0;
    // Waits after the kill, so the child is reaped and leaves no zombie; its status feeds diedOf.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    // Text that came before a timeout is dropped: a late ride is refused. Text cut short by a
    // crash fails to parse and falls through to diedOf.
    if (!timedOut && !text.empty()) {
        try {
            return verdictFromJson(engine::parseJsonText(text, "verdict"));
        } catch (const std::exception&) {}
    }
    return diedOf(status, timedOut, limits);
}

}  // namespace

engine::Json verdictJson(const Verdict& v) {
    return {{"verified", v.verified},
            {"reason", v.reason},
            {"distance", v.distance},
            {"seconds", v.seconds},
            {"frames", v.frames}};
}

// A missing field or one of the wrong type throws, which verify() treats as no verdict.
Verdict verdictFromJson(const engine::Json& j) {
    Verdict v;
    v.verified = j.at("verified").get<bool>();
    v.reason = j.at("reason").get<std::string>();
    v.distance = j.at("distance").get<double>();
    v.seconds = j.at("seconds").get<double>();
    v.frames = j.at("frames").get<long long>();
    return v;
}

int runVerifier(const std::filesystem::path& assets, const VerifyLimits& limits) {
    // Gone with the server, however it ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the server ended before prctl took effect, no signal will come; a parent of 1 shows the
    // process has already been handed to init.
    if (getppid() == 1) return 1;
    // Jobs are large lines: read in blocks, not a character at a time through stdio.
    std::ios::sync_with_stdio(false);
    // Parsed once here, the scene files and fingerprint come to every forked player ready.
    const app::PreparedData prepared = app::PreparedData::of(assets);
    std::string header, replay;
    // A job is two lines: a JSON header with level and distance, then the replay, which therefore
    // can't contain a line break. The loop ends, and the process returns 0, when stdin closes.
    while (std::getline(std::cin, header) && std::getline(std::cin, replay)) {
        Verdict v;
        try {
            const engine::Json job = engine::parseJsonText(header, "job");
            const std::optional<int> level = engine::jsonInt(job.at("level"));
            const std::optional<double> distance = engine::jsonDouble(job.at("distance"));
            if (!level || !distance) throw std::invalid_argument("no level or distance");
            v = verify(*level, *distance, replay, assets, prepared, limits);
        } catch (const std::exception& e) {
            // A bad header still gets a verdict, which keeps answers in step with jobs.
            v = refused(std::string("the server sent a job it could not read: ") + e.what());
        }
        // endl flushes, so the server gets this verdict before the verifier waits for the next
        // job.
        std::cout << verdictJson(v).dump() << std::endl;
    }
    return 0;
}

}  // namespace server
