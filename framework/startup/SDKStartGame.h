#pragma once
// The entry component of the first scene: it holds the start-up driver's object off, reports the
// first start-up milestone to the game server, asks for privacy consent on the first run, then
// starts the splash video and switches the driver's object on.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/routine.h"
#include "platform/scene.h"

class SDKStartGame : public engine::Behaviour {
  public:
    // The built-in templates the gate makes.
    static constexpr std::string_view kPrivacyPanel = "PrivacyPanel";
    static constexpr std::string_view kVideoPlay = "VideoPlay";
    // The most of a milestone reply that is read; the reply is only logged.
    static constexpr std::uint64_t kReplySizeCap = std::uint64_t{64} << 10;

    static void RegisterType();

    // The milestone beacon's address: the game server's gate address (ending in "/") followed
    // directly by "?cmd=addLoading&type=" + type + "&channel=1".
    static std::string MilestoneUrl(std::int32_t type);
    // Sends the milestone beacon on a frame routine of sender, which logs the reply, or in red
    // the address and the error.
    static void SendMilestone(engine::Behaviour& sender, std::int32_t type);

    // The start-up driver's object and the first scene's UI root; set in the scene.
    engine::Ref<engine::GameObject> m_DownLoadGo;
    engine::Ref<engine::Transform> m_Canvas;

    void GameLoginPoint(std::int32_t _type);

  protected:
    void Awake() override;
    void Start() override;

  private:
    void CheckPrivacy();
    // Past consent: the splash video, then the driver.
    void PassGate();
    void LoadVideo();
    void SetDriverActive(bool active);
    static engine::Routine GetUrl(std::string url);
};
