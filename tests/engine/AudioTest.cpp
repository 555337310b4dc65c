/*
 * Tests the engine's audio from WAV bytes up to sounds playing on a device. Small byte builders
 * assemble WAV images that the tests write to a temporary asset folder and read back, directly or
 * by clip name from a scene. The playback tests start sounds on sources in the fixture's runtime,
 * step it by fixed frames, and compare positions, counts and the audio system's report with exact
 * frame arithmetic. A started sound begins at the end of the next frame, so after n frames its
 * position is n - 1 steps. The fixture's runtime is headless; the last test replaces it with one
 * that opens a device.
 */
#include "engine/Engine.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Runtime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Frames of 1/64 s add up exactly in floats, so clip ends land on a known frame.
constexpr float kDt = 1.0f / 64;

// ---- WAV bytes ------------------------------------------------------------------------------

void put16(std::string& s, uint32_t v) {
    // WAV numbers are little-endian, so the low byte goes first: 0x1234 is written as 34 12. Bits
    // above the low 16 are dropped, so callers must split wider values themselves.
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& s, uint32_t v) {
    // Low half before high half keeps the whole 32-bit value little-endian.
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}
std::string chunk(const std::string& id, const std::string& body) {
    std::string s = id;
    // The size field counts the body without the pad byte: "abc" is stored with size 3 but takes 4
    // bytes. A reader that skips by the size alone would land one byte early on the next chunk.
    put32(s, static_cast<uint32_t>(body.size()));
    s += body;
    if (body.size() % 2) s += '\0';
    return s;
}
// Builds the 16-byte body of a fmt chunk. A negative blockAlign derives the value from the format,
// for example 2 channels * 16 bits / 8 = 4; zero or more is written as given, which lets a test
// store an align that contradicts the rest of the header.
std::string fmtBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, int blockAlign = -1) {
    const uint16_t align =
        blockAlign >= 0 ? static_cast<uint16_t>(blockAlign) : static_cast<uint16_t>(channels * bits / 8);
    std::string s;
    put16(s, tag);
    put16(s, channels);
    put32(s, rate);
    // The byte rate follows from the align actually written, so an overridden align changes this
    // field too.
    put32(s, rate * align);
    put16(s, align);
    put16(s, bits);
    return s;
}
std::string riff(const std::string& chunks) {
    std::string s = "RIFF";
    // The RIFF size covers everything after itself: the 4 bytes of "WAVE" plus the chunks.
    put32(s, static_cast<uint32_t>(4 + chunks.size()));
    return s + "WAVE" + chunks;
}
std::string pcm16(std::initializer_list<int16_t> samples) {
    std::string s;
    // The cast to unsigned keeps the two's complement bits, so -1000 goes out as 0xFC18.
    for (int16_t v : samples) put16(s, static_cast<uint16_t>(v));
    return s;
}

// ---- fixtures -------------------------------------------------------------------------------

// A clip of `frames` samples at 1000 Hz, so its length is frames / 1000 s.
AudioClipRef testClip(const std::string& name, int frames) {
    std::vector<int16_t> samples(static_cast<size_t>(frames));
    // A sawtooth from -10000 to 9000 that repeats every 20 samples, so the clip holds real,
    // non-constant sound.
    for (int i = 0; i < frames; ++i) samples[static_cast<size_t>(i)] = static_cast<int16_t>((i % 20) * 1000 - 10000);
    return {std::make_shared<const AudioClip>(std::move(samples), 1, 1000), name};
}

struct AudioFixture : ::testing::Test {
    // The process id in the path keeps test processes running side by side out of each other's
    // files.
    fs::path dir = fs::temp_directory_path() / ("wheelie_audio_" + std::to_string(::getpid()));
    std::unique_ptr<Runtime> rt;
    AudioClipRef half = testClip("half", 500);  // 0.5 s
    AudioClipRef blip = testClip("blip", 125);  // 0.125 s

