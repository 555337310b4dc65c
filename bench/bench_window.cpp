// The windowed figures, side by side in one run: the floor (the game's window and GL context
// drawing one textured quad, in this process), then the game itself as child processes: its
// peak memory above the floor, drawn frames per second without a cap on all cores and on two,
// and its CPU share of one core held to 60 fps in a ride and in the idle main menu.
//
//   DISPLAY=:79 build/bench/bench_window [--runs N] [--frames N] [--game build/app/wheelie]
//
// Each figure is the median of the runs, with the lowest and highest beside it. Google
// Benchmark times the floor's frame first (its own flags go after the ones above).
#include "engine/gl/Window.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace {

constexpr const char* kVertex = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
out vec2 vUv;
void main() { vUv = aPosition * 0.5 + 0.5; gl_Position = vec4(aPosition * 0.8, 0.0, 1.0); })";
constexpr const char* kFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = texture(uTexture, vUv); })";

// One textured quad: what any GL program on this stack pays for.
class Floor {
public:
    Floor() : window_(engine::WindowSettings{1280, 720, "wheelie floor", false}) {
        program_ = glCreateProgram();
        for (auto [type, source] : {std::pair{GL_VERTEX_SHADER, kVertex}, std::pair{GL_FRAGMENT_SHADER, kFragment}}) {
            const GLuint s = glCreateShader(static_cast<GLenum>(type));
            glShaderSource(s, 1, &source, nullptr);
            glCompileShader(s);
            glAttachShader(program_, s);
            glDeleteShader(s);
        }
        glLinkProgram(program_);
        const std::array<float, 8> corners{-1, -1, 1, -1, -1, 1, 1, 1};
        glGenVertexArrays(1, &vao_);
        glBindVertexArray(vao_);
        glGenBuffers(1, &vbo_);
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners.data(), GL_STATIC_DRAW);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        glEnableVertexAttribArray(0);
        std::vector<unsigned char> checker(256 * 256 * 4);
        for (size_t i = 0; i < checker.size(); ++i) checker[i] = ((i / 4 % 256 / 32 + i / 4 / 256 / 32) % 2) ? 230 : 40;
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 256, 256, 0, GL_RGBA, GL_UNSIGNED_BYTE, checker.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    void frame() {
        SDL_PumpEvents();
        glViewport(0, 0, window_.pixelWidth(), window_.pixelHeight());
        glClearColor(0.2f, 0.3f, 0.4f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(program_);
        glBindVertexArray(vao_);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        window_.swap();
    }

private:
    engine::Window window_;
    GLuint program_ = 0, vao_ = 0, vbo_ = 0, texture_ = 0;
};

std::unique_ptr<Floor> gFloor;

void BM_FloorFrame(benchmark::State& state) {
    for (auto _ : state) gFloor->frame();
}
BENCHMARK(BM_FloorFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);

double peakMegabytes(const rusage& usage) { return static_cast<double>(usage.ru_maxrss) / 1024.0; }  // kB on Linux

// The game's closing line, and its peak memory as the kernel counted it.
struct GameRun {
    double fps = 0, allThreadsMs = 0, peakMb = 0;
    bool ok = false;
};

// Whether the user set the rasteriser's thread count: else the floor's choice is not handed on,
// and the game makes its own.
bool gUserThreads = false;

GameRun runGame(const std::string& game, std::vector<std::string> args, bool twoCores) {
    int out[2];
    if (pipe(out) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        if (!gUserThreads) unsetenv("LP_NUM_THREADS");
        if (twoCores) {
            cpu_set_t cpus;
            CPU_ZERO(&cpus);
            CPU_SET(0, &cpus);
            CPU_SET(1, &cpus);
            sched_setaffinity(0, sizeof cpus, &cpus);
        }
        std::vector<char*> argv{const_cast<char*>(game.c_str())};
        args.push_back("--quiet");
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(game.c_str(), argv.data());
        _exit(127);
    }
    close(out[1]);
    std::string text;
    std::array<char, 4096> buffer{};
    for (ssize_t n; (n = read(out[0], buffer.data(), buffer.size())) > 0;)
        text.append(buffer.data(), static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    GameRun run;
    std::smatch m;
    if (std::regex_search(text, m, std::regex(R"(fps ([0-9.]+), cpu ms/frame [0-9.]+, all threads ([0-9.]+))"))) {
        run.fps = std::stod(m[1]);
        run.allThreadsMs = std::stod(m[2]);
        run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    run.peakMb = peakMegabytes(usage);
    if (!run.ok) std::fprintf(stderr, "bench_window: %s did not finish its run:\n%s\n", game.c_str(), text.c_str());
    return run;
}

struct Spread {
    double median = 0, low = 0, high = 0;
};

Spread spread(std::vector<double> v) {
    if (v.empty()) return {};
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front(), v.back()};
}

void printRow(const char* measure, const Spread& s, const char* unit, const char* goal) {
    std::printf("%-44s %8.1f %s  (%.1f to %.1f)   goal %s\n", measure, s.median, unit, s.low, s.high, goal);
}

struct Options {
    int runs = 3;
    int frames = 600;
    std::string game;
};

// Takes this program's own flags out of argv, leaving Google Benchmark's.
Options parseOptions(int& argc, char** argv) {
    Options o;
    o.game = (std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "app" / "wheelie").string();
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--runs" || a == "--frames" || a == "--game") && i + 1 < argc) {
            const std::string v = argv[++i];
            if (a == "--runs") o.runs = std::max(1, std::atoi(v.c_str()));
            if (a == "--frames") o.frames = std::max(2, std::atoi(v.c_str()));
            if (a == "--game") o.game = v;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = parseOptions(argc, argv);
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "bench_window: no DISPLAY (run it under Xvfb at 1280x720)\n");
        return 2;
    }
    gUserThreads = std::getenv("LP_NUM_THREADS") != nullptr;
    gFloor = std::make_unique<Floor>();
    for (int i = 0; i < o.frames; ++i) gFloor->frame();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    gFloor.reset();
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    const double floorMb = peakMegabytes(self);

