/*
 * Runs one launch of content updating as a chain of steps. InitStreamingAssets opens the records
 * and either unpacks the app package first or goes straight on, and both ways meet in
 * InitCheckVersion. The server's answer arrives in OnInitVersionCallBack, which gathers the
 * version texts, lets UpdateDecision choose, and carries out the outcome. Entries go to
 * AssetDownload through HandOver, and stored files are reported back to ModifyLocalData, which
 * records them. The chain depends on records_, which is null until InitStreamingAssets and again
 * after Reset.
 */
#include "framework/startup/DownloadMgr.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "framework/common/Global.h"
#include "framework/core/UIDispatcher.h"
#include "framework/startup/AssetDownload.h"
#include "framework/startup/UpdateDecision.h"
#include "framework/startup/VersionCompare.h"
#include "platform/device.h"
#include "platform/http.h"
#include "platform/log.h"
#include "platform/text/ascii_case.h"

namespace {

// The largest version file read out of the app package.
constexpr std::uint64_t kMaxPackageVersionFileBytes = std::uint64_t{64} << 20;

// Gives the list accessors something to refer to before the set-up. The vector is static, so the
// returned reference stays valid for the rest of the run.
const std::vector<DownloadDataEntity>& NoEntries() {
    static const std::vector<DownloadDataEntity> none;
    return none;
}

// The package data folder's address, by platform.
std::string PackageFolderAddress() {
    const engine::DeviceProfile device = engine::Device::profile();
    switch (device.platform) {
        case engine::PlatformKind::Android:
            return "jar:file://" + device.appPackagePath + "!/assets";
        case engine::PlatformKind::IPhone:
        case engine::PlatformKind::MacEditor:
            return "file://" + device.packageDataFolder;
        default:
            return device.packageDataFolder;
    }
}

// Runs a callback at most once. The member is emptied before the call, so a callback that leads
// back here finds nothing to run again, and the local copy keeps the callable alive while it
// executes.
void Take(std::function<void()>& callback) {
    if (callback) {
        const std::function<void()> once = std::move(callback);
        callback = nullptr;
        once();
    }
}

void Write(const std::vector<UpdateLogLine>& lines) {
    for (const UpdateLogLine& line : lines) {
        engine::Log::Write(line.level, line.text);
    }
}

}  // namespace

// store is declared first because both records are constructed from it. Members are built in
// declaration order and destroyed in reverse, so it also outlives them.
struct DownloadMgr::Records {
    explicit Records(const std::string& folder)
        : store(folder),
          local(store, std::string(VersionFile::kFileName)),
          noPage(store, std::string(VersionFile::kNoFristPageFileName)) {}

    ContentStore store;
    VersionRecord local;
    VersionRecord noPage;
};

// Constructor and destructor are defined here, after Records, because the unique_ptr to it needs
// the complete type to delete it.
DownloadMgr::DownloadMgr() = default;
DownloadMgr::~DownloadMgr() = default;

// The reference belongs to the current records_. Do not hold it across Reset or another
// InitStreamingAssets, which destroy the object behind it.
const std::vector<DownloadDataEntity>& DownloadMgr::m_LocalDataList() const {
    return records_ ? records_->local.entries() : NoEntries();
}

const std::vector<DownloadDataEntity>& DownloadMgr::m_LoaclNoPageDataList() const {
    return records_ ? records_->noPage.entries() : NoEntries();
}

// Nothing is put between url and gf, so url must bring its own separator: "files/" with "g1" gives
// "files/g1/", but "files" with "g1" gives "filesg1/".
void DownloadMgr::SetDownLoadInfo(std::string_view gf, std::string_view url) {
    DownloadUrl = std::string(url) + std::string(gf) + "/";
}