    void SetUp() override {
        // Creating the Audio subfolder also creates dir itself; writeFile makes no folders, so
        // both must exist before a test writes anything.
        fs::create_directories(dir / "Audio");
        rt = makeRuntime(true);
    }
    void TearDown() override {
        // The runtime goes first, so nothing of it is still alive when its asset folder is
        // deleted.
        rt.reset();
        fs::remove_all(dir);
    }
    // Builds a runtime over the temporary asset folder. installEngine must run before the runtime
    // is used, because the tests rely on the engine's component types and its audio system being
    // there.
    std::unique_ptr<Runtime> makeRuntime(bool headless) {
        RuntimeSettings s;
        s.assetDir = dir;
        s.headless = headless;
        auto r = std::make_unique<Runtime>(s);
        installEngine(*r);
        return r;
    }
    fs::path writeFile(const std::string& rel, const std::string& bytes) {
        const fs::path p = dir / rel;
        // The stream is a temporary that closes at the end of this statement, so the bytes are on
        // disk before the path is returned and the file can be read at once.
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    // Adds a source on a new object of its own. The runtime owns it, so the reference is good only
    // while rt and that object live. Setting the clip does not start it; the test calls play().
    AudioSource& source(const std::string& name, const AudioClipRef& clip, bool loop = false) {
        AudioSource& s = rt->createObject(name).addComponent<AudioSource>();
        s.clip = clip;
        s.loop = loop;
        return s;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) rt->frame(kDt);
    }
    // Frames after the one it started in until the source has stopped; -1 if it never does.
    int framesUntilStopped(const AudioSource& s, int limit = 1000) {
        // The count is 1 when the source stops during the first frame stepped here. The limit
        // turns a source that never ends into a -1 that fails the comparison instead of hanging
        // the test.
        for (int i = 1; i <= limit; ++i) {
            rt->frame(kDt);
            if (!s.isPlaying()) return i;
        }
        return -1;
    }
};

}  // namespace

// ---- WAV reading ------------------------------------------------------------------------------