    const std::filesystem::path ride =
        std::filesystem::temp_directory_path() / ("bench_window_ride_" + std::to_string(getpid()) + ".json");
    std::ofstream(ride) << R"([{"frame": 10, "key": "W", "down": true}])";
    const std::string frames = std::to_string(o.frames);
    const std::vector<std::string> rideArgs{"--scene", "GamePlay", "--frames", frames, "--input", ride.string()};
    auto withArgs = [](std::vector<std::string> a, std::initializer_list<std::string> more) {
        a.insert(a.end(), more);
        return a;
    };
    std::vector<double> peak, fps, fps2, rideCpu, menuCpu;
    for (int r = 0; r < o.runs; ++r) {
        const GameRun free = runGame(o.game, withArgs(rideArgs, {"--no-vsync"}), false);
        const GameRun two = runGame(o.game, withArgs(rideArgs, {"--no-vsync"}), true);
        const GameRun capped = runGame(o.game, rideArgs, false);
        const GameRun menu = runGame(o.game, {"--scene", "MainMenu", "--frames", frames}, false);
        if (!free.ok || !two.ok || !capped.ok || !menu.ok) return 1;
        peak.push_back(free.peakMb - floorMb);
        fps.push_back(free.fps);
        fps2.push_back(two.fps);
        // Share of one core at 60 frames a second.
        rideCpu.push_back(60 * capped.allThreadsMs / 10);
        menuCpu.push_back(60 * menu.allThreadsMs / 10);
    }
    std::filesystem::remove(ride);
    std::printf("\n%d runs of %d frames each, 1280x720; median (lowest to highest)\n", o.runs, o.frames);
    std::printf("%-44s %8.1f MB\n", "floor: one textured quad, peak memory", floorMb);
    printRow("peak memory of a ride above the floor", spread(peak), "MB", "<= 20 MB");
    printRow("drawn fps, no cap, all cores", spread(fps), "fps", ">= 200");
    printRow("drawn fps, no cap, 2 cores (0 and 1)", spread(fps2), "fps", ">= 120");
    printRow("CPU at the 60 fps cap, ride, all threads", spread(rideCpu), "% ", "<= 70 % of a core");
    printRow("CPU at the 60 fps cap, main menu idle", spread(menuCpu), "% ", "<= 25 % of a core");
    return 0;
}
