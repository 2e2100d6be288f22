#include "platform/audio/audio_clip.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "platform/content/zip_archive.h"
#include "platform/files/regular_file.h"

namespace engine {

namespace {

constexpr int kMaxChannels = 8;
// 256 MB of float samples: over eleven minutes of 48 kHz stereo.
constexpr sf_count_t kMaxSamples = sf_count_t{1} << 26;
// Far above the densest real coding (a lossless frame of constant samples, a silent lossy
// packet), far below what a forged header declares.
constexpr std::uint64_t kMaxFramesPerByte = 1 << 16;
constexpr sf_count_t kChunkFrames = 1 << 16;
// What libsndfile reports for a stream whose length it cannot tell.
constexpr sf_count_t kUnknownFrames = SF_COUNT_MAX;

// libsndfile reads from memory through these.
struct MemoryFile {
    std::string_view bytes;
    sf_count_t at = 0;
};

sf_count_t Length(void* user) {
    return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size());
}

sf_count_t Seek(sf_count_t offset, int whence, void* user) {
    auto& file = *static_cast<MemoryFile*>(user);
    sf_count_t base = whence == SEEK_CUR   ? file.at
                      : whence == SEEK_END ? static_cast<sf_count_t>(file.bytes.size())
                                           : 0;
    sf_count_t target = base + offset;
    if (target < 0 || target > static_cast<sf_count_t>(file.bytes.size())) {
        return -1;
    }
    file.at = target;
    return file.at;
}

sf_count_t Read(void* out, sf_count_t count, void* user) {
    auto& file = *static_cast<MemoryFile*>(user);
    sf_count_t left = static_cast<sf_count_t>(file.bytes.size()) - file.at;
    sf_count_t take = std::min(count, left);
    std::memcpy(out, file.bytes.data() + file.at, static_cast<std::size_t>(take));
    file.at += take;
    return take;
}

sf_count_t Write(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t Tell(void* user) {
    return static_cast<MemoryFile*>(user)->at;
}

struct SoundCloser {
    void operator()(SNDFILE* sound) const { sf_close(sound); }
};
using Sound = std::unique_ptr<SNDFILE, SoundCloser>;

// Checks what a header declares before anything is sized from it: fixed limits first, then what
// the encoded bytes can hold at the densest any decoder packs sound.
void CheckDeclared(const std::string& name, const SF_INFO& info, std::size_t encodedBytes) {
    if (info.channels <= 0 || info.samplerate <= 0) {
        throw ContentError("Sound " + name + " declares " + std::to_string(info.channels) +
                           " channels at " + std::to_string(info.samplerate) + " Hz");
    }
    if (info.channels > kMaxChannels) {
        throw ContentError("Sound " + name + " has " + std::to_string(info.channels) +
                           " channels, more than the " + std::to_string(kMaxChannels) +
                           " a sound may have");
    }
    if (info.frames == kUnknownFrames) {
        return;  // decoded to its end, within the same limits
    }
    if (info.frames < 0 || info.frames > kMaxSamples / info.channels) {
        throw ContentError("Sound " + name + " declares " + std::to_string(info.frames) +
                           " frames of " + std::to_string(info.channels) +
                           " channels, more than the " + std::to_string(kMaxSamples) +
                           " samples a sound may hold");
    }
    if (static_cast<std::uint64_t>(info.frames) >
        static_cast<std::uint64_t>(encodedBytes) * kMaxFramesPerByte) {
        throw ContentError("Sound " + name + " declares " + std::to_string(info.frames) +
                           " frames, more than its " + std::to_string(encodedBytes) +
                           " bytes can hold");
    }
}

struct Decoded {
    int channels;
    int frequency;
    std::vector<float> samples;
};

// The samples grow as they decode, a chunk at a time, so memory follows the data rather than
// the header.
Decoded DecodeWithinLimits(const std::string& name, std::string_view bytes) {
    MemoryFile file{bytes};
    SF_VIRTUAL_IO io{&Length, &Seek, &Read, &Write, &Tell};
    SF_INFO info{};
    const Sound sound(sf_open_virtual(&io, SFM_READ, &info, &file));
    if (!sound) {
        throw ContentError("Sound " + name + " cannot be decoded: " + sf_strerror(nullptr));
    }
    CheckDeclared(name, info, bytes.size());
    const bool known = info.frames != kUnknownFrames;
    const sf_count_t most = kMaxSamples / info.channels;
    const sf_count_t wanted = known ? info.frames : most;
    const auto channels = static_cast<std::size_t>(info.channels);
    std::vector<float> samples;
    sf_count_t read = 0;
    while (read < wanted) {
        const sf_count_t chunk = std::min(kChunkFrames, wanted - read);
        samples.resize(static_cast<std::size_t>(read + chunk) * channels);
        const sf_count_t got = sf_readf_float(
            sound.get(), samples.data() + static_cast<std::size_t>(read) * channels, chunk);
        read += std::max<sf_count_t>(got, 0);
        if (got < chunk) {
            break;
        }
    }
    // A stream of unknown length that still has a frame past the limit is too long.
    std::array<float, kMaxChannels> past{};
    if (!known && read == most && sf_readf_float(sound.get(), past.data(), 1) > 0) {
        throw ContentError("Sound " + name + " holds more than the " + std::to_string(kMaxSamples) +
                           " samples a sound may hold");
    }
    if (known && read != info.frames) {
        throw ContentError("Sound " + name + " is truncated: " + std::to_string(read) + " of " +
                           std::to_string(info.frames) + " frames");
    }
    samples.resize(static_cast<std::size_t>(read) * channels);
    samples.shrink_to_fit();
    return Decoded{info.channels, info.samplerate, std::move(samples)};
}

}  // namespace

std::unique_ptr<AudioClip> AudioClip::Decode(std::string name, std::string_view bytes) {
    try {
        Decoded decoded = DecodeWithinLimits(name, bytes);
        return std::make_unique<AudioClip>(std::move(name), decoded.channels, decoded.frequency,
                                           std::move(decoded.samples));
    } catch (const std::bad_alloc&) {
        throw ContentError("Sound " + name + " does not fit in memory");
    } catch (const std::length_error&) {
        throw ContentError("Sound " + name + " does not fit in memory");
    }
}

std::unique_ptr<AudioClip> AudioClip::Load(const std::filesystem::path& file) {
    std::string bytes;
    try {
        // Every sample costs at least a bit of coding, so a file larger than the samples a
        // sound may hold is not one to read.
        bytes = ReadRegularFile(file, static_cast<std::uint64_t>(kMaxSamples) * sizeof(float));
    } catch (const std::bad_alloc&) {
        throw ContentError("Sound file " + file.string() + " does not fit in memory");
    } catch (const std::runtime_error& error) {
        throw ContentError("Sound file " + file.string() + " cannot be read: " + error.what());
    }
    return Decode(file.stem().string(), bytes);
}

AudioClip::AudioClip(std::string name, int channels, int frequency, std::vector<float> samples)
    : Asset(std::move(name)),
      channels_(channels),
      frequency_(frequency),
      frames_(channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0),
      data_(std::move(samples)) {}

}  // namespace engine
