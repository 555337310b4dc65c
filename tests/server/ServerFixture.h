#pragma once
// What the leaderboard tests share: scratch folders, a recorded winning ride, a server process
// on 127.0.0.1, and a PostgreSQL cluster of the tests' own.
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace servertest {

using nlohmann::json;

std::string readFile(const std::filesystem::path& p);

// A scratch folder, removed afterwards; readable by the postgres account, which runs clusters in it.
struct TempDir {
    std::filesystem::path path;
    TempDir();
    ~TempDir();
    std::filesystem::path operator/(const std::string& s) const { return path / s; }
};

// An input script that wins level 0 in 480 frames: half throttle and one balanced wheelie.
std::filesystem::path writeWinScript(const TempDir& dir);
std::string quote(const std::string& s);

// A level-0 win recorded by the game binary with writeWinScript's input.
struct RecordedRide {
    json replay;
    double distance = 0;  // the personal best the win set, as the game would claim it
};
RecordedRide recordWin(const TempDir& dir);

// wheelie-server started with `args` (--port 0 added); stopped when this goes.
class ServerProcess {
public:
    explicit ServerProcess(const std::vector<std::string>& args);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool running() const { return port_ > 0; }
    const std::string& startError() const { return error_; }
    httplib::Client client() const;
    int port() const { return port_; }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
    std::string error_;
};

// The processes whose parent is `parent`.
std::vector<pid_t> childrenOf(pid_t parent);

// The result of a request: status and parsed body (null when not JSON).
struct Reply {
    int status = 0;
    json body;
    std::string retryAfter;
};
Reply call(httplib::Client& c, const std::string& method, const std::string& path, const std::string& body = {},
           const std::string& token = {}, const std::string& contentType = "application/json");

// A new player's id and token.
std::pair<long long, std::string> newPlayer(httplib::Client& c, const std::string& name);
// Waits for a ride to leave the queue; its status body.
json settled(httplib::Client& c, long long ride);

// A PostgreSQL cluster in a scratch folder on a loopback port, run by the postgres account when
// the tests run as root. skipReason() says why there is none (the package is missing).
class PostgresCluster {
public:
    PostgresCluster();
    ~PostgresCluster();
    const std::string& skipReason() const { return skip_; }
    // A fresh database's URL.
    std::string newDatabase();

private:
    std::filesystem::path bin_;
    TempDir dir_;
    int port_ = 0;
    int databases_ = 0;
    std::string skip_;
    bool started_ = false;
    int run(const std::string& command) const;
};

}  // namespace servertest
