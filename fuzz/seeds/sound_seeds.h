#pragma once
// Short sounds in every container and coding that libsndfile writes and the sound decoder reads
// back, for seeding the fuzz targets that reach the decoder.

#include <string>
#include <vector>

namespace fuzz_seeds {

struct Seed {
    std::string name;  // a file name, with the container's usual extension
    std::string bytes;
};

std::vector<Seed> SoundSeeds();

}  // namespace fuzz_seeds
