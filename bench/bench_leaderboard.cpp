// The leaderboard server on loopback: top-10 reads a second with 64 clients at once, and
// verified 60-s rides a second on one core (one verification thread). Bounded: reads for
// 3 s, 40 rides. The server and the ride's recording are the real binaries; SQLite unless
// WHEELIE_BENCH_DB names a database.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Records one winning ride with the game binary, then starts the server binary as a child process
// and loads it over HTTP. Both benchmarks take the same path: the ride is recorded into a
// temporary directory, Server learns its port from the child's first output line, newPlayer gets a
// token, submit posts the ride, and statusOf is polled until the last ride leaves the queue. The
// directory has to be declared before the Server, so that the server has exited before its files
// are deleted.
class TempDir {
public:
    TempDir() {
        // mkdtemp overwrites the six X characters in place, so it needs a writable string, and
        // path_ is taken after the call.
        std::string pattern = (fs::temp_directory_path() / "bench-leaderboard-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed in " + pattern);
        path_ = pattern;
    }
    ~TempDir() {
        // With an error_code, a failed removal is reported in ec instead of thrown out of the
        // destructor.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    fs::path operator/(const std::string& s) const { return path_ / s; }

private:
    fs::path path_;
};

// A file that cannot be opened reads as an empty string, which json::parse then rejects by
// throwing.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A win of level 4 (60 s countdown) that idles 48 s, then wheelies once a second: the win comes
// at about 58.5 s. A recorded run keeps the ride up to the win as the level's best ride.
json recordSixtySecondWin(const TempDir& dir, double& distance) {
    // At 60 frames a second, 48 s is frame 2880.
    json script = json::array({{{"frame", 2880}, {"axis", "Vertical"}, {"value", 0.5}}});
    // Each press lasts 30 frames: s = 1 goes down at frame 2940 and up at 2970.
    for (int s = 1; s < 20; ++s) {
        script.push_back({{"frame", 2880 + s * 60}, {"key", "2"}, {"down", true}});
        script.push_back({{"frame", 2880 + s * 60 + 30}, {"key", "2"}, {"down", false}});
    }
    // The temporary stream closes at the end of this statement, so the script is fully on disk
    // before the game is started.
    std::ofstream(dir / "win.input.json") << script.dump();
    const std::string cmd = std::string(WHEELIE_BINARY) + " --headless --quiet --scene GamePlay --frames 3600" +
                            " --store-set Levelmode=1 --constant GameConstant.LevelSelection=4 --record " +
                            (dir / "full.json").string() + " --data-dir " + (dir / "game").string() + " --input " +
                            (dir / "win.input.json").string() + " --report " + (dir / "report.json").string() +
                            " >/dev/null";
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("the game could not record the ride");
    // The distance claimed to the server comes from the same run as the replay, so the two belong
    // together. A report without the key gives 0.
    distance = json::parse(readFile(dir / "report.json"))["store"].value("BestDistance4", 0.0);
    return json::parse(readFile(dir / "game" / "replays" / "best-level-4.json"));
}

class Server {
public:
    // Starts the child with its stdout on a pipe and blocks until one full line, or end of file,
    // has come through.
    explicit Server(std::vector<std::string> args) {
        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("no pipe");
        // The program path has to come first because execv takes argv[0] as the file to run. Port
        // 0 lets the system choose a free port.
        args.insert(args.begin(), {WHEELIE_SERVER_BINARY, "--port", "0", "--limit-reads", "0", "--limit-players", "0",
                                   "--limit-rides", "0"});
        // These pointers lead into the strings of args, so args must not change from here on.
        // execv needs the closing null.
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            execv(argv[0], argv.data());
            // Reached when execv fails. _exit skips the exit handlers and stream buffers inherited
            // from the parent; the pipe then closes and the parent throws with an empty line.
            _exit(127);
        }
        // While the parent held the write end open, read would never report end of file if the
        // child died without printing.
        close(out[1]);
        std::string line;
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
        close(out[0]);
        std::smatch m;
        if (!std::regex_search(line, m, std::regex(R"(127\.0\.0\.1:(\d+))")))
            throw std::runtime_error("no server: " + line);
        port_ = std::stoi(m[1]);
    }
    ~Server() {
        // Waiting for the exit also adds the child's CPU time to the total that childCpuSeconds
        // reads.
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    httplib::Client client() const { return httplib::Client("127.0.0.1", port_); }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

std::string newPlayer(httplib::Client& c, const std::string& name) {
    auto r = c.Post("/v1/players", json{{"name", name}}.dump(), "application/json");
    if (!r || r->status != 201) throw std::runtime_error("no player");
    return json::parse(r->body)["token"];
}

// 202 means the ride was accepted but not yet judged; the returned id is what statusOf polls.
long long submit(httplib::Client& c, const std::string& token, const std::string& body) {
    auto r = c.Post("/v1/rides", {{"Authorization", "Bearer " + token}}, body, "application/json");
    if (!r || r->status != 202) throw std::runtime_error("ride not taken: " + (r ? r->body : std::string("no answer")));
    return json::parse(r->body)["id"];
}

// A failed request gives "error", which also ends the loops that wait while the status is
// "queued".
std::string statusOf(httplib::Client& c, long long ride) {
    auto r = c.Get(("/v1/rides/" + std::to_string(ride)).c_str());
    return r && r->status == 200 ? json::parse(r->body)["status"].get<std::string>() : "error";
}

void BM_TopTenReads64Clients(benchmark::State& state) {
    TempDir dir;
    double distance = 0;
    const json replay = recordSixtySecondWin(dir, distance);
    // WHEELIE_BENCH_DB=postgresql://... reads from an empty PostgreSQL database instead.
    const char* db = std::getenv("WHEELIE_BENCH_DB");
    // An empty variable counts as unset. The 96 HTTP threads outnumber the 64 clients that keep
    // their connections open.
    Server server(
        {"--db", db && *db ? std::string(db) : (dir / "db").string(), "--verify-threads", "2", "--http-threads", "96"});
    httplib::Client c = server.client();
    // A board of 100 riders, so the top 10 is a real slice of it.
    long long last = 0;
    for (int i = 0; i < 100; ++i)
        last = submit(c, newPlayer(c, "rider" + std::to_string(i)),
                      json{{"level", 4}, {"distance", distance - i}, {"replay", replay}}.dump());
    while (statusOf(c, last) == "queued") std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (auto _ : state) {
        std::atomic<long long> reads{0}, failures{0};
        const auto until = Clock::now() + std::chrono::seconds(3);
        std::vector<std::thread> clients;
        for (int t = 0; t < 64; ++t)
            clients.emplace_back([&] {
                // One client per thread, because a shared httplib client would send its requests
                // one after another.
                httplib::Client mine = server.client();
                mine.set_keep_alive(true);
                while (Clock::now() < until) {
                    auto r = mine.Get("/v1/levels/4/top?n=10");
                    // A 200 answer with 100 bytes or fewer counts as a failure, so an almost empty
                    // board cannot pass as a fast read.
                    if (r && r->status == 200 && r->body.size() > 100)
                        ++reads;
                    else
                        ++failures;
                }
            });
        const auto start = Clock::now();
        for (std::thread& t : clients) t.join();
        // Uses the measured time instead of the nominal 3 s, since a request begun just before the
        // deadline still runs to its end.
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        state.counters["reads/s"] = static_cast<double>(reads) / seconds;
        state.counters["failed"] = static_cast<double>(failures);
    }
}
BENCHMARK(BM_TopTenReads64Clients)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// RUSAGE_CHILDREN covers children that have already been waited for, so a running server adds
// nothing until ~Server returns.
double childCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void BM_Verified60sRidesOneCore(benchmark::State& state) {
    TempDir dir;
    double distance = 0;
    const json replay = recordSixtySecondWin(dir, distance);
    const std::string body = json{{"level", 4}, {"distance", distance}, {"replay", replay}}.dump();
    constexpr int kRides = 40;
    for (auto _ : state) {
        // The game run that made the recording is already in this figure, so the subtraction below
        // removes it.
        const double cpuBefore = childCpuSeconds();
        {
            // The enclosing block ends this server's life before the CPU time is read again.
            Server server({"--db", (dir / "db").string(), "--verify-threads", "1"});
            httplib::Client c = server.client();
            const std::string token = newPlayer(c, "timed");
            // Start-up and player creation stay outside the wall time, which runs from the first
            // submit until the last ride is seen judged.
            const auto start = Clock::now();
            long long last = 0;
            for (int i = 0; i < kRides; ++i) last = submit(c, token, body);
            while (statusOf(c, last) == "queued") std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            state.SetIterationTime(seconds);
            if (statusOf(c, last) != "verified") state.SkipWithError("the ride was not verified");
            state.counters["rides/s"] = kRides / seconds;
            // Length of the ride in seconds: 3510 recorded frames would give 58.5.
            state.counters["ride s"] = static_cast<double>(replay["frames"].size()) / 60.0;
        }
        // The server and its verifiers, reaped when it stopped: CPU time, start-up included.
        state.counters["cpu ms/ride"] = (childCpuSeconds() - cpuBefore) * 1000 / kRides;
    }
}
BENCHMARK(BM_Verified60sRidesOneCore)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
