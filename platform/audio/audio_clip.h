#pragma once
// Decoded sound: interleaved float samples, decoded once with libsndfile.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/asset.h"

namespace engine {

// A sound that cannot be decoded or written; the message names the clip or file and gives the
// decoder's own reason.
class AudioError : public std::runtime_error {
  public:
    explicit AudioError(const std::string& what) : std::runtime_error(what) {}
};

class AudioClip final : public Asset {
  public:
    // Decodes a whole sound file held in memory, in any format libsndfile reads (WAV, FLAC,
    // Ogg Vorbis, ...). Throws AudioError naming the clip when the bytes are not a sound.
    static std::unique_ptr<AudioClip> Decode(std::string name, std::string_view bytes);
    // Decodes a sound file; the clip is named after the file without its extension.
    static std::unique_ptr<AudioClip> Load(const std::filesystem::path& file);
    // Interleaved samples in -1..1; channels and frequency must be positive.
    AudioClip(std::string name, int channels, int frequency, std::vector<float> samples);

    int channels() const { return channels_; }
    // Sample frames per second.
    int frequency() const { return frequency_; }
    // Sample frames (one sample per channel each).
    std::size_t samples() const { return frames_; }
    // Seconds.
    double length() const { return static_cast<double>(frames_) / frequency_; }
    const std::vector<float>& data() const { return data_; }

  private:
    int channels_;
    int frequency_;
    std::size_t frames_;
    std::vector<float> data_;
};

}  // namespace engine
