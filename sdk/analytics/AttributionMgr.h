#pragma once
// The attribution-event sender: the table from the game's event names to the attribution
// service's event tokens. Sending has no effect.

#include <map>
#include <string>
#include <string_view>

#include "platform/scene.h"

namespace SDK {

class AttributionEventTokenConfig {
  public:
    static constexpr std::string_view kTestEvent = "测试事件";

    // One entry: the test event, with the token the app settings give ("appconfig.json",
    // "AttributionTestEventToken"), or the built-in one when they give none.
    AttributionEventTokenConfig();

    std::map<std::string, std::string> m_EventToken;
};

class AttributionMgr : public engine::Behaviour {
  public:
    void SendAttribution(const std::string& key);

  private:
    AttributionEventTokenConfig AttributionConfig;
};

}  // namespace SDK
