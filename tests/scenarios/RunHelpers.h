/*
 * Starts the game binary through the shell, waits for it to end and hands back its exit code with
 * both output streams. A test makes a TempDir, builds an argument string whose paths went through
 * quote, calls runGame, then checks the RunResult or reads the run's other files with readFile and
 * readCsv.
 */
#pragma once
// Runs the game binary headless and reads what it wrote.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

struct RunResult {
    int status = -1;
    std::string out, err;
};

// A file that cannot be opened reads as an empty string, so a missing output looks the same as an
// empty one.
inline std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A scratch folder per test, removed afterwards.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path = std::filesystem::temp_directory_path() / ("wheelie_" + std::string(info->test_suite_name()) + "_" +
                                                         info->name() + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::filesystem::path operator/(const std::string& s) const { return path / s; }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(path / name, std::ios::binary) << text;
    }
};

inline std::string quote(const std::string& s) {
    std::string q = "'";
    // A single quote closes the string, adds an escaped quote and opens it again: don't becomes
    // 'don'\''t'.
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline RunResult runGame(const TempDir& dir, const std::string& args) {
    const auto out = dir / "stdout.txt", err = dir / "stderr.txt";
    const std::string cmd =
        std::string(WHEELIE_BINARY) + " " + args + " >" + quote(out.string()) + " 2>" + quote(err.string());
    // The shell splits args, so callers must quote paths themselves. A second run in the same
    // folder overwrites both captured streams.
    const int raw = std::system(cmd.c_str());
    RunResult r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = readFile(out);
    r.err = readFile(err);
    return r;
}

inline std::vector<std::vector<std::string>> readCsv(const std::filesystem::path& p) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(readFile(p));
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::stringstream ls(line);
        std::string cell;
        while (std::getline(ls, cell, ',')) cells.push_back(cell);
        // getline yields no cell after a final comma: "5,x," would give two cells, and this adds
        // the empty third.
        if (!line.empty() && line.back() == ',') cells.push_back("");
        rows.push_back(cells);
    }
    return rows;
}