// SetDownLoadInfo has to run earlier, since the version request is built from DownloadUrl. Paths
// and callbacks are filled in before OpenRecords and the branch below because the later steps read
// them. If the records cannot be opened, the launch ends here with a log line and no callback
// runs.
void DownloadMgr::InitStreamingAssets(std::function<void()> onInitComplete,
                                      std::function<void(std::int32_t)> onStartDownload,
                                      std::function<void()> onitemLoadComplete,
                                      std::function<void(std::int32_t)> onStartDecompress,
                                      std::function<void()> ondecompressing,
                                      std::function<void()> onCheckVersionUpdateApp) {
    LocaFilePath = engine::Device::writableDataFolder();
    OnInitComplete = std::move(onInitComplete);
    OnStartDownLoad = std::move(onStartDownload);
    OnItemLoadComplete = std::move(onitemLoadComplete);
    OnStartDecompress = std::move(onStartDecompress);
    OnDecompressing = std::move(ondecompressing);
    OnCheckVersionUpdateApp = std::move(onCheckVersionUpdateApp);
    m_NoFristPageVersionPath = LocaFilePath + "/" + std::string(m_NoFristPageVersionFileName);
    m_LocalVersionPath = LocaFilePath + "/" + std::string(m_VersionFileName);
    m_StreamingAssetsPath = PackageFolderAddress();
    if (!OpenRecords()) {
        return;
    }
    // The existence of the local version file tells a later launch from a first one. Unpacking
    // writes it after the last file, so a first unpack that was cut short leaves none and starts
    // over.
    if (records_->local.exists()) {
        InitCheckVersion();
    } else {
        UnpackAssetPackage();
    }
}

// Converts the exceptions of the store and the records into a log line and false. When the
// construction throws, the assignment never happens and records_ keeps its previous value.
bool DownloadMgr::OpenRecords() {
    try {
        records_ = std::make_unique<Records>(LocaFilePath);
        return true;
    } catch (const std::exception& error) {
        engine::Log::Error(std::string("The content of the data folder cannot be updated: ") +
                           error.what());
        return false;
    }
}

ContentStore& DownloadMgr::Store() {
    if (!records_) {
        throw std::logic_error("The planner has not been set up: no data folder to store into");
    }
    return records_->store;
}

std::string DownloadMgr::PackageAddress(std::string_view fileName) const {
    return m_StreamingAssetsPath + "/" + std::string(fileName);
}

void DownloadMgr::UnpackAssetPackage() {
    engine::Log::Info("Unpack the resources");
    // The handle is kept for Reset: the routine uses records_ without a check whenever it resumes,
    // so it must be stopped before they go.
    unpacking_ = Global::Instance->StartCoroutine(UnpackRoutine());
}

// Reads the package's version file, copies the first-package files one after another, then makes
// that text the local record. Each path through it ends in InitCheckVersion, so a failed unpack
// does not hold up the server check.
engine::Routine DownloadMgr::UnpackRoutine() {
    engine::RequestOptions options;
    options.sizeCap = kMaxPackageVersionFileBytes;
    const auto read = engine::WebRequest::Get(PackageAddress(m_VersionFileName), options);
    co_await read;
    // A failed read and an empty file are treated alike: there is nothing to unpack, no start is
    // announced and the local record is left alone.
    const std::string text = read->succeeded() ? read->text() : std::string();
    engine::Log::Info("read streamingasset");
    if (text.empty()) {
        InitCheckVersion();
        co_return;
    }
    if (OnStartDecompress) {
        // Same pattern as Take, written out because this callback needs an argument. A second
        // unpack in the same launch therefore announces no new start.
        const auto onStart = std::move(OnStartDecompress);
        OnStartDecompress = nullptr;
        onStart(static_cast<std::int32_t>(VersionFile::LinesAfterFirst(text)));
    }
    for (const std::string& fullName : VersionFile::FirstPackageNames(text)) {
        co_await AssetLoadToLocal(PackageAddress(fullName), fullName);
        // Called after each name whether or not its file was stored, since AssetLoadToLocal logs
        // its failures and returns. The listener's count keeps moving past a bad file.
        if (OnDecompressing) {
            OnDecompressing();
        }
    }
    try {
        // This must stay behind the loop. Written earlier, the record would make an interrupted
        // unpack look finished at the next launch.
        records_->local.Replace(text);
    } catch (const std::exception& error) {
        engine::Log::Error(std::string("unpack error: ") + error.what() + "  " +
                           PackageAddress(m_VersionFileName));
    }
    InitCheckVersion();
}

