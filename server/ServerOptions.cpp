/*
 * Turns argv into a ServerOptions: options are bound to fields that already hold their defaults,
 * so parsing overwrites only what was given. Numeric options carry range checks, which makes a
 * value out of range a parse failure instead of something the server meets later. The verifier
 * count gets its default before parsing, and the memory limit is converted to MB and back around
 * it.
 */
#include "server/ServerOptions.h"

#include "app/ParseCommandLine.h"

#include <CLI/CLI.hpp>

#include <thread>

namespace server {

std::optional<ServerOptions> parseServerOptions(int argc, char** argv, int& exitCode) {
    ServerOptions o;
    // Half the hardware threads, so 8 give 4. hardware_concurrency() may return 0 when it can't
    // tell, and 0 or 1 halves to 0, which max raises to 1. This must come before parsing, or it
    // would overwrite --verify-threads.
    o.verifyThreads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency() / 2));
    CLI::App cli{
        "wheelie-server: online leaderboards of wheelie, where a ride is listed only once the server\n"
        "has played its replay again and seen it win."};
    cli.add_option("--port", o.port, "TCP port (0: any free one; the address is printed)")->check(CLI::Range(0, 65535));
    cli.add_option("--listen", o.listen, "address to listen on (default 127.0.0.1; 0.0.0.0 for every interface)");
    cli.add_option("--db", o.db,
                   "data folder for SQLite, or postgresql://user@host:port/database (default: the data folder "
                   "$XDG_DATA_HOME/wheelie/server)");
    cli.add_option("--assets", o.assets, "the game's data the replays are played with (default: the game's own)");
    cli.add_option("--verify-threads", o.verifyThreads, "rides verified at once (each in processes of its own)")
        ->check(CLI::Range(0, 256));
    cli.add_option("--http-threads", o.httpThreads, "threads answering requests")->check(CLI::Range(1, 1024));
    cli.add_option("--db-connections", o.dbConnections, "PostgreSQL connections of this process")
        ->check(CLI::Range(1, 1024));
    cli.add_option("--limit-reads", o.api.readsPerMinute, "reads a minute per address (0: unlimited)")
        ->check(CLI::NonNegativeNumber);
    cli.add_option("--limit-players", o.api.playersPerMinute, "new players a minute per address (0: unlimited)")
        ->check(CLI::NonNegativeNumber);
    cli.add_option("--limit-rides", o.api.ridesPerMinute,
                   "rides a minute per player, five times that per address (0: unlimited)")
        ->check(CLI::NonNegativeNumber);
    cli.add_flag("--trust-proxy", o.api.trustProxy,
                 "take the client's address from the last X-Forwarded-For entry (only behind a proxy that sets it)");
    cli.add_option("--verify-cpu", o.limits.cpuSeconds, "CPU seconds one replay may take")->check(CLI::Range(1, 3600));
    cli.add_option("--verify-wall", o.limits.wallSeconds, "seconds one replay may take")->check(CLI::Range(1, 3600));
    // The option is in MB but the field in bytes, so a local stands in while parsing. It starts
    // from the current limit, which becomes the default; 64 comes back below as 67108864 bytes.
    long long memoryMb = o.limits.memoryBytes >> 20;
    cli.add_option("--verify-memory", memoryMb, "MB of memory one replay may take")->check(CLI::Range(64, 65536));
    // An empty group name keeps the flag out of --help.
    cli.add_flag("--verifier", o.verifier)->group("");  // the server's own verifier processes
    if (!app::parseCommandLine(cli, argc, argv, "wheelie-server", exitCode)) return std::nullopt;
    o.limits.memoryBytes = memoryMb << 20;
    return o;
}

}  // namespace server
