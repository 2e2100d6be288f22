#pragma once
// What libavformat says about a video file: its length and picture size, or why it is not one.

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct VideoFacts {
    std::string error;  // why the source is not a video; empty when it is one
    double length = 0;  // seconds; 0 when the container does not say
    int width = 0;
    int height = 0;
};

// Safe on any thread.
VideoFacts ProbeVideoFile(const std::string& path);
VideoFacts ProbeVideoBytes(const std::vector<std::uint8_t>& bytes);

}  // namespace engine
