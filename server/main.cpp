// wheelie-server: the leaderboard server, or (with --verifier) one of its verifier processes.
#include "app/Replay.h"
#include "app/Runner.h"
#include "server/Api.h"
#include "server/Levels.h"
#include "server/ServerOptions.h"
#include "server/VerifyPool.h"

#include <httplib.h>
#include <signal.h>

#include <cstdio>
#include <thread>

namespace {

// Blocked in every thread; one thread waits for them and stops the server.
sigset_t stopSignals() {
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGINT);
    sigaddset(&s, SIGTERM);
    return s;
}

// Port 0 lets the system choose a free port, which is handed back in `port`; otherwise `port` is
// simply the configured one. This only binds: connections are served once serve() calls
// listen_after_bind().
bool bind(httplib::Server& http, const server::ServerOptions& o, int& port) {
    if (o.port == 0) {
        port = http.bind_to_any_port(o.listen);
        return port > 0;
    }
    port = o.port;
    return http.bind_to_port(o.listen, o.port);
}

int serve(const server::ServerOptions& o, const std::filesystem::path& assets) {
    const std::string db = o.db.empty() ? (app::defaultDataDir() / "server").string() : o.db;
    const std::string fingerprint = app::gameDataFingerprint(assets);
    std::vector<server::Level> levels;
    std::unique_ptr<server::Storage> storage;
    try {
        levels = server::readLevels(assets);
        storage = server::openStorage(db, o.dbConnections);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "wheelie-server: %s\n", e.what());
        return 1;
    }
    std::error_code ec;
    // The verifiers run this same binary, and the kernel's link gives its path however the server
    // was started, which argv[0] would not.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        std::fprintf(stderr, "wheelie-server: cannot find its own binary to start verifiers (%s)\n",
                     ec.message().c_str());
        return 1;
    }
    // Threads inherit the mask of the thread that makes them, so it is set before the pool and the
    // HTTP threads exist. Verifiers inherit it too, but they are ended with SIGKILL, which cannot
    // be blocked.
    const sigset_t stops = stopSignals();
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    // Writing to a verifier that has died must come back as an error, so that
    // VerifierProcess::write() returns false, instead of ending the whole server.
    signal(SIGPIPE, SIG_IGN);

    // Locals go in reverse order: the pool's destructor joins its threads while the storage they
    // record to still exists.
    server::VerifyPool pool(*storage, {o.verifyThreads, exe, assets, o.limits});
    server::Api api(*storage, levels, fingerprint, o.api, [&pool] { pool.wake(); });
    httplib::Server http;
    const int threads = o.httpThreads;
    http.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    http.set_payload_max_length(o.api.maxReplayBytes * 2 + (64u << 10));
    http.set_keep_alive_max_count(1000);
    // Headers and body go out in two writes: without this the second waits for the client's
    // delayed acknowledgement, some 40 ms a request.
    http.set_tcp_nodelay(true);
    http.set_read_timeout(10);
    http.set_write_timeout(10);
    api.install(http);
    int port = 0;
    if (!bind(http, o, port)) {
        std::fprintf(stderr,
                     "wheelie-server: cannot listen on %s port %d (in use, or not an address of this machine)\n",
                     o.listen.c_str(), o.port);
        return 1;
    }
    const bool postgres = db.rfind("postgres", 0) == 0;
    std::printf("wheelie-server: listening on http://%s:%d (%s, %zu levels, game data %s)\n", o.listen.c_str(), port,
                postgres ? "PostgreSQL" : ("SQLite in " + db).c_str(), levels.size(), fingerprint.c_str());
    // Output to a pipe or a file is buffered in blocks, so without the flush a script waiting for
    // this line to learn the port would not see it.
    std::fflush(stdout);
    std::thread stopper([&] {
        int sig = 0;
        sigwait(&stops, &sig);
        http.stop();
    });
    const bool ok = http.listen_after_bind();
    // If listening ended without a signal, the stopper still sits in sigwait(); this SIGTERM lets
    // it return. It must be joined before `stops` and `http`, which it uses, go out of scope.
    if (stopper.joinable()) {
        pthread_kill(stopper.native_handle(), SIGTERM);
        stopper.join();
    }
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    int exitCode = 0;
    const std::optional<server::ServerOptions> o = server::parseServerOptions(argc, argv, exitCode);
    if (!o) return exitCode;
    const std::filesystem::path assets = o->assets.empty() ? app::defaultAssetDir() : o->assets;
    // Checked before the modes part, since both are given this folder. A wrong one ends with
    // status 2, while serve() returns 1 when it cannot start.
    if (!std::filesystem::is_directory(assets / "Scenes")) {
        std::fprintf(stderr, "wheelie-server: the game's data folder %s has no Scenes/ (use --assets)\n",
                     assets.string().c_str());
        return 2;
    }
    if (o->verifier) return server::runVerifier(assets, o->limits);
    return serve(*o, assets);
}
