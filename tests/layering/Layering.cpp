/*
 * Checks a source tree's quoted includes against a rule file and returns the complaints as
 * strings. The rules are read first, then the tree is scanned, and every include that resolves to
 * a file of the tree becomes an edge between the modules of its two ends. An edge is tested
 * against the rules and, whether it passes or not, goes into a graph that a depth-first walk
 * searches for cycles. Rule complaints therefore stand before cycle complaints, and an empty
 * result means neither kind was found.
 */
#include "Layering.h"

#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace layering {

namespace {

std::string trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// The module of a file relative to the root, or "" for files outside the layered code.
std::string moduleOf(const fs::path& rel) {
    auto it = rel.begin();
    if (it == rel.end()) return "";
    const std::string top = it->string();
    if (top == "Assets") return "game";
    if (top == "app") return "app";
    if (top == "server") return "server";
    if (top != "engine") return "";
    ++it;
    if (it == rel.end()) return "";
    auto next = it;
    // A second part with something after it is a module: engine/core/Object.h gives core, while
    // engine/Main.h ends there and gives engine.
    return ++next == rel.end() ? "engine" : it->string();  // a file right in engine/ composes the modules
}

struct Include {
    fs::path file;  // relative to the root
    int line;
    fs::path target;
};

// What an include names, relative to the root: from the root, from Assets/ (the game's include
// folder), or next to the including file. Empty when it is none of ours (a library's header).
fs::path resolve(const fs::path& root, const fs::path& from, const std::string& name) {
    // The first base that holds the file wins. Normalizing matters to moduleOf: from engine/core,
    // ../physics/Body.h must become engine/physics/Body.h, or it would count as core.
    for (const fs::path& base : {fs::path(), fs::path("Assets"), from.parent_path()})
        if (fs::is_regular_file(root / base / name)) return (base / name).lexically_normal();
    return {};
}

}  // namespace

std::map<std::string, std::set<std::string>> readLayering(const fs::path& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error(file.string() + ": cannot be read");
    std::map<std::string, std::set<std::string>> allowed;
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        line = trim(line.substr(0, line.find('#')));
        if (line.empty()) continue;
        const size_t colon = line.find(':');
        const std::string name = trim(line.substr(0, colon));
        // Without a colon, name holds the whole line, so the colon needs a test of its own.
        if (colon == std::string::npos || name.empty() || name.find(' ') != std::string::npos)
            throw std::runtime_error(file.string() + ":" + std::to_string(n) +
                                     ": expected \"module: modules it may use\"");
        if (allowed.count(name))
            throw std::runtime_error(file.string() + ":" + std::to_string(n) + ": " + name + " is listed twice");
        std::istringstream uses(line.substr(colon + 1));
        // Makes the entry even when nothing follows the colon, so "core:" lists a module that may
        // include no other.
        std::set<std::string>& set = allowed[name];
        for (std::string u; uses >> u;) set.insert(u);
    }
    return allowed;
}

std::vector<std::string> check(const fs::path& root, const fs::path& layeringFile) {
    const auto allowed = readLayering(layeringFile);
    std::vector<std::string> problems;
    // Every include between two modules, sorted so the messages come in a stable order.
    std::vector<Include> includes;
    std::vector<fs::path> files;
    for (const char* top : {"engine", "Assets", "app", "server"}) {
        if (!fs::is_directory(root / top)) continue;
        for (const auto& e : fs::recursive_directory_iterator(root / top)) {
            const std::string ext = e.path().extension().string();
            if (e.is_regular_file() && (ext == ".h" || ext == ".cpp")) files.push_back(fs::relative(e.path(), root));
        }
    }
    // Directory iteration has no promised order, and the order here also decides which include
    // stands for an edge in the graph.
    std::sort(files.begin(), files.end());
    const std::regex includeLine(R"re(^\s*#\s*include\s*"([^"]+)")re");
    for (const fs::path& f : files) {
        std::ifstream in(root / f);
        std::string line;
        std::smatch m;
        for (int n = 1; std::getline(in, line); ++n)
            if (std::regex_search(line, m, includeLine))
                if (fs::path target = resolve(root, f, m[1].str()); !target.empty()) includes.push_back({f, n, target});
    }

    std::map<std::string, std::map<std::string, const Include*>> graph;  // module -> module -> a first include
    std::set<std::string> unknown;
    for (const Include& inc : includes) {
        const std::string from = moduleOf(inc.file), to = moduleOf(inc.target);
        if (from.empty() || to.empty() || from == to) continue;
        const std::string where = inc.file.generic_string() + ":" + std::to_string(inc.line) + ": ";
        auto rule = allowed.find(from);
        if (rule == allowed.end()) {
            // An unlisted module is reported at its first include only; its edges still join the
            // graph.
            if (unknown.insert(from).second)
                problems.push_back(where + "module " + from + " is not in the layering file");
        } else if (!rule->second.count(to)) {
            problems.push_back(where + from + " may not include " + to + " (" + inc.target.generic_string() + ")");
        }
        // Points into includes, which must not grow from here on. emplace keeps the first include
        // of a pair and ignores later ones.
        graph[from].emplace(to, &inc);
    }

    // Cycles: a depth-first walk; an edge back into the current path closes one.
    std::map<std::string, int> state;  // 1 on the path, 2 done
    std::vector<std::string> path;
    std::function<void(const std::string&)> visit = [&](const std::string& m) {
        state[m] = 1;
        path.push_back(m);
        // graph[m] may add an empty entry while the loop below walks graph; std::map keeps
        // iterators and references valid through that.
        for (const auto& [to, inc] : graph[m]) {
            if (state[to] == 1) {
                std::string cycle;
                // The cycle starts where to stands on the path: with core, game, render, physics
                // on it, an edge to render gives "render -> physics -> render".
                for (auto it = std::find(path.begin(), path.end(), to); it != path.end(); ++it) cycle += *it + " -> ";
                problems.push_back(inc->file.generic_string() + ":" + std::to_string(inc->line) +
                                   ": closes the cycle " + cycle + to);
            } else if (state[to] == 0) {
                visit(to);
            }
        }
        path.pop_back();
        state[m] = 2;
    };
    for (const auto& [m, edges] : graph)
        if (state[m] == 0) visit(m);
    return problems;
}

}  // namespace layering
