/*
 * Turns calls on ad objects into changes of a shared core and, in Auto mode, into notifications
 * handed to the simulator. The core's mutex guards that state, because the simulator's thread
 * works on it too. Pending callbacks hold the core by shared pointer, so it can outlive its ad
 * object. A full-screen ad needs a completed load before each Show, as Show uses the load up.
 */
#include "platform/ads/simulator.h"

namespace engine {

using ads_detail::AdCore;
using ads_detail::Simulator;

namespace {

constexpr double kRewardAfterSeconds = 2.0;

// Auto mode: the user watches, earns the reward after a while on screen, and taps close.
void PlayFullScreen(const std::shared_ptr<AdCore>& core) {
    Simulator& simulator = Simulator::Instance();
    simulator.Notify(core, AdNotification::Opening, ads_detail::Calling(&AdHandlers::opening));
    simulator.Notify(core, AdNotification::ImpressionRecorded,
                     ads_detail::Calling(&AdHandlers::impressionRecorded));
    if (core->kind == AdKind::Rewarded) {
        simulator.Notify(
            core, AdNotification::UserEarnedReward,
            [core](const AdHandlers& h) {
                // Checked when the delayed notification runs, not when it is queued, so an ad
                // destroyed within the 2 seconds earns nothing. The lock ends before the handler
                // is called, as the handler may call methods that take the same mutex.
                bool stillShown = false;
                {
                    std::lock_guard lock(core->mutex);
                    stillShown = core->showing;
                }
                if (stillShown && h.userEarnedReward) {
                    h.userEarnedReward(AdReward{"coins", 1});
                }
            },
            kRewardAfterSeconds);
    }
    ads_detail::PostAdScreen(core->kind, core->unit, [core] {
        Simulator::Instance().Notify(core, AdNotification::Closed,
                                     ads_detail::Calling(&AdHandlers::closed));
    });
}

}  // namespace

AdObject::AdObject(AdKind kind, std::string unit)
    : core_(Simulator::Instance().Register(kind, std::move(unit), std::nullopt)) {}

AdObject::~AdObject() {
    Destroy();
}

int AdObject::id() const {
    return core_->id;
}

const std::string& AdObject::unit() const {
    return core_->unit;
}

void AdObject::SetHandlers(AdHandlers handlers) {
    std::lock_guard lock(core_->mutex);
    core_->handlers = std::move(handlers);
}

void AdObject::Load(const AdRequest& /*request*/) {
    {
        std::lock_guard lock(core_->mutex);
        if (core_->destroyed) {
            return;
        }
        ++core_->loads;
    }
    Simulator& simulator = Simulator::Instance();
    // In Scripted mode the request is only counted; the test decides how it ends.
    if (simulator.mode() == AdMode::Auto) {
        simulator.Notify(core_, AdNotification::Loaded, ads_detail::Calling(&AdHandlers::loaded),
                         simulator.FillDelay());
    }
}

bool AdObject::IsLoaded() const {
    std::lock_guard lock(core_->mutex);
    return core_->loaded && !core_->destroyed;
}

void AdObject::Show() {
    bool wasLoaded = false;
    {
        std::lock_guard lock(core_->mutex);
        if (core_->destroyed) {
            return;
        }
        ++core_->shows;
        // A banner's Show is only counted: it keeps its loaded state and sends no notification
        // from here.
        if (core_->kind == AdKind::Banner) {
            return;
        }
        wasLoaded = core_->loaded;
        // A full-screen ad is shown once; it has to load again afterwards.
        core_->loaded = false;
        // A second Show without a new load finds loaded false, so in Auto mode it reports
        // FailedToShow.
        core_->showing = wasLoaded;
    }
    if (Simulator::Instance().mode() == AdMode::Scripted) {
        return;
    }
    if (!wasLoaded) {
        Simulator::Instance().Notify(
            core_, AdNotification::FailedToShow,
            ads_detail::Calling(&AdHandlers::failedToShow, AdError{"The ad has not loaded."}));
        return;
    }
    PlayFullScreen(core_);
}

void AdObject::Destroy() {
    // A handler already running on the simulator's thread finishes before Destroy returns.
    std::unique_lock<std::mutex> calling;
    // A handler may destroy its own ad; waiting for callMutex on the simulator's thread would then
    // mean waiting for itself. Elsewhere callMutex is taken before the core's mutex, an order to
    // keep.
    if (!Simulator::Instance().OnSimulatorThread()) {
        calling = std::unique_lock(core_->callMutex);
    }
    std::lock_guard lock(core_->mutex);
    // Repeating this changes nothing, so the destructor can follow an explicit Destroy.
    core_->destroyed = true;
    core_->loaded = false;
    core_->showing = false;
    core_->handlers = {};
}

BannerAd::BannerAd(std::string unit) : AdObject(AdKind::Banner, std::move(unit)) {}

BannerAd::BannerAd(std::string unit, int width, int height, int x, int y)
    : AdObject(AdKind::Banner, std::move(unit)) {
    // The base constructor has already registered the core with no position, so other threads may
    // reach it and the lock is needed.
    std::lock_guard lock(core_->mutex);
    core_->customSizeAndPosition = std::vector<int>{width, height, x, y};
}

void BannerAd::Hide() {
    std::lock_guard lock(core_->mutex);
    if (!core_->destroyed) {
        ++core_->hides;
    }
}

}  // namespace engine