// Brings one package file into the store by way of a partial file, so StoreFile only sees a read
// that succeeded. The strings are taken by value because the routine suspends and references could
// outlive what they point to. A failure ends this file only.
engine::Routine DownloadMgr::AssetLoadToLocal(std::string source, std::string fullName) {
    std::filesystem::path partial;
    try {
        // The prefix gives the unpacking its own key, different from the bare file name: "a/b.bin"
        // becomes "unpack a/b.bin".
        partial = records_->store.PartialPathOf("unpack " + fullName);
    } catch (const std::exception& error) {
        engine::Log::Error(std::string("unpack error: ") + error.what() + "  " + source);
        co_return;
    }
    engine::RequestOptions options;
    options.partialFile = partial;
    options.partialKeptBytes = 0;
    const auto read = engine::WebRequest::Get(source, options);
    co_await read;
    if (!read->succeeded()) {
        engine::Log::Error("unpack error: " + read->error() + "  " + source);
        // The error_code overload does not throw, so a leftover that cannot be deleted does not
        // break off the unpacking.
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        co_return;
    }
    try {
        records_->store.StoreFile(fullName, partial);
    } catch (const std::exception& error) {
        engine::Log::Error(std::string("unpack error: ") + error.what() + "  " + source);
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
    }
}

// Fetches without suspending because OnInitVersionCallBack needs the text within the same call to
// reach its decision.
std::string DownloadMgr::ReadPackageVersionFile() const {
    engine::RequestOptions options;
    options.sizeCap = kMaxPackageVersionFileBytes;
    const auto read = engine::WebRequest::Fetch(PackageAddress(m_VersionFileName), options);
    return read->succeeded() ? read->text() : std::string();
}

void DownloadMgr::InitCheckVersion() {
    // The flag is set when the decision was to unpack a newer package. Its lists are already made,
    // so the server is not asked again: after UpdateOutcome::Unpack and the unpacking, control
    // comes back here and either finishes or hands over the entries that are left.
    if (m_PackageVersionMax) {
        if (m_NoFristPageDataOnInitDownLoad.empty()) {
            InitComplete();
        } else {
            HandOver(m_NoFristPageDataOnInitDownLoad);
        }
        return;
    }
    engine::Log::Info("Checking for version updates");
    AssetDownload& coordinator = *AssetDownload::Instance();
    coordinator.InitServerVersion(
        DownloadUrl + std::string(m_VersionFileName),
        [this](bool success, const std::string& version, std::vector<DownloadDataEntity> entries) {
            OnInitVersionCallBack(success, version, std::move(entries));
        });
}

// Collects every version text, has UpdateDecision work on them and the current lists, stores the
// results in the members, and only then acts. The actions read those members, so the assignments
// have to come first.
void DownloadMgr::OnInitVersionCallBack(bool success, const std::string& version,
                                        std::vector<DownloadDataEntity> serverDownloadData) {
    // An answer that arrives after Reset finds no records and is dropped.
    if (!records_) {
        return;
    }
    UpdateSources sources;
    sources.success = success;
    sources.serverVersion = version;
    sources.serverEntries = std::move(serverDownloadData);
    // The text is read only when the file exists; otherwise the source keeps its default value.
    // The non-first-package record below is handled the same way.
    if (records_->local.exists()) {
        sources.localText = records_->local.Text();
    }
    sources.packageText = ReadPackageVersionFile();
    if (records_->noPage.exists()) {
        sources.noFristPageRecordText = records_->noPage.Text();
    }
    UpdateLists lists;
    // The lists are moved into the decision and moved back from its result. Between the two steps
    // the members have unspecified contents and must not be read.
    lists.m_NeedDownloadDataList = std::move(m_NeedDownloadDataList);
    lists.m_NoFristPageDataOnInitDownLoad = std::move(m_NoFristPageDataOnInitDownLoad);
    lists.m_NoFristPageDataList = std::move(m_NoFristPageDataList);
    UpdateDecision decision = UpdateDecision::Decide(std::move(sources), std::move(lists));

    // Versions are overwritten only when the decision supplies one. m_ServerVersion must be in
    // place before the hand-over, because stored files are recorded under it.
    if (decision.serverVersion) {
        m_ServerVersion = *decision.serverVersion;
    }
    if (decision.contentVersion) {
        Global::s_Version = *decision.contentVersion;
    }
    m_NeedDownloadDataList = std::move(decision.lists.m_NeedDownloadDataList);
    m_NoFristPageDataOnInitDownLoad = std::move(decision.lists.m_NoFristPageDataOnInitDownLoad);
    m_NoFristPageDataList = std::move(decision.lists.m_NoFristPageDataList);
    Write(decision.log);
    switch (decision.outcome) {
        case UpdateOutcome::Complete:
            InitComplete();
            break;
        case UpdateOutcome::Unpack:
            // Set before the unpacking starts, since InitCheckVersion reads it at the end of that
            // routine to avoid a second server request.
            m_PackageVersionMax = true;
            UnpackAssetPackage();
            break;
        case UpdateOutcome::UpdateApp:
            // InitComplete is not called on this path, so initCompleted() stays as it was and
            // OnInitComplete is not run here.
            Take(OnCheckVersionUpdateApp);
            break;
        case UpdateOutcome::StartDownload:
            // The total goes out before the hand-over below, so the listener knows it before the
            // first OnItemLoadComplete. The callback is used up here, so a new plan after
            // RunPendingReplan does not announce a total again.
            if (OnStartDownLoad) {
                const auto onStart = std::move(OnStartDownLoad);
                OnStartDownLoad = nullptr;
                onStart(static_cast<std::int32_t>(m_NeedDownloadDataList.size()));
            }
            break;
    }
    // These lines are kept back so that they follow whatever the chosen action logs itself.
    Write(decision.logAfterAction);
    if (decision.handOverLists) {
        HandOver(m_NeedDownloadDataList);
        HandOver(m_NoFristPageDataOnInitDownLoad);
    }
}

