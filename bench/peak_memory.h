#pragma once
// The growth of the process's peak resident memory over some work, from the kernel's counters.

#include <malloc.h>

#include <fstream>
#include <string>

namespace {

inline long StatusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field, 0) == 0) {
            return std::stol(line.substr(std::string(field).size()));
        }
    }
    return -1;
}

// Resets the high-water mark when made; growthKilobytes is the peak since then over the resident
// size at that moment. Free heap pages go back to the system first: work that reused them would
// not show.
class PeakMemoryGrowth {
  public:
    PeakMemoryGrowth() {
        ::malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        before_ = StatusKilobytes("VmRSS:");
    }
    long growthKilobytes() const { return StatusKilobytes("VmHWM:") - before_; }

  private:
    long before_;
};

}  // namespace
