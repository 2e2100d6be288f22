#pragma once
// How long a transfer that failed waits before it is tried again: long enough that a server in
// trouble is not hammered, short enough that a passing fault costs a launch only seconds.

namespace engine {

// The first wait and the longest, in seconds.
inline constexpr double kFirstRetryDelaySeconds = 1;
inline constexpr double kMostRetryDelaySeconds = 30;

// The wait after the failures-th failure in a row: 1, 2, 4 ... seconds, never more than 30; 0
// before any failure.
double RetryDelaySeconds(int failures);

}  // namespace engine
