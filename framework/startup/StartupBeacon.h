#pragma once
// The start-up milestone beacon: one GET to the game server's gate address naming the milestone
// reached; the answer is only logged, never retried. The app entry sends type 1, the start-up
// driver type 2, both through here.

#include <cstdint>
#include <string>

#include "platform/routine.h"
#include "platform/scene.h"

class StartupBeacon {
  public:
    // The channel is always this one.
    static constexpr std::int32_t kChannel = 1;

    // Global's ServerIP + "?cmd=addLoading&type=" + type + "&channel=1".
    static std::string Address(std::int32_t type);
    // Starts the request in a frame routine of sender. Settings that cannot give the address are
    // logged in red like a failed request, so that the beacon never stops the start-up.
    static void Send(engine::Behaviour& sender, std::int32_t type);

  private:
    // Issues the request and logs the body, or the address and the error in red.
    static engine::Routine GetUrl(std::string url);
};
