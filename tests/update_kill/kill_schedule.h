#pragma once
// When each launch of the kill test is killed: random moments, from a seed, spread over the
// stages of a launch as long as a complete one takes. Most kills fall a random time after the
// launch reports the stage it is in (the unpack is redone whole when it is killed, so its kills
// spread over a little more than its whole length; the download's are short, so that the update
// moves on between kills); some fall during the start-up before any stage; some the moment a
// large file is partly received, so that its download has to continue with a range request.

#include <cmath>
#include <random>
#include <string>

namespace kill_test {

// Seconds measured in a launch that ran to its end on a fresh data folder.
struct StageTimes {
    double firstStage = 0;  // from the start to the first stage line
    double unpack = 0;      // from "decompress" to "download"
    double download = 0;    // from "download" to the end
};

enum class KillKind { AfterStart, AfterStage, DuringLargeDownload };

class KillSchedule {
  public:
    KillSchedule(unsigned seed, StageTimes times, int kills)
        : random_(seed), times_(times), kills_(kills) {}

    // The kind of the next launch's kill; once an update has completed only the start-up is
    // left to kill.
    KillKind NextKind(bool updateCompleted) {
        const double pick = Uniform(1);
        if (updateCompleted || pick < 0.1) {
            return KillKind::AfterStart;
        }
        return pick < 0.2 ? KillKind::DuringLargeDownload : KillKind::AfterStage;
    }
    // Seconds after the start, for AfterStart.
    double AfterStart() { return Uniform(times_.firstStage); }
    // Seconds after a stage line, for AfterStage; negative: let the launch run to its end.
    double AfterStage(const std::string& stage) {
        if (stage == "decompress") {
            // A machine busier than at the measurement must not keep every unpack from ending.
            return Uniform(1.1 * times_.unpack * std::pow(1.25, unpacksSinceDownload_++));
        }
        if (stage == "download") {
            unpacksSinceDownload_ = 0;
            return Uniform(2 * times_.download / kills_);
        }
        return -1;
    }

  private:
    double Uniform(double most) { return std::uniform_real_distribution<double>(0, most)(random_); }

    std::mt19937 random_;
    StageTimes times_;
    int kills_;
    int unpacksSinceDownload_ = 0;
};

}  // namespace kill_test