TEST_F(AudioFixture, WavReaderAcceptsPcmVariants) {
    // Six samples make 12 bytes: six frames in mono, three in stereo.
    const std::string samples = pcm16({0, 1000, -1000, 32767, -32768, 5});
    // Mono 16-bit with an odd-sized chunk (padded) before fmt, and a chunk after data.
    const std::string mono = riff(chunk("LIST", "abc") + chunk("fmt ", fmtBody(1, 1, 22050, 16)) +
                                  chunk("data", samples) + chunk("junk", "12"));
    AudioClip a = AudioClip::loadWav(writeFile("mono.wav", mono));
    EXPECT_EQ(a.channels(), 1);
    EXPECT_EQ(a.sampleRate(), 22050);
    EXPECT_EQ(a.samples(), (std::vector<int16_t>{0, 1000, -1000, 32767, -32768, 5}));
    EXPECT_FLOAT_EQ(a.length(), 6.0f / 22050);

    // Stereo: frames are counted per pair.
    AudioClip b = AudioClip::loadWav(
        writeFile("stereo.wav", riff(chunk("fmt ", fmtBody(1, 2, 8000, 16)) + chunk("data", samples))));
    EXPECT_EQ(b.channels(), 2);
    EXPECT_EQ(b.frames(), 3u);
    EXPECT_FLOAT_EQ(b.length(), 3.0f / 8000);

    // 8-bit is unsigned around 128 and widens to 16 bits.
    AudioClip c = AudioClip::loadWav(writeFile(
        "byte.wav", riff(chunk("fmt ", fmtBody(1, 1, 11025, 8)) + chunk("data", std::string("\x00\x80\xff", 3)))));
    // Each byte maps to (value - 128) * 256: 0 gives -32768, 128 gives 0 and 255 gives 127 * 256 =
    // 32512, so full scale upwards is not 32767.
    EXPECT_EQ(c.samples(), (std::vector<int16_t>{-32768, 0, 32512}));

    // The extensible header with an integer PCM sub-format is plain PCM.
    std::string ext = fmtBody(0xFFFE, 1, 22050, 16);
    // The size of the extension that follows: 2 bytes of valid bits, 4 of channel mask and 16 of
    // sub-format make 22.
    put16(ext, 22);
    put16(ext, 16);
    put32(ext, 4);
    // The explicit length is needed because the literal contains zero bytes; without it the string
    // would end after the first byte.
    ext += std::string("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 16);
    EXPECT_EQ(AudioClip::loadWav(writeFile("ext.wav", riff(chunk("fmt ", ext) + chunk("data", samples)))).frames(), 6u);

    // What we write reads back the same.
    a.saveWav(dir / "again.wav");
    AudioClip d = AudioClip::loadWav(dir / "again.wav");
    EXPECT_EQ(d.samples(), a.samples());
    EXPECT_EQ(d.sampleRate(), a.sampleRate());
}

// Each refused file has one thing wrong with an otherwise plausible WAV, and the error must give
// both the path and the specific problem. The problem texts are matched as substrings, so
// rewording a reader message means changing this table.
TEST_F(AudioFixture, WavReaderRefusesOtherFilesNamingThem) {
    const std::string data = chunk("data", pcm16({1, 2, 3, 4}));
    const std::string fmt = chunk("fmt ", fmtBody(1, 1, 22050, 16));
    std::string cut = riff(fmt + data);
    // Removes the last 3 bytes but leaves the header alone, so the data chunk still claims 8 bytes
    // while 5 are present.
    cut.resize(cut.size() - 3);
    std::string floatExt = fmtBody(0xFFFE, 1, 22050, 32);
    put16(floatExt, 22);
    put16(floatExt, 32);
    put32(floatExt, 4);
    // Differs from the accepted extensible header above in its first byte, 3 instead of 1, and in
    // the 32-bit depth, so the reader has to look into the sub-format and not stop at the outer
    // tag.
    floatExt += std::string("\x03\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 16);
    // The sample data is chosen so that the wanted check is the one that fires. The 24-bit case
    // has 6 bytes, two whole frames, and the six-channel case 24 bytes, also two whole frames,
    // while halfframe has three samples where stereo needs an even number.
    const struct {
        const char* file;
        std::string bytes;
        const char* problem;
    } cases[] = {
        {"text.wav", "hello, this is not audio", "not a RIFF/WAVE file"},
        {"tiny.wav", "RIFF", "not a RIFF/WAVE file"},
        {"float.wav", riff(chunk("fmt ", fmtBody(3, 1, 22050, 32)) + data), "format tag 3 is not PCM"},
        {"floatext.wav", riff(chunk("fmt ", floatExt) + data), "sub-format is not integer PCM"},
        {"24bit.wav", riff(chunk("fmt ", fmtBody(1, 1, 22050, 24)) + chunk("data", std::string(6, '\0'))),
         "24-bit samples"},
        {"surround.wav", riff(chunk("fmt ", fmtBody(1, 6, 22050, 16)) + chunk("data", std::string(24, '\0'))),
         "6 channels"},
        {"norate.wav", riff(chunk("fmt ", fmtBody(1, 1, 0, 16)) + data), "sample rate 0 Hz"},
        {"align.wav", riff(chunk("fmt ", fmtBody(1, 2, 22050, 16, 2)) + data), "block align 2"},
        {"nofmt.wav", riff(data), "no fmt chunk"},
        {"nodata.wav", riff(fmt), "no data chunk"},
        {"empty.wav", riff(fmt + chunk("data", "")), "no samples"},
        {"halfframe.wav", riff(chunk("fmt ", fmtBody(1, 2, 22050, 16)) + chunk("data", pcm16({1, 2, 3}))),
         "not a whole number of frames"},
        {"cut.wav", cut, "data chunk is cut short"},
        {"shortfmt.wav", riff(chunk("fmt ", "1234") + data), "fmt chunk is 4 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path p = writeFile(c.file, c.bytes);
        try {
            AudioClip::loadWav(p);
            // Reached when loadWav returns normally. An exception of another type is not caught
            // here and fails the test as well.
            ADD_FAILURE() << "accepted";
        } catch (const AudioError& e) {
            const std::string msg = e.what();
            EXPECT_NE(msg.find(p.string()), std::string::npos) << msg;
            EXPECT_NE(msg.find(c.problem), std::string::npos) << msg;
        }
    }
    try {
        AudioClip::loadWav(dir / "missing.wav");
        ADD_FAILURE() << "a missing file was accepted";
    } catch (const AudioError& e) {
        EXPECT_NE(std::string(e.what()).find((dir / "missing.wav").string() + ": cannot be opened"), std::string::npos);
    }
}

// ---- clips as scene fields --------------------------------------------------------------------

TEST_F(AudioFixture, SceneNamesClipsLoadedOncePerFile) {
    // 2205 samples at 22050 Hz are 0.1 s, the length checked below.
    AudioClip(std::vector<int16_t>(2205, 100), 1, 22050).saveWav(dir / "Audio" / "tick.wav");
    const Json scene = Json::parse(R"({"objects": [
        {"name": "A", "components": [{"type": "AudioSource", "fields": {"clip": "tick", "volume": 3, "spatialBlend": -1}}]},
        {"name": "B", "components": [{"type": "AudioSource", "fields": {"clip": "tick", "playOnAwake": false}}]},
        {"name": "C", "components": [{"type": "AudioSource", "fields": {"clip": null}}]}]})");
    rt->spawnFromJson(scene, "test.scene.json");
    // The out-of-range volume 3 and blend -1 in A's fields are expected back as 1 and 0, so
    // loading from a scene clamps just as the setters do.
    AudioSource* a = rt->find("A")->getComponent<AudioSource>();
    AudioSource* b = rt->find("B")->getComponent<AudioSource>();
    // Stops the test here if a clip is unset, because the lines below dereference it.
    ASSERT_TRUE(a->clip && b->clip);
    EXPECT_EQ(a->clip.clip, b->clip.clip);  // one read, shared
    EXPECT_EQ(a->clip.name, "tick");
    EXPECT_FLOAT_EQ(a->clip->length(), 0.1f);
    EXPECT_FLOAT_EQ(a->volume(), 1.0f);
    EXPECT_FLOAT_EQ(a->spatialBlend(), 0.0f);
    EXPECT_FALSE(rt->find("C")->getComponent<AudioSource>()->clip);
    // A clip copied with its object keeps the asset name for saving.
    SceneObject& copy = rt->instantiate(*rt->find("A"));
    EXPECT_EQ(copy.getComponent<AudioSource>()->clip.clip, a->clip.clip);
    EXPECT_EQ(FieldCodec<AudioClipRef>::save(a->clip), Json("tick"));

    // Rewriting the file does not change what this runtime has loaded.
    AudioClip(std::vector<int16_t>(10, 0), 1, 22050).saveWav(dir / "Audio" / "tick.wav");
    // The result is taken from the returned list, since the first A still exists in this runtime
    // and a search by name could find that one.
    const std::vector<SceneObject*> again = rt->spawnFromJson(scene, "again.scene.json");
    EXPECT_EQ(again[0]->getComponent<AudioSource>()->clip.clip, a->clip.clip);
}

TEST_F(AudioFixture, MissingOrBadClipRefusesTheScene) {
    // The RIFF and WAVE marks are in the right places, so the file passes the signature check. The
    // 7 bytes after them are too few for a chunk header, hence the missing fmt chunk.
    writeFile("Audio/broken.wav", "RIFF....WAVEnothing");
    const struct {
        const char* clip;
        std::string mentions;
    } cases[] = {
        {"\"nowhere\"", (dir / "Audio" / "nowhere.wav").string() + ": cannot be opened"},
        {"\"broken\"", (dir / "Audio" / "broken.wav").string() + ": no fmt chunk"},
        {"12", "expected a clip name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clip);
        // The clip value is pasted in as raw JSON, which is why the table carries its own quotes:
        // "nowhere" arrives as a string and 12 as a number.
        const Json scene = Json::parse(
            std::string(R"({"objects": [{"name": "A", "components": [{"type": "AudioSource", "fields": {"clip": )") +
            c.clip + "}}]}]}");
        try {
            rt->spawnFromJson(scene, "level.scene.json");
            ADD_FAILURE() << "accepted";
        } catch (const SceneError& e) {
            const std::string msg = e.what();
            // The message must name the scene as well as the clip's own problem, so whoever reads
            // it can find both files.
            EXPECT_NE(msg.find("level.scene.json"), std::string::npos) << msg;
            EXPECT_NE(msg.find(c.mentions), std::string::npos) << msg;
        }
    }
    EXPECT_EQ(rt->find("A"), nullptr);  // nothing of a refused file is built
}

// Checks the real sound files in the asset folder the build passes in, so it needs no fixture or
// runtime. Replacing a sound with one of another rate, channel count or length outside its range
// fails here.
TEST(AudioAssets, GeneratedSoundsLoadAndEngineLoopsAreSeamless) {
    const fs::path audio = fs::path(WHEELIE_ASSET_DIR) / "Audio";
    const struct {
        const char* name;
        float minSeconds, maxSeconds;
    } clips[] = {
        {"engine_idle", 0.2f, 4},
        {"engine_high", 0.2f, 4},
        {"engine_start", 0.8f, 1.5f},
        {"gear_change", 0.1f, 0.25f},
        {"skid", 0.5f, 2},
        {"button_click", 0.01f, 0.2f},
        {"coin", 0.1f, 1},
        {"level_complete", 0.5f, 3},
        {"level_fail", 0.5f, 3},
        {"music_loop", 7.9f, 8.1f},
    };
    uintmax_t total = 0;
    for (const auto& c : clips) {
        SCOPED_TRACE(c.name);
        const fs::path file = audio / (std::string(c.name) + ".wav");
        const AudioClip clip = AudioClip::loadWav(file);
        EXPECT_EQ(clip.channels(), 1);
        EXPECT_EQ(clip.sampleRate(), 22050);
        EXPECT_GE(clip.length(), c.minSeconds);
        EXPECT_LE(clip.length(), c.maxSeconds);
        // Compares by magnitude so that a negative peak counts too. The samples are promoted to
        // int first, so even -32768 has a valid absolute value.
        const auto peak = std::max_element(clip.samples().begin(), clip.samples().end(),
                                           [](int16_t x, int16_t y) { return std::abs(x) < std::abs(y); });
        EXPECT_GT(std::abs(*peak), 3000);  // not silent
        EXPECT_LT(fs::file_size(file), 500u * 1024);
        total += fs::file_size(file);
    }
    // A budget for the listed sounds together; the per-file limit alone would let ten files reach
    // almost 5 MB.
    EXPECT_LT(total, 2u * 1024 * 1024);

    for (const char* name : {"engine_idle", "engine_high", "skid", "music_loop"}) {
        SCOPED_TRACE(name);
        const AudioClip clip = AudioClip::loadWav(audio / (std::string(name) + ".wav"));
        const std::vector<int16_t>& s = clip.samples();
        std::vector<int> steps;
        // The jump between neighbouring samples, computed in int, where even the full 65535 span
        // fits.
        for (size_t i = 1; i < s.size(); ++i) steps.push_back(std::abs(s[i] - s[i - 1]));
        std::sort(steps.begin(), steps.end());
        // The 90th percentile of the jumps: with 4409 steps it is the sorted entry at index 3968.
        // Using it rather than the maximum keeps a few sharp edges from excusing an audible click.
        const int typical = steps[steps.size() * 9 / 10];
        // When the clip loops, the first sample follows the last, so that jump has to look like an
        // ordinary step within the sound.
        EXPECT_LE(std::abs(s.front() - s.back()), typical);
    }
}

// ---- playback state without a device ------------------------------------------------------------

TEST_F(AudioFixture, PlayRunsToTheEndOfANonLoopingClipScaledByPitch) {
    // 0.5 s clip at 1/64 s frames: 32 frames at pitch 1.
    const struct {
        float pitch;
        int frames;
    } cases[] = {{1.0f, 32}, {2.0f, 16}, {0.5f, 64}, {4.0f, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pitch);
        AudioSource& s = source(std::string("s") + std::to_string(c.pitch), half);
        s.pitch = c.pitch;
        s.play();
        rt->frame(kDt);  // it starts at the end of this frame
        EXPECT_TRUE(s.isPlaying());
        EXPECT_FLOAT_EQ(s.time(), 0.0f);
        rt->frame(kDt);
        // One frame of real time moves the position by the frame length times the pitch, so pitch
        // 2 advances 2/64 s.
        EXPECT_FLOAT_EQ(s.time(), kDt * c.pitch);
        // One playing frame has already passed above, hence one fewer than the table's total. At
        // the end the position also returns to 0.
        EXPECT_EQ(framesUntilStopped(s), c.frames - 1);
        EXPECT_FLOAT_EQ(s.time(), 0.0f);
    }
    // A pitch change while playing changes how long the rest takes.
    AudioSource& s = source("changing", half);
    s.play();
    frames(17);  // 0.25 s in
    s.pitch = 0.5f;
    // The other 0.25 s of clip at half speed takes 0.5 s, which is 32 frames.
    EXPECT_EQ(framesUntilStopped(s), 32);
}

TEST_F(AudioFixture, LoopWrapsStopRewindsAndPlayRestarts) {
    AudioSource& s = source("engine", half, true);
    s.play();
    frames(1 + 40);  // 40/64 s into a 0.5 s loop
    EXPECT_TRUE(s.isPlaying());
    // 40 frames are 0.625 s, and one wrap of 0.5 s leaves 0.125 s.
    EXPECT_FLOAT_EQ(s.time(), 40 * kDt - 0.5f);
    s.loop = false;  // the pass in progress is the last
    // From 0.125 s there is 0.375 s left in this pass: 24 frames.
    EXPECT_EQ(framesUntilStopped(s), 24);

    s.loop = true;
    s.play();
    frames(10);
    s.play();  // from the start again
    rt->frame(kDt);
    // Without the restart the position would be 10 frames in; the second play() gives 0 because
    // the sound starts over at the end of this frame.
    EXPECT_FLOAT_EQ(s.time(), 0.0f);
    s.stop();
    EXPECT_FALSE(s.isPlaying());
    EXPECT_FLOAT_EQ(s.time(), 0.0f);
    frames(3);
    EXPECT_FALSE(s.isPlaying());

    // Pause holds the position; isPlaying reads false until unPause.
    s.play();
    frames(9);
    s.pause();
    EXPECT_FALSE(s.isPlaying());
    frames(20);
    EXPECT_FLOAT_EQ(s.time(), 8 * kDt);
    s.unPause();
    frames(2);
    EXPECT_TRUE(s.isPlaying());
    // Both frames after unPause count, 8 + 2, because resuming has no start frame as play() does.
    EXPECT_FLOAT_EQ(s.time(), 10 * kDt);

    // No clip: nothing plays.
    AudioSource& empty = source("empty", {});
    empty.play();
    rt->frame(kDt);
    EXPECT_FALSE(empty.isPlaying());
}

TEST_F(AudioFixture, OneShotsOverlapWithoutTouchingTheMainClip) {
    AudioSource& s = source("bike", half, true);
    s.play();
    s.playOneShot(blip);
    frames(4);
    s.playOneShot(blip, 0.5f);
    s.playOneShot(half, 7.0f);  // the scale is clamped to 1
    rt->frame(kDt);
    EXPECT_EQ(s.oneShotCount(), 3);
    EXPECT_EQ(s.clip.name, "half");
    auto report = rt->system<engine::AudioSystem>().report();
    // The main clip comes first, then the one-shots in the order they were started; the indexes
    // below depend on this.
    ASSERT_EQ(report.size(), 4u);
    EXPECT_FALSE(report[0].oneShot);
    EXPECT_EQ(report[1].clip, "blip");
    EXPECT_FLOAT_EQ(report[1].time, 4 * kDt);
    EXPECT_FLOAT_EQ(report[2].volume, 0.5f);
    EXPECT_FLOAT_EQ(report[3].volume, 1.0f);

    // stop() ends the main clip only; the one-shots run out by themselves (0.125 s = 8 frames).
    s.stop();
    frames(4);
    EXPECT_FALSE(s.isPlaying());
    // The first blip has had 4 + 4 = 8 frames and is over. The second started one frame before the
    // stop and has had 4.
    EXPECT_EQ(s.oneShotCount(), 2);  // the first blip has ended
    frames(4);
    EXPECT_EQ(s.oneShotCount(), 1);  // the 0.5 s one is still running
    // stopOneShots() cuts them off at the next update and leaves the main clip alone.
    s.play();
    s.playOneShot(blip);
    s.stopOneShots();
    s.playOneShot(half);  // started after the cut: it plays
    rt->frame(kDt);
    // The earlier 0.5 s one-shot and the fresh blip are both gone; the one left is the half
    // started after the cut.
    EXPECT_EQ(s.oneShotCount(), 1);
    EXPECT_EQ(rt->system<engine::AudioSystem>().report()[1].clip, "half");
    EXPECT_TRUE(s.isPlaying());
    // Disabling the source ends everything at once.
    s.setEnabled(false);
    // No frame is stepped in between, so disabling has to clear the one-shots immediately, unlike
    // stopOneShots().
    EXPECT_EQ(s.oneShotCount(), 0);
    s.playOneShot(blip);  // a disabled source stays silent
    s.play();
    EXPECT_EQ(s.oneShotCount(), 0);
    EXPECT_FALSE(s.isPlaying());
}

TEST_F(AudioFixture, VolumeAndBlendAreClamped) {
    AudioSource& s = source("s", half);
    const struct { float set, volume; } cases[] = {{0.25f, 0.25f}, {1.5f, 1.0f}, {-0.5f, 0.0f}, {1.0f, 1.0f}};
    for (const auto& c : cases) {
        s.setVolume(c.set);
        s.setSpatialBlend(c.set);
        EXPECT_FLOAT_EQ(s.volume(), c.volume);
        EXPECT_FLOAT_EQ(s.spatialBlend(), c.volume);
    }
    s.setVolume(2);
    s.play();
    rt->frame(kDt);
    // The report shows the clamped volume, so the 2 set above never reaches playback.
    EXPECT_FLOAT_EQ(rt->system<engine::AudioSystem>().report()[0].volume, 1.0f);
}

TEST_F(AudioFixture, GlobalPauseHoldsEveryPosition) {
    AudioSource& s = source("s", half, true);
    s.play();
    frames(5);
    s.playOneShot(blip);
    frames(3);
    rt->system<engine::AudioSystem>().setPaused(true);
    frames(30);
    // Unlike pause() on a single source, the global pause leaves isPlaying true.
    EXPECT_TRUE(s.isPlaying());
    EXPECT_FLOAT_EQ(s.time(), 7 * kDt);
    // The one-shot joined after 5 frames and started in the 6th, so it has had 2 steps where the
    // main clip has 7.
    EXPECT_FLOAT_EQ(rt->system<engine::AudioSystem>().report()[1].time, 2 * kDt);
    EXPECT_FLOAT_EQ(rt->system<engine::AudioSystem>().outputGain(), 0.0f);
    // Started while paused: it waits at the start.
    AudioSource& late = source("late", half);
    late.play();
    frames(10);
    EXPECT_TRUE(late.isPlaying());
    EXPECT_FLOAT_EQ(late.time(), 0.0f);
    rt->system<engine::AudioSystem>().setPaused(false);
    frames(2);
    EXPECT_FLOAT_EQ(s.time(), 9 * kDt);
    // Both frames advance it: its start frame was already spent during the pause.
    EXPECT_FLOAT_EQ(late.time(), 2 * kDt);
}

TEST_F(AudioFixture, OutputNeedsAnEnabledListener) {
    AudioSystem& audio = rt->system<engine::AudioSystem>();
    EXPECT_FLOAT_EQ(audio.outputGain(), 0.0f);  // no listener at all
    SceneObject& camera = rt->createObject("Camera");
    AudioListener& ear = camera.addComponent<AudioListener>();
    // The gain is read without stepping a frame, so it has to follow listener changes immediately.
    EXPECT_FLOAT_EQ(audio.outputGain(), 1.0f);
    AudioSource& s = source("s", half, true);
    s.play();
    ear.setEnabled(false);  // the game's sound-off switch
    frames(4);
    EXPECT_FLOAT_EQ(audio.outputGain(), 0.0f);
    EXPECT_TRUE(s.isPlaying());  // still running, just not heard
    EXPECT_FLOAT_EQ(s.time(), 3 * kDt);
    ear.setEnabled(true);
    // The listener is enabled again but its object is inactive, and that is enough to silence the
    // output.
    camera.setActive(false);
    EXPECT_FLOAT_EQ(audio.outputGain(), 0.0f);
    camera.setActive(true);
    EXPECT_FLOAT_EQ(audio.outputGain(), 1.0f);
}

TEST_F(AudioFixture, PlayOnAwakeStartsWhenEnabledAndInactiveSourcesAreSilent) {
    // One second of sound, far longer than the few frames stepped here, so no clip can end by
    // itself. The samples are zero because the test looks at state and not at content.
    AudioClip(std::vector<int16_t>(22050, 0), 1, 22050).saveWav(dir / "Audio" / "hum.wav");
    rt->spawnFromJson(Json::parse(R"({"objects": [
        {"name": "Awake", "components": [{"type": "AudioSource", "fields": {"clip": "hum", "loop": true}}]},
        {"name": "Quiet", "components": [{"type": "AudioSource", "fields": {"clip": "hum", "playOnAwake": false}}]},
        {"name": "Off", "components": [{"type": "AudioSource", "enabled": false, "fields": {"clip": "hum"}}]},
        {"name": "Hidden", "active": false, "components": [{"type": "AudioSource", "fields": {"clip": "hum"}}]}]})"),
                      "awake.scene.json");
    auto src = [&](const char* path) { return rt->findPath(path)->getComponent<AudioSource>(); };
    frames(3);
    EXPECT_TRUE(src("Awake")->isPlaying());
    // The source was started by the scene and not by play(), yet it follows the same timing: the
    // first frame starts it and the next two advance it.
    EXPECT_FLOAT_EQ(src("Awake")->time(), 2 * kDt);
    EXPECT_FALSE(src("Quiet")->isPlaying());
    EXPECT_FALSE(src("Off")->isPlaying());
    EXPECT_FALSE(src("Hidden")->isPlaying());

    // Deactivating stops; coming back plays again from the start; enabling does the same.
    rt->findPath("Awake")->setActive(false);
    EXPECT_FALSE(src("Awake")->isPlaying());
    rt->findPath("Awake")->setActive(true);
    rt->findPath("Hidden")->setActive(true);
    src("Off")->setEnabled(true);
    rt->frame(kDt);
    for (const char* name : {"Awake", "Hidden", "Off"}) {
        EXPECT_TRUE(src(name)->isPlaying()) << name;
        EXPECT_FLOAT_EQ(src(name)->time(), 0.0f) << name;
    }
}

