/*
 * Fills the one-entry token table while the sender is constructed, which includes a blocking read
 * of the settings file.
 */
#include "sdk/analytics/AttributionMgr.h"

#include <optional>

#include "sdk/config/AppConfig.h"
#include "sdk/config/LoadSdkConfig.h"

namespace SDK {

AttributionEventTokenConfig::AttributionEventTokenConfig() {
    const std::optional<Config::AppConfig> settings = Config::ReadAppConfig();
    // A record that omits the member already holds the built-in token; the fallback covers having
    // no record.
    m_EventToken.emplace(kTestEvent, settings ? settings->AttributionTestEventToken
                                              : Config::AppConfig().AttributionTestEventToken);
}

void AttributionMgr::SendAttribution(const std::string& /*key*/) {}

}  // namespace SDK