void DownloadMgr::HandOver(const std::vector<DownloadDataEntity>& list) {
    AssetDownload::Instance()->DownloadFiles(list);
}

void DownloadMgr::ModifyLocalData(const DownloadDataEntity& entity) {
    if (!entity.SaveInitLocalVersion) {
        ModifyNoPageData(entity);
        return;
    }
    try {
        records_->local.Record(m_ServerVersion, entity);
    } catch (const std::exception& error) {
        // The file is stored; without its record the next launch fetches it again.
        engine::Log::Error("Cannot record " + entity.FullName + ": " + error.what());
    }
    // Runs even when the record could not be written, because the file itself has arrived and
    // counts towards the progress. After InitComplete the callback is empty and nothing is
    // reported.
    if (OnItemLoadComplete) {
        OnItemLoadComplete();
    }
}

// Moves a file from available to recorded. entity must not refer to an element of
// m_NoFristPageDataList or m_NoFristPageDownLoadIngList: both are erased from here while its name
// is still needed.
void DownloadMgr::ModifyNoPageData(const DownloadDataEntity& entity) {
    const auto available =
        std::find_if(m_NoFristPageDataList.begin(), m_NoFristPageDataList.end(),
                     [&](const DownloadDataEntity& e) { return e.FullName == entity.FullName; });
    if (available != m_NoFristPageDataList.end()) {
        m_NoFristPageDataList.erase(available);
        engine::Log::Info("写入成功一个: " + entity.FullName);
    }
    try {
        records_->noPage.Record(m_ServerVersion, entity);
    } catch (const std::exception& error) {
        engine::Log::Error("Cannot record " + entity.FullName + ": " + error.what());
    }
    RemoveFirstNamed(m_NoFristPageDownLoadIngList, entity.FullName);
    // Sent last, so that a listener asking about the file already finds the lists and the record
    // updated.
    UIDispatcher::Instance().Dispatch(UIDispatcher::Const_DownLoadNoPageAsset,
                                      std::any(entity.FullName));
}

void DownloadMgr::RemoveFirstNamed(std::vector<DownloadDataEntity>& list, std::string_view name) {
    const auto found = std::find_if(
        list.begin(), list.end(), [&](const DownloadDataEntity& e) { return e.FullName == name; });
    if (found != list.end()) {
        list.erase(found);
    }
}

void DownloadMgr::ClearCallbacks() {
    OnInitComplete = nullptr;
    OnStartDecompress = nullptr;
    OnDecompressing = nullptr;
    OnStartDownLoad = nullptr;
    OnItemLoadComplete = nullptr;
    OnCheckVersionUpdateApp = nullptr;
}

// The order matters. OnInitComplete is moved out before ClearCallbacks would empty it, and the
// records are folded before it runs, so the game code starts with them written where that
// succeeded. A second call finds no callback and runs none.
void DownloadMgr::InitComplete() {
    initCompleted_ = true;
    std::function<void()> onComplete = std::move(OnInitComplete);
    ClearCallbacks();
    FoldRecords();
    if (onComplete) {
        onComplete();
    }
    if (engine::Engine::TryCurrent() != nullptr) {
        if (engine::Ref<AssetDownload> coordinator = engine::FindObjectOfType<AssetDownload>()) {
            coordinator->ClearDP();
        }
    }
}

