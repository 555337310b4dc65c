/*
 * Turns WAV bytes into 16-bit samples, writes samples back out as a WAV file, and resolves clip
 * names found in scene JSON. loadWav reads the whole file and hands it to parseWav, which first
 * walks the chunks, then checks the format against the data, and converts samples only once both
 * agree. The constructor checks the result again, so clips built directly from samples obey the
 * same frame rule. Read, parse and write failures surface as AudioError, which the scene field
 * loader turns into a load failure naming the clip.
 */
#include "engine/audio/AudioClip.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/AtomicWrite.h"
#include "engine/core/JsonRead.h"
#include "engine/core/Runtime.h"

#include <array>
#include <cstring>
#include <optional>

namespace engine {

namespace {

constexpr uint16_t kFormatPcm = 1;
// With this tag the real format sits in the sub-format GUID; parseWav swaps in kFormatPcm once the
// GUID matches, so later checks see a single tag.
constexpr uint16_t kFormatExtensible = 0xFFFE;
// The tail shared by every WAVE_FORMAT_EXTENSIBLE sub-format GUID; the first two bytes carry
// the plain format tag.
constexpr std::array<uint8_t, 14> kGuidTail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                               0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
// The limit also keeps the rate within int range for the cast at the end of parseWav.
constexpr uint32_t kMaxSampleRate = 384000;  // Hz
// Minutes of CD-quality stereo; the shipped clips are a few hundred KB.
constexpr size_t kMaxWavBytes = 64u << 20;

// Little-endian whatever the host's byte order or the pointer's alignment: bytes 44 AC give 0xAC44
// = 44100. Callers check the length first.
uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t u32(const uint8_t* p) {
    // Each byte is widened before its shift, since a top byte of 0x80 or more would not fit a
    // signed int.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

struct Format {
    uint16_t tag = 0;
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint16_t blockAlign = 0;
    uint16_t bits = 0;
};

// Writes only the low 16 bits, low byte first.
void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
void putTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

}  // namespace

AudioClip::AudioClip(std::vector<int16_t> samples, int channels, int sampleRate)
    : samples_(std::move(samples)), channels_(channels), sampleRate_(sampleRate) {
    if (channels != 1 && channels != 2) throw std::invalid_argument("an audio clip has 1 or 2 channels");
    if (sampleRate <= 0) throw std::invalid_argument("an audio clip needs a positive sample rate");
    // The parameter was moved from in the initialiser list, so the size must come from the member.
    // The channel check above has to run first to rule out a zero divisor. An empty clip passes
    // here.
    if (samples_.size() % static_cast<size_t>(channels) != 0)
        throw std::invalid_argument("an audio clip holds whole frames (a sample per channel)");
}

AudioClip AudioClip::loadWav(const std::filesystem::path& file) {
    std::string bytes;
    try {
        bytes = readFileText(file, kMaxWavBytes);
    } catch (const JsonReadError& e) {
        // The error_code overload keeps exists() from throwing inside this handler.
        std::error_code ec;
        if (!std::filesystem::exists(file, ec)) throw AudioError(file.string() + ": cannot be opened (no such file)");
        throw AudioError(e.what());
    }
    return parseWav(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), file.string());
}

AudioClip AudioClip::parseWav(std::span<const uint8_t> bytes, const std::string& label) {
    auto refuse = [&label](const std::string& what) -> AudioError { return AudioError(label + ": " + what); };
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        throw refuse("not a RIFF/WAVE file");
    // The RIFF size leaves out its own 8-byte header but counts the WAVE tag, hence the minimum of
    // 4 and the + 8 below.
    const uint32_t riffSize = u32(bytes.data() + 4);
    if (riffSize < 4) throw refuse("RIFF size " + std::to_string(riffSize) + " is too small");
    // Trust the smaller of the declared and the real size; a short data chunk is caught below.
    const size_t end = std::min(bytes.size(), static_cast<size_t>(riffSize) + 8);

    std::optional<Format> format;
    std::optional<std::span<const uint8_t>> data;
    size_t pos = 12;
    // Requiring a full chunk header keeps end - body from wrapping below zero; fewer than 8
    // trailing bytes are ignored.
    while (pos + 8 <= end) {
        const uint8_t* head = bytes.data() + pos;
        const std::string id(reinterpret_cast<const char*>(head), 4);
        const uint32_t size = u32(head + 4);
        const size_t body = pos + 8;
        // Compared by subtraction, so a huge declared size cannot overflow a sum.
        if (size > end - body) {
            if (id == "data")
                throw refuse("data chunk is cut short (" + std::to_string(size) + " bytes declared, " +
                             std::to_string(end - body) + " present)");
            throw refuse("chunk \"" + id + "\" runs past the end of the file");
        }
        const uint8_t* p = bytes.data() + body;
        // The first fmt and the first data chunk count; repeats and unknown ids are skipped.
        // Either may come first, as they are checked against each other only after the loop.
        if (id == "fmt " && !format) {
            if (size < 16) throw refuse("fmt chunk is " + std::to_string(size) + " bytes, expected at least 16");
            Format f;
            f.tag = u16(p);
            f.channels = u16(p + 2);
            f.sampleRate = u32(p + 4);
            f.blockAlign = u16(p + 12);
            f.bits = u16(p + 14);
            if (f.tag == kFormatExtensible) {
                // 40 bytes are the 16 basic ones, a 2-byte extension size, valid bits at 18, a
                // channel mask at 20 and the GUID at 24.
                if (size < 40) throw refuse("extensible fmt chunk is " + std::to_string(size) + " bytes, expected 40");
                const uint16_t validBits = u16(p + 18);
                const uint16_t subTag = u16(p + 24);
                if (subTag != kFormatPcm || std::memcmp(p + 26, kGuidTail.data(), kGuidTail.size()) != 0)
                    throw refuse("extensible sub-format is not integer PCM (only 8- or 16-bit integer PCM is read)");
                // Zero valid bits is accepted as unstated.
                if (validBits != 0 && validBits != f.bits)
                    throw refuse(std::to_string(validBits) + " valid bits in " + std::to_string(f.bits) +
                                 "-bit samples (only whole 8- or 16-bit samples are read)");
                f.tag = kFormatPcm;
            }
            format = f;
        } else if (id == "data" && !data) {
            data = bytes.subspan(body, size);
        }
        // A 5-byte chunk with its body at 20 puts the next header at 26. The pad may carry pos
        // past end, which just ends the loop.
        pos = body + size + (size & 1);  // chunks are padded to an even length
    }

    if (!format) throw refuse("no fmt chunk");
    if (!data) throw refuse("no data chunk");
    const Format& f = *format;
    if (f.tag != kFormatPcm)
        throw refuse("format tag " + std::to_string(f.tag) + " is not PCM (only 8- or 16-bit integer PCM is read)");
    if (f.channels != 1 && f.channels != 2)
        throw refuse(std::to_string(f.channels) + " channels (only mono or stereo is read)");
    if (f.bits != 8 && f.bits != 16) throw refuse(std::to_string(f.bits) + "-bit samples (only 8- or 16-bit is read)");
    if (f.sampleRate == 0 || f.sampleRate > kMaxSampleRate)
        throw refuse("sample rate " + std::to_string(f.sampleRate) + " Hz is out of range");
    // 16-bit stereo gives 2 * 2 = 4 bytes a frame.
    const uint32_t frameBytes = f.channels * (f.bits / 8u);
    if (f.blockAlign != frameBytes)
        throw refuse("block align " + std::to_string(f.blockAlign) + " does not match " + std::to_string(f.channels) +
                     " channel(s) of " + std::to_string(f.bits) + "-bit samples");
    if (data->size() % frameBytes != 0)
        throw refuse("data chunk of " + std::to_string(data->size()) + " bytes is not a whole number of frames");
    if (data->empty()) throw refuse("no samples");

    std::vector<int16_t> samples(data->size() / (f.bits / 8u));
    const uint8_t* p = data->data();
    for (size_t i = 0; i < samples.size(); ++i) {
        // Centres on zero and scales to 16 bits: 0 becomes -32768, 128 becomes 0, 255 becomes
        // 32512.
        if (f.bits == 8)
            samples[i] = static_cast<int16_t>((static_cast<int>(p[i]) - 128) * 256);  // 8-bit WAV is unsigned
        else
            samples[i] = static_cast<int16_t>(u16(p + 2 * i));
    }
    return AudioClip(std::move(samples), f.channels, static_cast<int>(f.sampleRate));
}

void AudioClip::saveWav(const std::filesystem::path& file) const {
    const uint32_t dataBytes = static_cast<uint32_t>(samples_.size() * 2);
    std::vector<uint8_t> out;
    // 44 header bytes: 12 for RIFF and WAVE, 24 for the fmt chunk, 8 for the data chunk's header.
    out.reserve(44 + dataBytes);
    putTag(out, "RIFF");
    // The 44 header bytes less the first 8: 100 samples make 200 data bytes, a RIFF size of 236
    // and a 244-byte file.
    put32(out, 36 + dataBytes);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    put16(out, kFormatPcm);
    put16(out, static_cast<uint32_t>(channels_));
    put32(out, static_cast<uint32_t>(sampleRate_));
    put32(out, static_cast<uint32_t>(sampleRate_ * channels_ * 2));
    put16(out, static_cast<uint32_t>(channels_ * 2));
    put16(out, 16);
    putTag(out, "data");
    put32(out, dataBytes);
    // The cast keeps the bit pattern, so -2 is stored as FE FF and parseWav reads it back as -2.
    for (int16_t s : samples_) put16(out, static_cast<uint16_t>(s));
    try {
        writeFileAtomic(file, std::string_view(reinterpret_cast<const char*>(out.data()), out.size()));
    } catch (const FileWriteError& e) {
        throw AudioError(e.what());
    }
}

// Null and an empty name both reset the reference to its default without asking the audio system.
void FieldCodec<AudioClipRef>::load(const Json& j, AudioClipRef& v, LoadContext& ctx) {
    if (j.is_null()) {
        v = {};
        return;
    }
    if (!j.is_string()) ctx.fail("a clip name (\"engine_idle\") or null", j);
    const std::string name = j.get<std::string>();
    if (name.empty()) {
        v = {};
        return;
    }
    try {
        v = ctx.runtime().system<engine::AudioSystem>().loadClip(name, ctx.assetDir());
    } catch (const AudioError& e) {
        ctx.failMessage("audio clip \"" + name + "\": " + e.what());
    }
}

}  // namespace engine