TEST_F(AudioFixture, MethodsAreCallableByName) {
    AudioSource& s = source("s", half);
    // The registered names are capitalised, Play and Stop, unlike the C++ methods; call returns
    // true when it has run one.
    EXPECT_TRUE(rt->call(s, "Play"));
    rt->frame(kDt);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_TRUE(rt->call(s, "Stop"));
    EXPECT_FALSE(s.isPlaying());
    const TypeInfo* info = rt->registry().find("AudioSource");
    ASSERT_NE(info, nullptr);
    // isPlaying can be read through the registry like a field, although in C++ it is a method.
    EXPECT_EQ(info->field("isPlaying")->get(s), Json(false));
    for (const char* f :
         {"clip", "volume", "pitch", "loop", "playOnAwake", "spatialBlend", "minDistance", "maxDistance"})
        EXPECT_NE(info->field(f), nullptr) << f;
    EXPECT_NE(rt->registry().find("AudioListener"), nullptr);
}

TEST_F(AudioFixture, SourceDistancesAreValidated) {
    // A minimum distance of 0 and a minimum above the maximum are each refused when the scene
    // loads, with an error for the whole scene.
    for (const char* fields : {R"({"minDistance": 0})", R"({"minDistance": 5, "maxDistance": 2})"}) {
        SCOPED_TRACE(fields);
        const Json scene =
            Json::parse(std::string(R"({"objects": [{"name": "A", "components": [{"type": "AudioSource", "fields": )") +
                        fields + "}]}]}");
        EXPECT_THROW(rt->spawnFromJson(scene, "d.scene.json"), SceneError);
    }
}

