// Files the runtime reads and writes, handed what a player's disk may hold in their place: a
// FIFO, a device, a folder, an image of absurd size, a full disk. Each is refused with a message
// naming the file, at once, and a write leaves the old file or the new one, never half.
#include "TinyDisk.h"

#include "engine/audio/AudioClip.h"
#include "engine/core/AtomicWrite.h"
#include "engine/input/Input.h"
#include "engine/render/PngFile.h"
#include "engine/render/Texture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Plants hostile files in a scratch folder, hands them to the texture, sound, atomic write and PNG
// code, and compares the resulting message and what is left on disk. Failures are turned into
// plain strings, by thrown or by a small lambda, so that tables of cases can be checked with one
// loop. Each fixture test gets its own folder, emptied before and removed after it. The last test
// needs no files: it floods Input with axis names.
struct FileLimits : ::testing::Test {
    // Process id and test name together keep test processes that run at the same time out of each
    // other's folders.
    fs::path dir = fs::temp_directory_path() / ("wheelie_limits_" + std::to_string(::getpid()) + "_" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        // With an error_code the removal reports failure without throwing, so a cleanup problem
        // does not fail a test that passed.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// A file that cannot be opened reads as an empty string, which matches none of the contents
// expected below.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A PNG header claiming the given size; the header is all an image's size is read from.
std::string pngHeader(uint32_t width, uint32_t height) {
    // The length is given because the literal holds NUL bytes and would otherwise end at the
    // first: 8 bytes of signature, 4 of chunk length, 4 of chunk name.
    std::string s("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    // Most significant byte first, as PNG stores its numbers: 4096 becomes 00 00 10 00.
    for (uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xff);
    // With the two 4-byte sizes these five bytes make up the 13 the chunk length announces; four
    // zero bytes stand where the checksum goes.
    s += std::string("\x08\x06\0\0\0", 5) + std::string(4, '\0');
    return s;
}

// Gives the exception's text, or the marker "(accepted)" when f returns normally, so success and
// refusal can be compared the same way. Something thrown that is not a std::exception passes
// through and fails the test.
std::string thrown(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(accepted)";
}

TEST_F(FileLimits, TexturesAndSoundsInPlaceOfAFileAreRefusedAtOnce) {
    const struct {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* says;
    } hostile[] = {
        {"fifo", [](const fs::path& f) { ::mkfifo(f.c_str(), 0600); }, "not a regular file"},
        {"/dev/zero", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); }, "not a regular file"},
        {"folder", [](const fs::path& f) { fs::create_directory(f); }, "not a regular file"},
        {"sparse 100 MB",
         [](const fs::path& f) {
             // The temporary stream creates the file and closes it at once; resize_file needs an
             // existing file to stretch to 104857600 bytes.
             std::ofstream{f};
             fs::resize_file(f, 100u << 20);
         },
         "larger than"},
    };
    const struct {
        const char* name;
        const char* file;
        std::function<std::string(const fs::path&)> read;
    } readers[] = {
        {"texture", "t.png", [](const fs::path& f) { return thrown([&] { engine::readTextureFile(f); }); }},
        {"sound", "s.wav", [](const fs::path& f) { return thrown([&] { engine::AudioClip::loadWav(f); }); }},
    };
    // Every reader meets every kind of file. A FIFO with no writer would block a plain open and
    // /dev/zero never ends, so a reader that did not look at the file type first would hang the
    // test here.
    for (const auto& r : readers)
        for (const auto& h : hostile) {
            const fs::path f = dir / r.file;
            // Handles whatever the last case left, folder or FIFO; for a symlink it removes the
            // link and leaves /dev/zero alone.
            fs::remove_all(f);
            h.make(f);
            const std::string got = r.read(f);
            EXPECT_NE(got.find(h.says), std::string::npos) << r.name << ", " << h.name << ": " << got;
            if (std::string(r.name) == "sound") {
                EXPECT_NE(got.find(f.string()), std::string::npos) << got;
            }
        }
}

TEST_F(FileLimits, TexturesPastTheSizeLimitAreRefusedBeforeDecoding) {
    const struct {
        uint32_t width, height;
        const char* says;  // empty: accepted
    } cases[] = {
        {16384, 16384, "16384x16384 pixels, larger than 4096 a side"},
        {4097, 16, "larger than 4096 a side"},
        {16, 4097, "larger than 4096 a side"},
        {4096, 4096, ""},
    };
    for (const auto& c : cases) {
        // The stream is a temporary, so the header is flushed and closed before the read on the
        // next line.
        std::ofstream(dir / "t.png", std::ios::binary | std::ios::trunc) << pngHeader(c.width, c.height);
        const std::string got = thrown([&] { engine::readTextureFile(dir / "t.png"); });
        if (*c.says) {
            EXPECT_NE(got.find(c.says), std::string::npos) << got;
            // The size query refuses the same files, but by an empty result and not by an
            // exception.
            EXPECT_FALSE(engine::readTextureSize(dir / "t.png"));
        } else {
            // 4096 itself is still allowed. The file has a header and no pixel data, so acceptance
            // also shows that reading does not decode.
            EXPECT_EQ(got, "(accepted)");
        }
    }
}

TEST_F(FileLimits, AnAtomicWriteReplacesOnlyRegularFilesAndLeavesNoTemporary) {
    const fs::path file = dir / "f.json";
    const struct {
        const char* name;
        std::function<void()> make;
        const char* says;  // empty: written
    } cases[] = {
        {"absent", [] {}, ""},
        {"regular", [&] { std::ofstream(file) << "old"; }, ""},
        {"fifo", [&] { ::mkfifo(file.c_str(), 0600); }, "not a regular file"},
        {"device link", [&] { fs::create_symlink("/dev/null", file); }, "not a regular file"},
        {"dangling link", [&] { fs::create_symlink(dir / "nowhere", file); }, "a link to nothing"},
        {"folder", [&] { fs::create_directory(file); }, "a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The dangling link is removed as a link; its missing target plays no part.
        fs::remove_all(file);
        c.make();
        const std::string got = thrown([&] { engine::writeFileAtomic(file, "new"); });
        if (*c.says) {
            // The text is matched up to the reason only, for example "f.json: cannot be written (a
            // folder", so more may follow it.
            EXPECT_NE(got.find(file.string() + ": cannot be written (" + c.says), std::string::npos) << got;
        } else {
            EXPECT_EQ(got, "(accepted)");
            EXPECT_EQ(readAll(file), "new");
        }
        size_t entries = 0;
        // Counts names without following links. After a refusal the one entry is the planted FIFO,
        // link or folder, still in place.
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++entries;
        EXPECT_EQ(entries, 1u) << "no temporary file left beside it";
    }
    // Half-written temporaries of a writer that was killed go; a live writer's stay.
    fs::remove_all(file);
    // The two names differ only in the number after f.json, and that number decides: the
    // 2147483646 file goes, the 1 file stays.
    std::ofstream(dir / ".f.json.2147483646.0.tmp") << "half";
    std::ofstream(dir / ".f.json.1.0.tmp") << "being written";
    engine::writeFileAtomic(file, "new");
    EXPECT_FALSE(fs::exists(dir / ".f.json.2147483646.0.tmp"));
    EXPECT_TRUE(fs::exists(dir / ".f.json.1.0.tmp"));
    fs::remove(dir / ".f.json.1.0.tmp");

    // A link to a regular file stays a link; its target gets the bytes and keeps its mode.
    fs::remove_all(file);
    std::ofstream(dir / "target") << "old";
    // Set before the write, to a mode narrower than new files usually get, so a target recreated
    // with default permissions would show up below.
    fs::permissions(dir / "target", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink(dir / "target", file);
    engine::writeFileAtomic(file, "through the link");
    // Renaming a new file over the link itself would turn it into a regular file and leave the
    // target with its old bytes.
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(readAll(dir / "target"), "through the link");
    EXPECT_EQ(fs::status(dir / "target").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(FileLimits, AFullDiskFailsTheWriteAndKeepsTheOldFile) {
    // Being local to the test, the disk is destroyed before TearDown removes the folder that holds
    // it.
    TinyDisk disk(dir / "disk");
    if (!disk.mounted()) GTEST_SKIP() << "needs root to mount a small tmpfs";
    // Has to come before fill(), while there is still room for the old contents.
    engine::writeFileAtomic(disk.dir / "settings.json", "the old settings");
    disk.fill();
    // Both writers aim at the same existing file. One reports by exception and the other by a bool
    // and a reason, so each lambda reduces its result to a string. The payloads are 8192 bytes of
    // text and 64 x 64 x 3 = 12288 bytes of pixels.
    const struct {
        const char* name;
        std::function<std::string()> write;
    } writers[] = {
        {"atomic write",
         [&] { return thrown([&] { engine::writeFileAtomic(disk.dir / "settings.json", std::string(8192, 'x')); }); }},
        {"png",
         [&] {
             std::string why;
             return engine::writePng(disk.dir / "settings.json", 64, 64, std::vector<uint8_t>(64 * 64 * 3, 7), &why)
                        ? "(accepted)"
                        : why;
         }},
    };
    for (const auto& w : writers) {
        const std::string got = w.write();
        EXPECT_NE(got.find((disk.dir / "settings.json").string() + ": cannot be written (No space left on device)"),
                  std::string::npos)
            << w.name << ": " << got;
        EXPECT_EQ(readAll(disk.dir / "settings.json"), "the old settings") << w.name;
    }
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(disk.dir)) ++entries;
    EXPECT_EQ(entries, 2u) << "the file and the filler, no temporary";
}

TEST(InputLimits, ManyAxisNamesKeepTheFirstAndDropTheRest) {
    engine::Input in;
    // One override is set before the flood of stick names and one after it, so both orders are
    // covered.
    in.setAxisOverride("Vertical", 0.5f);
    for (int i = 0; i < 10000; ++i) in.setGamepadAxis("axis" + std::to_string(i), 1);
    in.setAxisOverride("Horizontal", -1);
    in.poll(1.0f / 60);
    EXPECT_FLOAT_EQ(in.getAxis("Vertical"), 0.5f);
    // The first name to arrive keeps its place; later ones do not push it out.
    EXPECT_FLOAT_EQ(in.getAxis("axis0"), 1);
    EXPECT_FLOAT_EQ(in.getAxis("axis9999"), 0) << "past the cap: dropped";
    // The overrides keep their own room: a flood of stick names does not push a scripted axis out.
    EXPECT_FLOAT_EQ(in.getAxis("Horizontal"), -1);
}

}  // namespace
