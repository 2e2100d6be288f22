#include "platform/audio/audio_clip.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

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
    const auto size = static_cast<sf_count_t>(file.bytes.size());
    const sf_count_t base = whence == SEEK_CUR ? file.at : whence == SEEK_END ? size : 0;
    const sf_count_t target = base + offset;
    if (target < 0 || target > size) {
        return -1;
    }
    file.at = target;
    return file.at;
}

sf_count_t Read(void* out, sf_count_t count, void* user) {
    auto& file = *static_cast<MemoryFile*>(user);
    const sf_count_t take =
        std::clamp<sf_count_t>(count, 0, static_cast<sf_count_t>(file.bytes.size()) - file.at);
    std::memcpy(out, file.bytes.data() + file.at, static_cast<std::size_t>(take));
    file.at += take;
    return take;
}

sf_count_t Write(const void* /*data*/, sf_count_t /*count*/, void* /*user*/) {
    return 0;
}

sf_count_t Tell(void* user) {
    return static_cast<MemoryFile*>(user)->at;
}

struct SoundFileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

}  // namespace

std::unique_ptr<AudioClip> AudioClip::Decode(std::string name, std::string_view bytes) {
    MemoryFile file{bytes};
    SF_VIRTUAL_IO io{&Length, &Seek, &Read, &Write, &Tell};
    SF_INFO info{};
    std::unique_ptr<SNDFILE, SoundFileCloser> sound(sf_open_virtual(&io, SFM_READ, &info, &file));
    if (!sound) {
        throw AudioError("Sound clip \"" + name + "\" cannot be decoded: " + sf_strerror(nullptr));
    }
    if (info.channels <= 0 || info.samplerate <= 0) {
        throw AudioError("Sound clip \"" + name + "\" has no channels or no sample rate");
    }
    // Read in blocks until the data ends rather than trusting the header's frame count, so a
    // header that claims more than the bytes hold neither over-allocates nor leaves silence.
    constexpr sf_count_t kBlockFrames = 4096;
    const auto channels = static_cast<std::size_t>(info.channels);
    std::vector<float> samples;
    std::vector<float> block(static_cast<std::size_t>(kBlockFrames) * channels);
    for (;;) {
        const sf_count_t read = sf_readf_float(sound.get(), block.data(), kBlockFrames);
        if (read <= 0) {
            break;
        }
        samples.insert(samples.end(), block.begin(),
                       block.begin() + static_cast<std::ptrdiff_t>(read * info.channels));
    }
    if (sf_error(sound.get()) != SF_ERR_NO_ERROR) {
        throw AudioError("Sound clip \"" + name +
                         "\" cannot be decoded: " + sf_strerror(sound.get()));
    }
    return std::make_unique<AudioClip>(std::move(name), info.channels, info.samplerate,
                                       std::move(samples));
}

std::unique_ptr<AudioClip> AudioClip::Load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw AudioError("Sound file " + file.string() + " cannot be opened");
    }
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        throw AudioError("Sound file " + file.string() + " cannot be read");
    }
    return Decode(file.stem().string(), bytes);
}

AudioClip::AudioClip(std::string name, int channels, int frequency, std::vector<float> samples)
    : Asset(std::move(name)),
      channels_(channels),
      frequency_(frequency),
      frames_(channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0),
      data_(std::move(samples)) {
    if (channels <= 0 || frequency <= 0) {
        throw AudioError("Sound clip \"" + this->name() + "\" needs at least one channel and a " +
                         "positive sample rate, got " + std::to_string(channels) + " channels at " +
                         std::to_string(frequency) + " Hz");
    }
    data_.resize(frames_ * static_cast<std::size_t>(channels_));  // whole frames only
}

}  // namespace engine