TEST_F(AudioFixture, ReportListsEverySourceAndItsOneShots) {
    AudioSource& engine = source("Bike", half, true);
    engine.pitch = 1.5f;
    engine.setVolume(0.8f);
    engine.play();
    source("Idle", blip);  // never played: listed with its clip, not playing
    AudioSource& ui = source("Menu", {});
    // A source without a main clip can still play one-shots. It then takes two entries in the
    // report: an idle one for itself and one for the sound.
    ui.playOneShot(blip, 0.5f);
    AudioSource& off = source("Off", half);
    off.setEnabled(false);
    frames(2);

    const std::vector<SourceState> r = rt->system<engine::AudioSystem>().report();
    // Bike, Idle, Menu, Menu's one-shot and Off: sources appear in creation order, and idle or
    // disabled ones keep their entry.
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[0].object, "Bike");
    EXPECT_EQ(r[0].clip, "half");
    EXPECT_TRUE(r[0].playing);
    EXPECT_FLOAT_EQ(r[0].volume, 0.8f);
    EXPECT_FLOAT_EQ(r[0].pitch, 1.5f);
    EXPECT_TRUE(r[0].loop);
    EXPECT_FLOAT_EQ(r[0].time, 1.5f * kDt);
    EXPECT_EQ(r[1].object, "Idle");
    EXPECT_EQ(r[1].clip, "blip");
    EXPECT_FALSE(r[1].playing);
    EXPECT_EQ(r[2].object, "Menu");
    EXPECT_FALSE(r[2].playing);
    EXPECT_EQ(r[3].object, "Menu");
    EXPECT_EQ(r[3].clip, "blip");
    EXPECT_TRUE(r[3].playing);
    EXPECT_TRUE(r[3].oneShot);
    EXPECT_FLOAT_EQ(r[3].volume, 0.5f);
    EXPECT_EQ(r[4].object, "Off");
    EXPECT_FALSE(r[4].playing);

    const Json j = rt->system<engine::AudioSystem>().reportJson();
    ASSERT_EQ(j.size(), 5u);
    // The whole object is compared, so adding a key to a main clip's JSON entry, such as its time,
    // fails here.
    EXPECT_EQ(j[0], Json({{"object", "Bike"},
                          {"clip", "half"},
                          {"playing", true},
                          {"volume", 0.8f},
                          {"pitch", 1.5f},
                          {"loop", true}}));
    EXPECT_EQ(j[3]["clip"], "blip");
}