void DownloadMgr::FlushRecords() {
    if (!records_) {
        return;
    }
    ContentStore& store = records_->store;
    // Files recorded while a flush is running are left for a later call, so at most one background
    // flush is started at a time.
    if (store.BackgroundFlushRunning()) {
        return;
    }
    try {
        // The marks are taken on the calling thread and moved into a shared vector owned by the
        // callback. The background work then touches only these marks, not the records, which can
        // take new entries in the meantime.
        auto marks = std::make_shared<std::vector<VersionRecord::PendingMark>>();
        for (VersionRecord* record : {&records_->local, &records_->noPage}) {
            if (std::optional<VersionRecord::PendingMark> mark = record->BeginMark()) {
                marks->push_back(std::move(*mark));
            }
        }
        store.FlushInBackground([marks] {
            for (const VersionRecord::PendingMark& mark : *marks) {
                mark.Make();
            }
        });
    } catch (const std::exception& error) {
        engine::Log::Error(std::string("Cannot flush the stored files: ") + error.what());
    }
}

void DownloadMgr::FoldRecords() {
    if (!records_) {
        return;
    }
    // Each record has its own try block, so a failure in the first does not keep the second from
    // being folded. A record without a journal has nothing to fold and is not rewritten.
    for (VersionRecord* record : {&records_->local, &records_->noPage}) {
        if (!record->HasJournal()) {
            continue;
        }
        try {
            record->Fold();
        } catch (const std::exception& error) {
            // The journal stays and is folded at the next launch.
            engine::Log::Error(std::string("Cannot write the record of the stored files: ") +
                               error.what());
        }
    }
}

// The answer depends on the phase. Once the start-up is complete only this one request is given
// up; before that the whole plan is considered outdated.
bool DownloadMgr::OnRepeatedDigestFailure(const DownloadDataEntity& entity) {
    if (initCompleted_) {
        engine::Log::Warning(entity.FullName + " does not match its digest on the server; it is " +
                             "dropped from the on-demand downloads");
        RemoveFirstNamed(m_NoFristPageDownLoadIngList, entity.FullName);
        return false;
    }
    engine::Log::Warning(entity.FullName + " missed its digest " +
                         std::to_string(kDigestFailuresBeforeReplan) +
                         " times: the server's files changed; asking for its version file again");
    // Only a flag is set, so the queues are not torn down while the download that reports the
    // failure is still being handled. Several failures before the next frame lead to one new plan.
    replanPending_ = true;
    return true;
}

// Downloads are cancelled before the lists are cleared, and the records are folded before the
// request, so the new decision starts from the files stored so far. Clearing m_PackageVersionMax
// lets it choose an unpack afresh.
bool DownloadMgr::RunPendingReplan() {
    if (!replanPending_) {
        return false;
    }
    // Cleared before the work, so a failure reported under the new plan can ask for another one.
    replanPending_ = false;
    AssetDownload& coordinator = *AssetDownload::Instance();
    coordinator.CancelDownloads();
    FoldRecords();
    m_PackageVersionMax = false;
    m_NeedDownloadDataList.clear();
    m_NoFristPageDataOnInitDownLoad.clear();
    m_NoFristPageDataList.clear();
    coordinator.RequestServerVersion(
        DownloadUrl + std::string(m_VersionFileName),
        [this](bool success, const std::string& version, std::vector<DownloadDataEntity> entries) {
            OnInitVersionCallBack(success, version, std::move(entries));
        });
    return true;
}

std::vector<DownloadDataEntity> DownloadMgr::PackDownloadData(std::string_view content) {
    return VersionFile::Parse(content).entries;
}

VersionDigests DownloadMgr::PackDownloadDataDic(std::string_view content) {
    return VersionDigests::Of(PackDownloadData(content));
}

VersionDigests DownloadMgr::PackDownloadDataDic(const std::vector<DownloadDataEntity>& list) {
    return VersionDigests::Of(list);
}

