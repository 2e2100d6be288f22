#include "platform/audio/audio_clip.h"

#include <sndfile.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/content/zip_archive.h"

namespace engine {

namespace {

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

}  // namespace

std::unique_ptr<AudioClip> AudioClip::Decode(std::string name, std::string_view bytes) {
    MemoryFile file{bytes};
    SF_VIRTUAL_IO io{&Length, &Seek, &Read, &Write, &Tell};
    SF_INFO info{};
    SNDFILE* sound = sf_open_virtual(&io, SFM_READ, &info, &file);
    if (sound == nullptr) {
        throw ContentError("Sound " + name + " cannot be decoded: " + sf_strerror(nullptr));
    }
    std::vector<float> samples(static_cast<std::size_t>(info.frames * info.channels));
    sf_count_t read = sf_readf_float(sound, samples.data(), info.frames);
    sf_close(sound);
    if (read != info.frames || info.channels <= 0 || info.samplerate <= 0) {
        throw ContentError("Sound " + name + " is truncated: " + std::to_string(read) + " of " +
                           std::to_string(info.frames) + " frames");
    }
    return std::make_unique<AudioClip>(std::move(name), info.channels, info.samplerate,
                                       std::move(samples));
}

std::unique_ptr<AudioClip> AudioClip::Load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.is_open() || in.bad()) {
        throw ContentError("Sound file " + file.string() + " cannot be read");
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