// ---- with a device --------------------------------------------------------------------------------

// OpenAL's null output mixes without hardware, so the device path runs on any machine.
TEST_F(AudioFixture, DeviceKeepsTheSameStateAndAPoolOfSources) {
    ::setenv("ALSOFT_DRIVERS", "null", 0);
    rt = makeRuntime(false);
    if (!rt->system<engine::AudioSystem>().hasDevice()) GTEST_SKIP() << "no OpenAL device, not even the null one";
    rt->createObject("Camera").addComponent<AudioListener>();
    AudioSource& s = source("Bike", half);
    s.setSpatialBlend(1);
    s.transform().setPosition({3, 0, 4});
    s.pitch = 2;
    s.play();
    rt->frame(kDt);
    EXPECT_EQ(rt->system<engine::AudioSystem>().deviceSourcesInUse(), 1);
    // 0.5 s at pitch 2 is 16 frames, the same as without a device. Nothing is subtracted here
    // because only the start frame has passed.
    EXPECT_EQ(framesUntilStopped(s), 16);
    // The device source goes back to the pool when its sound ends.
    EXPECT_EQ(rt->system<engine::AudioSystem>().deviceSourcesInUse(), 0);

    // More sounds than the pool: all are tracked, the pool's worth are on the device.
    AudioSource& crowd = source("Crowd", {});
    // Eight sounds more than the pool holds; the excess must still be counted and timed.
    for (int i = 0; i < AudioSystem::kMaxDeviceSources + 8; ++i) crowd.playOneShot(half);
    rt->frame(kDt);
    EXPECT_EQ(crowd.oneShotCount(), AudioSystem::kMaxDeviceSources + 8);
    EXPECT_LE(rt->system<engine::AudioSystem>().deviceSourcesInUse(), AudioSystem::kMaxDeviceSources);
    EXPECT_GT(rt->system<engine::AudioSystem>().deviceSourcesInUse(), 0);
    rt->system<engine::AudioSystem>().setPaused(true);
    frames(10);
    // Entry 0 is Bike and entry 1 is Crowd's empty main clip, so 2 is the first one-shot. It had
    // just started when the pause began and has stayed at 0.
    EXPECT_FLOAT_EQ(rt->system<engine::AudioSystem>().report()[2].time, 0.0f);
    rt->destroy(crowd.object());
    rt->frame(kDt);
    // Destroying the object frees its device sources even while the system is paused. The crowd
    // reference must not be used after this.
    EXPECT_EQ(rt->system<engine::AudioSystem>().deviceSourcesInUse(), 0);
}
