#pragma once
// The engine's one random generator: seeded from the system at start, or by InitState for
// repeatable runs. Main thread only.

#include <cstdint>

namespace engine {

class Random {
  public:
    static void InitState(std::uint32_t seed);
    // Uniform in [0, 1], both ends included.
    static float value();
    // Uniform in [min, max], both ends included.
    static float Range(float min, float max);
    // Uniform in [min, max), max excluded; min when max <= min.
    static int Range(int min, int max);
};

}  // namespace engine
