/*
 * Passes the public ad calls and the test controls on to the one Simulator. Controls that act on
 * an ad object look it up by id, pair a notification with the matching handler member and queue
 * both, so handlers run later on the simulator's thread and not inside the control call. Queries
 * go the other way and return copies, which later events do not change. A test that wants to see
 * the effect of a control calls WaitIdle before it queries.
 */
#include "platform/ads/simulator.h"

namespace engine {

using ads_detail::AdCore;
using ads_detail::Simulator;

namespace {

Simulator& Sim() {
    return Simulator::Instance();
}

// Copies under the object's lock, so the fields of one record belong to the same moment even while
// notifications are being delivered.
AdRecord RecordOf(const AdCore& core) {
    std::lock_guard lock(core.mutex);
    AdRecord record;
    record.id = core.id;
    record.kind = core.kind;
    record.unit = core.unit;
    record.loads = core.loads;
    record.shows = core.shows;
    record.hides = core.hides;
    record.loaded = core.loaded;
    record.destroyed = core.destroyed;
    record.customSizeAndPosition = core.customSizeAndPosition;
    return record;
}

// Find throws std::out_of_range for an unknown id here, on the caller's thread, before anything is
// queued. No delay is passed, so the notification is due at once.
template <class Call>
void NotifyObject(int id, AdNotification notification, Call call) {
    Sim().Notify(Sim().Find(id), notification, std::move(call));
}

}  // namespace

void AdNetwork::Start(std::function<void()> onComplete) {
    Sim().AddStart(std::move(onComplete));
}

void AdNetwork::SetRequestConfiguration(AdRequestConfiguration configuration) {
    Sim().SetTestDeviceIds(std::move(configuration.testDeviceIds));
}

void AdNetwork::OpenAdInspector(std::function<void(const std::optional<AdError>&)> onClosed) {
    Sim().AddInspector(std::move(onClosed));
}

void AdSimulator::SetMode(AdMode mode) {
    Sim().SetMode(mode);
}

AdMode AdSimulator::mode() {
    return Sim().mode();
}

void AdSimulator::Reset() {
    Sim().Reset();
}

void AdSimulator::WaitIdle() {
    Sim().WaitIdle();
}

// Answers the starts held back in Scripted mode; with none held it does nothing.
void AdSimulator::CompleteStart() {
    Sim().CompleteStarts();
}

void AdSimulator::CloseInspector(std::optional<std::string> error) {
    Sim().CloseInspectors(std::move(error));
}

void AdSimulator::FinishLoad(int id) {
    NotifyObject(id, AdNotification::Loaded, ads_detail::Calling(&AdHandlers::loaded));
}

void AdSimulator::FailLoad(int id, std::string message) {
    NotifyObject(id, AdNotification::FailedToLoad,
                 ads_detail::Calling(&AdHandlers::failedToLoad, LoadAdError{message}));
}

void AdSimulator::Open(int id) {
    NotifyObject(id, AdNotification::Opening, ads_detail::Calling(&AdHandlers::opening));
}

void AdSimulator::RecordImpression(int id) {
    NotifyObject(id, AdNotification::ImpressionRecorded,
                 ads_detail::Calling(&AdHandlers::impressionRecorded));
}

void AdSimulator::Pay(int id, AdValue value) {
    NotifyObject(id, AdNotification::Paid, ads_detail::Calling(&AdHandlers::paid, value));
}

void AdSimulator::EarnReward(int id) {
    NotifyObject(id, AdNotification::UserEarnedReward,
                 ads_detail::Calling(&AdHandlers::userEarnedReward, AdReward{"coins", 1}));
}

void AdSimulator::Close(int id) {
    NotifyObject(id, AdNotification::Closed, ads_detail::Calling(&AdHandlers::closed));
}

void AdSimulator::FailShow(int id, std::string message) {
    NotifyObject(id, AdNotification::FailedToShow,
                 ads_detail::Calling(&AdHandlers::failedToShow, AdError{message}));
}

std::vector<AdRecord> AdSimulator::objects() {
    std::vector<AdRecord> records;
    // Objects returns a copy of the list, so the simulator's lock is not held while each object's
    // lock is taken. Two records may therefore show slightly different moments.
    for (const auto& core : Sim().Objects()) {
        records.push_back(RecordOf(*core));
    }
    return records;
}

std::vector<AdRecord> AdSimulator::objects(AdKind kind) {
    std::vector<AdRecord> records;
    for (const auto& core : Sim().Objects()) {
        if (core->kind == kind) {
            records.push_back(RecordOf(*core));
        }
    }
    return records;
}

// Objects are kept in the order of registration, so the last match is the newest. With 1 a banner,
// 2 rewarded and 3 a banner, asking for a banner gives 3.
std::optional<AdRecord> AdSimulator::last(AdKind kind) {
    auto records = objects(kind);
    if (records.empty()) {
        return std::nullopt;
    }
    return records.back();
}

AdRecord AdSimulator::object(int id) {
    return RecordOf(*Sim().Find(id));
}

int AdSimulator::startRequests() {
    return Sim().startRequests();
}

int AdSimulator::inspectorOpens() {
    return Sim().inspectorOpens();
}

std::vector<std::string> AdSimulator::appliedTestDeviceIds() {
    return Sim().testDeviceIds();
}

std::vector<AdDelivery> AdSimulator::deliveries() {
    return Sim().deliveries();
}

ScopedScriptedAds::ScopedScriptedAds() {
    // Reset has to come first, because it puts the mode back to Auto and would undo the Scripted
    // mode set below.
    AdSimulator::Reset();
    AdSimulator::SetMode(AdMode::Scripted);
}

ScopedScriptedAds::~ScopedScriptedAds() {
    // Also leaves Auto mode behind for whatever runs next.
    AdSimulator::Reset();
}

}  // namespace engine
