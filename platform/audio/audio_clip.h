#pragma once
// Decoded sound: interleaved float samples, decoded once with libsndfile.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/asset.h"

namespace engine {

class AudioClip final : public Asset {
  public:
    // Decodes any format libsndfile reads (WAV, FLAC, Ogg Vorbis...). Throws ContentError naming
    // the clip when the bytes are not a sound.
    static std::unique_ptr<AudioClip> Decode(std::string name, std::string_view bytes);
    // Decodes a sound file; the clip is named after the file without its extension. Throws
    // ContentError naming the file when it cannot be read or decoded.
    static std::unique_ptr<AudioClip> Load(const std::filesystem::path& file);
    AudioClip(std::string name, int channels, int frequency, std::vector<float> samples);

    int channels() const { return channels_; }
    int frequency() const { return frequency_; }
    // Sample frames (one sample per channel each).
    std::size_t samples() const { return frames_; }
    // Seconds.
    double length() const { return frequency_ > 0 ? double(frames_) / frequency_ : 0.0; }
    const std::vector<float>& data() const { return data_; }

  private:
    int channels_;
    int frequency_;
    std::size_t frames_;
    std::vector<float> data_;
};

}  // namespace engine
