#pragma once
// The command line of wheelie-server.
#include "server/Api.h"
#include "server/Verifier.h"

#include <filesystem>
#include <optional>
#include <string>

namespace server {

struct ServerOptions {
    int port = 8420;
    std::string listen = "127.0.0.1";
    std::string db;                // folder or postgresql:// URL; empty = the default data folder
    std::filesystem::path assets;  // empty = the game's own data
    int verifyThreads = 2;
    int httpThreads = 32;
    int dbConnections = 16;  // PostgreSQL connections of this process
    ApiSettings api;
    VerifyLimits limits;
    bool verifier = false;  // run as a verifier process (the server starts these itself)
};

// Parses argv. Returns nullopt and fills `exitCode` when the program should stop at once
// (--help: 0; bad use: 2, with the message already printed).
std::optional<ServerOptions> parseServerOptions(int argc, char** argv, int& exitCode);

}  // namespace server
