#pragma once
// Bars and their verdicts. Every bar's verdict ends its line with "-> holds" or "-> FAILS", the
// form `dev.sh bench` collects into its summary; a program whose bar failed exits with status 1.

#include <cstdio>

namespace {

class BarVerdicts {
  public:
    // Ends the line that describes the bar with its verdict.
    bool Print(bool holds) {
        std::printf(" -> %s\n", holds ? "holds" : "FAILS");
        failed_ = failed_ || !holds;
        return holds;
    }
    // A bar whose figures are missing cannot hold.
    void NotMeasured(const char* what, const char* why) {
        std::printf("%s: %s", what, why);
        Print(false);
    }
    int status() const { return failed_ ? 1 : 0; }

  private:
    bool failed_ = false;
};

}  // namespace
