/*
 * Runs the real game, the real server and a scratch PostgreSQL cluster as separate processes, and
 * talks to the server over HTTP. A test takes a scratch folder, may have the game record a winning
 * ride in it, starts a server on a free port and sends requests through a client bound to that
 * port. Verification runs in the background, so a ride's result is polled for. Setup that breaks
 * throws, while a server that does not start leaves an error text and a missing PostgreSQL leaves
 * a skip reason, both for the test to check.
 */
#include "ServerFixture.h"

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <thread>

namespace servertest {

// Within single quotes the shell takes everything literally except the quote itself, so each one
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// A file that cannot be opened reads as an empty string, without an error; childrenOf relies on
// this.
std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "wheelie_server_XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("no scratch folder");
    path = pattern;
    // mkdtemp makes the folder with mode 0700; 0755 lets other accounts enter and read it too.
    chmod(path.c_str(), 0755);
}

TempDir::~TempDir() {
    // With an error code remove_all does not throw, which in a destructor would end the test
    // program.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

std::filesystem::path writeWinScript(const TempDir& dir) {
    // One balanced wheelie: 2 held, the nose kept down by a short tap of F every 0.6 s.
    json script = json::array(
        {{{"frame", 0}, {"axis", "Vertical"}, {"value", 0.5}}, {{"frame", 60}, {"key", "2"}, {"down", true}}});
    // Nine taps, starting at frames 90, 126 and so on to 378. The last ends at 387, before 2 is
    // let go at 400.
    for (int f = 90; f < 400; f += 36) {
        script.push_back({{"frame", f}, {"key", "F"}, {"down", true}});
        script.push_back({{"frame", f + 9}, {"key", "F"}, {"down", false}});
    }
    script.push_back({{"frame", 400}, {"key", "2"}, {"down", false}});
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before its path is returned.
    std::ofstream(dir / "win.input.json") << script.dump();
    return dir / "win.input.json";
}

RecordedRide recordWin(const TempDir& dir) {
    writeWinScript(dir);
    const std::string cmd =
        std::string(WHEELIE_BINARY) + " --headless --quiet --scene GamePlay --frames 480 --store-set Levelmode=1" +
        " --data-dir " + quote((dir / "game").string()) + " --input " + quote((dir / "win.input.json").string()) +
        " --record " + quote((dir / "win.json").string()) + " --report " + quote((dir / "win.report.json").string()) +
        " >/dev/null";
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("the game could not record a ride: " + cmd);
    RecordedRide r;
    r.replay = json::parse(readFile(dir / "win.json"));
    // A ride that did not win leaves no best distance, so the default of 0 leads to the throw
    // below.
    r.distance = json::parse(readFile(dir / "win.report.json"))["store"].value("BestDistance0", 0.0);
    if (!(r.distance > 0)) throw std::runtime_error("the recorded ride did not win level 0");
    return r;
}

ServerProcess::ServerProcess(const std::vector<std::string>& args) {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("no pipe");
    std::vector<std::string> all{WHEELIE_SERVER_BINARY, "--port", "0"};
    all.insert(all.end(), args.begin(), args.end());
    // These pointers reach into the strings of `all`, which must stay unchanged until execv has
    // run.
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stream buffers copied
        // from the test process.
        _exit(127);
    }
    // While the parent held the write end open, a server that died silently would never give end
    // of file, and the read below would hang.
    close(out[1]);
    // The first line says where it listens; anything else means it did not start.
    std::string line;
    char c;
    while (line.size() < 4096 && read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    std::smatch m;
    if (std::regex_search(line, m, std::regex(R"(listening on http://127\.0\.0\.1:(\d+))")))
        port_ = std::stoi(m[1]);
    else
        error_ = "wheelie-server did not start: \"" + line + "\"";
}

ServerProcess::~ServerProcess() {
    // After a failed fork pid_ is -1, and kill with -1 would signal every process it may reach.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    // Up to 200 waits of 50 ms give the server 10 s to finish before it is killed. waitpid also
    // reaps it, so no zombie stays.
    for (int i = 0; i < 200; ++i) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

httplib::Client ServerProcess::client() const {
    httplib::Client c("127.0.0.1", port_);
    c.set_read_timeout(30);
    return c;
}

std::vector<pid_t> childrenOf(pid_t parent) {
    std::vector<pid_t> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string stat = readFile(e.path() / "stat");
        // pid (name) state ppid ...: the name may hold spaces, so read after its last ')'.
        const size_t close = stat.rfind(')');
        // Entries without a process's stat, or whose process has just ended, read as empty and are
        // skipped here. From "812 (my app) S 77" the rest gives state S and parent 77.
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 1));
        std::string state;
        pid_t ppid = 0;
        if (rest >> state >> ppid && ppid == parent) out.push_back(std::stoi(e.path().filename().string()));
    }
    return out;
}

