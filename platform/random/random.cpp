/*
 * Draws every number from one shared Mersenne Twister, so after InitState the order of calls
 * decides the results.
 */
#include "platform/random.h"

#include <algorithm>
#include <random>

namespace engine {

namespace {

std::mt19937& Generator() {
    static std::mt19937 generator{std::random_device{}()};
    return generator;
}

}  // namespace

void Random::InitState(std::uint32_t seed) {
    Generator().seed(seed);
}

float Random::value() {
    // 24 random bits over 2^24 - 1 reach both 0 and 1 exactly.
    constexpr std::uint32_t kSteps = (1u << 24) - 1;
    // The shift keeps the top 24 of 32 bits, which a float holds exactly.
    return static_cast<float>(Generator()() >> 8) / static_cast<float>(kSteps);
}

float Random::Range(float min, float max) {
    const float picked = min + (max - min) * value();
    // Rounding may carry picked past an end; std::clamp needs ordered bounds, hence the swap.
    return min <= max ? std::clamp(picked, min, max) : std::clamp(picked, max, min);
}

int Random::Range(int min, int max) {
    if (max <= min) {
        return min;
    }
    std::uniform_int_distribution<std::int64_t> pick(min, static_cast<std::int64_t>(max) - 1);
    return static_cast<int>(pick(Generator()));
}

}  // namespace engine
