#include "platform/http/retry_backoff.h"

namespace engine {

double RetryDelaySeconds(int failures) {
    if (failures <= 0) {
        return 0;
    }
    double delay = kFirstRetryDelaySeconds;
    // Doubling stops at the cap, so any count of failures is safe.
    for (int failure = 1; failure < failures && delay < kMostRetryDelaySeconds; ++failure) {
        delay *= 2;
    }
    return delay < kMostRetryDelaySeconds ? delay : kMostRetryDelaySeconds;
}

}  // namespace engine
