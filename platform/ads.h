#pragma once
// The ad network SDK stand-in: banner, interstitial and rewarded ad objects, a process-wide
// request configuration, the ad inspector, and a simulator behind them.
//
// Every notification (start complete, inspector closed, and each ad object's notifications) is
// delivered on the simulator's own thread, in the order it was caused, never on the caller's
// thread and never inside the call that caused it.
//
// Modes (AdSimulator::SetMode): Auto is the default, as the player runs it: the start completes
// and every load fills after 0.5 to 2 s of real time; showing an interstitial or rewarded ad puts
// a top-most full-screen canvas with an ad picture and a close button "btnAdClose" on screen (on
// the main thread, through Engine::Post); a rewarded ad earns its reward after 2 s on screen, and
// a tap on "btnAdClose" closes the ad. Scripted (tests): nothing completes by itself; the test
// decides through AdSimulator when each start and load completes or fails, when the user earns
// the reward and closes the ad, and when a display fails.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

namespace ads_detail {
struct AdCore;
}

// An error of a load, a display or the inspector; its message text can be read.
struct AdError {
    std::string message;
    const std::string& GetMessage() const { return message; }
};
using LoadAdError = AdError;

// A default ad request: no keywords, no extras.
struct AdRequest {};

struct AdReward {
    std::string type;
    double amount = 0;
};

struct AdValue {
    std::int64_t valueMicros = 0;
    std::string currencyCode;
};

// Applied process-wide: every later request is made for these test devices.
struct AdRequestConfiguration {
    std::vector<std::string> testDeviceIds;
};

enum class AdKind { Banner, Interstitial, Rewarded };

// Notifications of one ad object; each runs on the simulator's thread. Banners use loaded,
// failed to load, opening, closed and paid; interstitials all but user earned reward.
struct AdHandlers {
    std::function<void()> loaded;
    std::function<void(const LoadAdError&)> failedToLoad;
    std::function<void()> opening;
    std::function<void()> closed;
    std::function<void(const AdValue&)> paid;
    std::function<void()> impressionRecorded;
    std::function<void(const AdError&)> failedToShow;
    std::function<void(const AdReward&)> userEarnedReward;
};

// One ad object of the network. Destroy (or the destructor) ends its notifications.
class AdObject {
  public:
    AdObject(const AdObject&) = delete;
    AdObject& operator=(const AdObject&) = delete;
    virtual ~AdObject();

    // The simulator's id of this object, as AdSimulator names it.
    int id() const;
    const std::string& unit() const;
    // Replaces the notification handlers; may be called before or after Load.
    void SetHandlers(AdHandlers handlers);
    void Load(const AdRequest& request);
    bool IsLoaded() const;
    void Show();
    // Ends the object's notifications: none runs after Destroy returns (one running on the
    // simulator's thread is waited for).
    void Destroy();

  protected:
    AdObject(AdKind kind, std::string unit);
    std::shared_ptr<ads_detail::AdCore> core_;
};

class BannerAd : public AdObject {
  public:
    // The standard banner size at the bottom of the screen.
    explicit BannerAd(std::string unit);
    // A custom size at a custom position, in the network's units (pixels from the top left).
    BannerAd(std::string unit, int width, int height, int x, int y);
    void Hide();
};

class InterstitialAd : public AdObject {
  public:
    explicit InterstitialAd(std::string unit) : AdObject(AdKind::Interstitial, std::move(unit)) {}
};

class RewardedAd : public AdObject {
  public:
    explicit RewardedAd(std::string unit) : AdObject(AdKind::Rewarded, std::move(unit)) {}
};

// The network itself.
class AdNetwork {
  public:
    // Starts the SDK; onComplete runs on the simulator's thread once the start completes.
    static void Start(std::function<void()> onComplete);
    static void SetRequestConfiguration(AdRequestConfiguration configuration);
    // Opens the ad inspector; onClosed gets the error it closed with, or nothing.
    static void OpenAdInspector(std::function<void(const std::optional<AdError>&)> onClosed);
};

enum class AdMode { Auto, Scripted };

// What the simulator knows of one ad object.
struct AdRecord {
    int id = 0;
    AdKind kind = AdKind::Banner;
    std::string unit;
    int loads = 0;  // load requests
    int shows = 0;  // show requests
    int hides = 0;  // banners only
    bool loaded = false;
    bool destroyed = false;
    // Banners: the custom size and position, or none for the standard banner at the bottom.
    std::optional<std::vector<int>> customSizeAndPosition;
};

enum class AdNotification {
    StartComplete,
    InspectorClosed,
    Loaded,
    FailedToLoad,
    Opening,
    Closed,
    Paid,
    ImpressionRecorded,
    FailedToShow,
    UserEarnedReward,
};

// One notification as the simulator's thread handled it: to a live object's handlers, or dropped
// because its object had been destroyed.
struct AdDelivery {
    int id = 0;  // 0 for the network's own notifications
    AdNotification notification = AdNotification::Loaded;
    bool dropped = false;
};

// The simulator's control and inspector. Any thread.
class AdSimulator {
  public:
    static void SetMode(AdMode mode);
    static AdMode mode();
    // Forgets every object, the start, the configuration and the record of deliveries (after
    // delivering what is queued), and goes back to Auto.
    static void Reset();
    // Blocks until the simulator's thread has delivered everything queued and due.
    static void WaitIdle();

    // Scripted notifications, queued for the simulator's thread in calling order. The object
    // must exist (std::out_of_range otherwise); one destroyed by then is skipped.
    static void CompleteStart();
    static void CloseInspector(std::optional<std::string> error);
    static void FinishLoad(int id);
    static void FailLoad(int id, std::string message);
    static void Open(int id);
    static void RecordImpression(int id);
    static void Pay(int id, AdValue value);
    static void EarnReward(int id);
    static void Close(int id);
    static void FailShow(int id, std::string message);

    // The inspector.
    static std::vector<AdRecord> objects();
    static std::vector<AdRecord> objects(AdKind kind);
    // The newest object of kind, if any.
    static std::optional<AdRecord> last(AdKind kind);
    static AdRecord object(int id);
    static int startRequests();
    static int inspectorOpens();
    static std::vector<std::string> appliedTestDeviceIds();
    static std::vector<AdDelivery> deliveries();
};

// Switches the simulator to Scripted for a scope and resets it on both ends.
class ScopedScriptedAds {
  public:
    ScopedScriptedAds();
    ~ScopedScriptedAds();
    ScopedScriptedAds(const ScopedScriptedAds&) = delete;
    ScopedScriptedAds& operator=(const ScopedScriptedAds&) = delete;
};

}  // namespace engine
