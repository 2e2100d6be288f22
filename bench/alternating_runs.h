#pragma once
// Timings of a subject against its peer, run in alternation so that drifts in the machine's load
// touch both alike, and their medians.

#include <algorithm>
#include <chrono>
#include <functional>
#include <utility>
#include <vector>

namespace {

inline double Seconds(const std::function<void()>& work) {
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double MedianOf(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Median seconds of subject and peer, each of which times its own run and returns the seconds,
// so that a run's set-up stays out of its figure.
inline std::pair<double, double> CompareTimed(int runs, const std::function<double()>& subject,
                                              const std::function<double()>& peer) {
    // One untimed round first, so that caches and the allocator are warm for both.
    subject();
    peer();
    std::vector<double> subjects;
    std::vector<double> peers;
    for (int i = 0; i < runs; ++i) {
        subjects.push_back(subject());
        peers.push_back(peer());
    }
    return {MedianOf(subjects), MedianOf(peers)};
}

// Median seconds of whole calls of subject and peer.
inline std::pair<double, double> Compare(int runs, const std::function<void()>& subject,
                                         const std::function<void()>& peer) {
    return CompareTimed(
        runs, [&] { return Seconds(subject); }, [&] { return Seconds(peer); });
}

}  // namespace
