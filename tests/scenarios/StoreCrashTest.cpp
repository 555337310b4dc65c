// The saved progress survives the game being killed at any moment: a run that writes the store
// every frame is killed with SIGKILL many times, and each reopened store holds exactly what one
// completed frame committed.
#include "RunHelpers.h"
#include "app/Runner.h"
#include "engine/store/Store.h"

#include <csignal>
#include <random>

namespace {

constexpr int kRoundSpan = 100000;  // frame numbers of round r start at r * kRoundSpan

// Writes a consistent set of keys derived from the frame number, every frame.
class FrameWriter : public engine::Component {
    WHEELIE_COMPONENT(FrameWriter)
public:
    void onUpdate() override {
        const int n = static_cast<int>(time().frameCount) + base;
        runtime().system<engine::Store>().setInt("frame", n);
        runtime().system<engine::Store>().setFloat("half", static_cast<float>(n) / 2.0f);
        std::string name = "f";
        name += std::to_string(n);
        runtime().system<engine::Store>().setString("name", name);
        if (n % 7 == 0) runtime().system<engine::Store>().setInt("seventh", n);
    }
    int base = 0;
};

// Runs frames forever; tells the parent through `ready` once the first frame is committed, so
// the kill lands mid-run even on a slow, busy machine.
[[noreturn]] void child(const std::filesystem::path& file, int base, int ready) {
    auto rt = app::makeRuntime(app::defaultAssetDir(), 320, 200, true);
    rt->system<engine::Store>() = engine::Store(file, rt->log());
    rt->createObject("writer").addComponent<FrameWriter>().base = base;
    rt->frame(1.0f / 60);
    rt->frame(1.0f / 60);
    const char byte = 1;
    if (::write(ready, &byte, 1) != 1) ::_exit(3);
    for (;;) rt->frame(1.0f / 60);
}

}  // namespace

TEST(StoreCrash, KilledMidRunTheStoreHoldsOneCompletedFrame) {
    TempDir d;
    const auto file = d / "progress.db";
    std::mt19937 rng(1234);
    int withData = 0;
    for (int round = 0; round < 40; ++round) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) child(file, round * kRoundSpan, fds[1]);
        ::close(fds[1]);
        char byte = 0;
        ASSERT_EQ(::read(fds[0], &byte, 1), 1);
        ::close(fds[0]);
        ::usleep(std::uniform_int_distribution<useconds_t>(0, 20000)(rng));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));

        engine::Log log;
        engine::Store store(file, log);
        for (const engine::LogEntry& e : log.entries()) EXPECT_NE(e.level, engine::LogLevel::Error) << e.text;
        ASSERT_TRUE(store.hasKey("frame")) << "round " << round;
        const int n = store.getInt("frame");
        // Each round starts a fresh file, so what it holds is this child's, from the frame it
        // reported committed (its second, numbered base + 1) or a later one.
        const int base = round * kRoundSpan;
        const bool thisRoundsData = n >= base + 1 && n < base + kRoundSpan;
        EXPECT_TRUE(thisRoundsData) << "round " << round << " read frame " << n;
        withData += thisRoundsData;
        EXPECT_EQ(store.getFloat("half"), static_cast<float>(n) / 2.0f) << "round " << round;
        std::string name = "f";
        name += std::to_string(n);
        EXPECT_EQ(store.getString("name", ""), name) << "round " << round;
        if (store.hasKey("seventh")) {
            const int s = store.getInt("seventh");
            EXPECT_EQ(s % 7, 0);
            EXPECT_LE(s, n);
            EXPECT_GT(s, n - 7);
        }
        std::filesystem::remove(file);  // each round starts a fresh file so "seventh" stays meaningful
        std::filesystem::remove(file.string() + "-wal");
        std::filesystem::remove(file.string() + "-shm");
    }
    EXPECT_EQ(withData, 40);
}