// Only ASCII letters are folded: "UI/Main.ab" finds "ui/main.ab". The pointer refers into list and
// is void once that list changes or is destroyed.
const DownloadDataEntity* DownloadMgr::GetDownloadData(
    std::string_view fullName, const std::vector<DownloadDataEntity>& list) {
    const auto found = std::find_if(list.begin(), list.end(), [&](const DownloadDataEntity& e) {
        return engine::EqualIgnoringAsciiCase(e.FullName, fullName);
    });
    return found == list.end() ? nullptr : &*found;
}

bool DownloadMgr::CheckVersionV1DyV2(std::string_view v1, std::string_view v2) {
    return VersionCompare::CheckVersionV1DyV2(v1, v2);
}

bool DownloadMgr::CheckLocalVersion(std::string_view v1, std::string_view v2) {
    return VersionCompare::CheckLocalVersion(v1, v2);
}

// Three checks come before a download: already recorded, not offered by the current plan, already
// requested. Before a plan exists the second one stops every request, because
// m_NoFristPageDataList is still empty.
void DownloadMgr::DownloadNoPageFiles(std::string_view assetName) {
    const auto& present = m_LoaclNoPageDataList();
    const auto named = [&](const DownloadDataEntity& e) { return e.FullName == assetName; };
    if (std::any_of(present.begin(), present.end(), named)) {
        engine::Log::Info("无需下载");
        return;
    }
    const auto available =
        std::find_if(m_NoFristPageDataList.begin(), m_NoFristPageDataList.end(), named);
    if (available == m_NoFristPageDataList.end()) {
        engine::Log::Info("没有匹配 无需下载");
        return;
    }
    // Compares whole entries, not just names. If a new plan gives the same name another digest or
    // size, the earlier request does not match and the new one goes through.
    if (std::find(m_NoFristPageDownLoadIngList.begin(), m_NoFristPageDownLoadIngList.end(),
                  *available) != m_NoFristPageDownLoadIngList.end()) {
        engine::Log::Info("正在下载队列中");
        return;
    }
    // Noted before the hand-over, so a repeated request stops at the check above. The entry leaves
    // again in ModifyNoPageData or after repeated digest failures.
    m_NoFristPageDownLoadIngList.push_back(*available);
    engine::Log::Info("开始下载");
    HandOver({*available});
}

bool DownloadMgr::NoFristPageHas(std::string_view assetNameKey) const {
    return std::any_of(m_NoFristPageDataList.begin(), m_NoFristPageDataList.end(),
                       [&](const DownloadDataEntity& e) { return e.FullName == assetNameKey; });
}

// The size is in kilobytes, so an entry of 2048 returns 2048.0. An unknown name returns 0, the
// same as an entry of size 0; NoFristPageHas tells them apart.
float DownloadMgr::GetNoFristPageHasABPageSize(std::string_view assetNameKey) const {
    const auto found =
        std::find_if(m_NoFristPageDataList.begin(), m_NoFristPageDataList.end(),
                     [&](const DownloadDataEntity& e) { return e.FullName == assetNameKey; });
    return found == m_NoFristPageDataList.end() ? 0.0f : static_cast<float>(found->Size);
}

// The coordinator and the unpacking are stopped before the records are destroyed, as both could
// otherwise continue work that belongs to the old run. Without a running engine that part is
// skipped. DownloadUrl is kept, so a new launch can use the same address.
void DownloadMgr::Reset() {
    if (engine::Engine::TryCurrent() != nullptr) {
        if (engine::Ref<AssetDownload> coordinator = engine::FindObjectOfType<AssetDownload>()) {
            coordinator->ForgetLaunch();
        }
        if (unpacking_ && Global::Instance) {
            Global::Instance->StopCoroutine(unpacking_);
        }
    }
    unpacking_ = {};
    records_.reset();
    initCompleted_ = false;
    replanPending_ = false;
    m_PackageVersionMax = false;
    LocaFilePath.clear();
    m_LocalVersionPath.clear();
    m_NoFristPageVersionPath.clear();
    m_ServerVersion.clear();
    m_StreamingAssetsPath.clear();
    m_NeedDownloadDataList.clear();
    m_NoFristPageDataOnInitDownLoad.clear();
    m_NoFristPageDataList.clear();
    m_NoFristPageDownLoadIngList.clear();
    ClearCallbacks();
    EnterGame = false;
}