Reply call(httplib::Client& c, const std::string& method, const std::string& path, const std::string& body,
           const std::string& token, const std::string& contentType) {
    httplib::Headers h;
    if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
    httplib::Result r = method == "POST" ? c.Post(path.c_str(), h, body, contentType.c_str()) : c.Get(path.c_str(), h);
    Reply out;
    // Without any HTTP answer the caller gets a default Reply; a body that is not JSON becomes
    // null further down instead of throwing.
    if (!r) return out;
    out.status = r->status;
    out.body = json::parse(r->body, nullptr, false);
    if (out.body.is_discarded()) out.body = nullptr;
    out.retryAfter = r->get_header_value("Retry-After");
    return out;
}

std::pair<long long, std::string> newPlayer(httplib::Client& c, const std::string& name) {
    const Reply r = call(c, "POST", "/v1/players", json{{"name", name}}.dump());
    if (r.status != 201) throw std::runtime_error("no player " + name + ": " + r.body.dump());
    return {r.body["id"].get<long long>(), r.body["token"].get<std::string>()};
}

json settled(httplib::Client& c, long long ride) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        const Reply r = call(c, "GET", "/v1/rides/" + std::to_string(ride));
        // The status code is tested first, so the body of an error answer is not searched for a
        // status. After 60 s the last body is returned even if still "queued", and the caller's
        // own check then fails.
        if (r.status != 200 || r.body["status"] != "queued" || std::chrono::steady_clock::now() > until) return r.body;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

PostgresCluster::PostgresCluster() {
    std::error_code ec;
    // Of several installed versions the path that sorts last as text is taken, 16 before 15. A
    // missing folder gives an empty loop and so a skip.
    for (const auto& e : std::filesystem::directory_iterator("/usr/lib/postgresql", ec))
        if (std::filesystem::exists(e.path() / "bin" / "initdb") && e.path() / "bin" > bin_) bin_ = e.path() / "bin";
    if (bin_.empty()) {
        skip_ = "PostgreSQL is not installed (Debian package postgresql): the PostgreSQL back end is not tested";
        return;
    }
    if (geteuid() == 0) {
        // initdb and pg_ctl refuse to run as root: the package's own account runs the cluster.
        const passwd* pg = getpwnam("postgres");
        if (!pg) {
            skip_ = "there is no postgres account to run a PostgreSQL cluster as";
            return;
        }
        // initdb will run as postgres and create its data folder in here, so that account must own
        // it first.
        if (chown(dir_.path.c_str(), pg->pw_uid, pg->pw_gid) != 0)
            throw std::runtime_error("cannot hand the cluster folder over");
    }
    const std::string data = (dir_ / "data").string();
    if (run(quote((bin_ / "initdb").string()) + " -D " + quote(data) + " -A trust -U postgres -E UTF8 --no-sync >" +
            quote((dir_ / "initdb.log").string()) + " 2>&1") != 0)
        throw std::runtime_error("initdb failed: " + readFile(dir_ / "initdb.log"));
    for (int i = 0; i < 50 && !started_; ++i) {
        // Each try moves to the next of the ports 18650 to 18699, wrapping around: process 1234
        // begins at 18684. A taken port makes pg_ctl fail, and the loop goes on.
        port_ = 18650 + (getpid() + i) % 50;
        const std::string opts = "-p " + std::to_string(port_) + " -k " + dir_.path.string() +
                                 " -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=100";
        started_ =
            run(quote((bin_ / "pg_ctl").string()) + " -D " + quote(data) + " -l " +
                quote((dir_ / "server.log").string()) + " -w -t 30 -o " + quote(opts) + " start >/dev/null 2>&1") == 0;
    }
    if (!started_) throw std::runtime_error("the PostgreSQL cluster did not start: " + readFile(dir_ / "server.log"));
}

PostgresCluster::~PostgresCluster() {
    // Members are destroyed after this body, so the cluster stops while its folder still exists.
    // An immediate stop skips the clean shutdown, as the data is thrown away.
    if (started_)
        run(quote((bin_ / "pg_ctl").string()) + " -D " + quote((dir_ / "data").string()) +
            " -m immediate stop >/dev/null 2>&1");
}

int PostgresCluster::run(const std::string& command) const {
    // The command already holds quoted parts; quoting it whole hands it to the inner shell as one
    // argument.
    const std::string cmd = geteuid() == 0 ? "runuser -u postgres -- sh -c " + quote(command) : command;
    const int raw = std::system(cmd.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

std::string PostgresCluster::newDatabase() {
    // The counter gives each call a fresh, empty database, leaderboard1, leaderboard2 and so on,
    // so tests can share one cluster. The URL needs no password because initdb was given trust.
    const std::string name = "leaderboard" + std::to_string(++databases_);
    if (run(quote((bin_ / "psql").string()) + " -q -h 127.0.0.1 -p " + std::to_string(port_) + " -U postgres -c " +
            quote("CREATE DATABASE " + name) + " >/dev/null 2>&1") != 0)
        throw std::runtime_error("cannot create database " + name);
    return "postgresql://postgres@127.0.0.1:" + std::to_string(port_) + "/" + name;
}

}  // namespace servertest
