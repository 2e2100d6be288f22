/*
 * Gets the server version file and hands its first line and entries to a one-time callback, then
 * deals queued entries out to worker components on its own object. Update polls those workers and
 * drives the planner from what they report: batched flushes while files arrive, InitComplete once
 * everything is done, folding when idle. Progress comes back through the workers' counters and a
 * table they write by file name. Completion compares those counters with TotalCount, so
 * CancelDownloads has to clear both sides together.
 */
#include "framework/startup/AssetDownload.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <optional>
#include <utility>

#include "framework/common/Global.h"
#include "framework/startup/AssetDownloadRoutine.h"
#include "framework/startup/ContentStore.h"
#include "framework/startup/DownloadMgr.h"
#include "framework/startup/UpdateSigning.h"
#include "framework/startup/VersionFile.h"
#include "platform/http.h"
#include "platform/http/file_request.h"
#include "platform/log.h"
#include "platform/verify.h"

namespace {

double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

engine::RequestOptions VersionRequestOptions() {
    engine::RequestOptions options;
    options.sizeCap = AssetDownload::kMaxVersionFileBytes;
    options.stallSeconds = engine::kDownloadTimeOutSeconds;
    return options;
}

// Why the server version file text may not be used; none when its signature holds or there is
// no key to check it with.
std::optional<std::string> SignatureProblem(const std::string& text,
                                            const std::shared_ptr<engine::WebRequest>& signature) {
    // The key is looked up first: without one the caller passes a null signature, which must not
    // be touched.
    const std::optional<engine::PublicKey> key = UpdateSigningKey();
    if (!key) {
        return std::nullopt;
    }
    if (!signature->succeeded()) {
        return "its signature " + signature->address() +
               " could not be loaded: " + signature->error();
    }
    return engine::SignatureProblem(text, signature->text(), *key);
}

}  // namespace

void AssetDownload::OnAwake() {
    if (Global::Instance) {
        transform().SetParent(&Global::Instance->transform());
    }
}

void AssetDownload::Start() {
    started_ = true;
    // versionRequested_ keeps Start and InitServerVersion to one request between them, whichever
    // runs first.
    if (!versionRequested_) {
        versionRequested_ = true;
        StartCoroutine(VersionRequest());
    }
}

void AssetDownload::InitServerVersion(std::string url, VersionCallback OnInitVersion) {
    m_VersionUrl = std::move(url);
    m_OnInitVersion = std::move(OnInitVersion);
    // A coordinator kept from an earlier launch in this process asks at once.
    if (started_ && !versionRequested_) {
        versionRequested_ = true;
        StartCoroutine(VersionRequest());
    }
}

// started_ stays set because Start does not run again; clearing versionRequested_ is what makes
// the next InitServerVersion send the request itself. The callback is dropped so that no answer
// meant for the old launch reaches it.
void AssetDownload::ForgetLaunch() {
    StopAllCoroutines();
    CancelDownloads();
    m_OnInitVersion = nullptr;
    versionRequested_ = false;
}

void AssetDownload::RequestServerVersion(std::string url, VersionCallback onVersion) {
    InitServerVersion(std::move(url), std::move(onVersion));
    versionRequested_ = true;
    StartCoroutine(VersionRequest());
}

engine::Routine AssetDownload::VersionRequest() {
    // The wait lets the URL and the callback still be set in the frame that started this; both are
    // read only afterwards.
    co_await engine::NextFrame{};
    const auto request = engine::WebRequest::Get(m_VersionUrl, VersionRequestOptions());
    co_await request;
    std::optional<std::string> problem;
    std::string text;
    if (!request->succeeded()) {
        engine::Log::Warning(m_VersionUrl);
        engine::Log::Warning(request->error());
        problem = request->error();
    } else {
        text = request->text();
        const bool signing = UpdateSigningKey().has_value();
        std::shared_ptr<engine::WebRequest> signature;
        if (signing) {
            signature = engine::WebRequest::Get(
                m_VersionUrl + std::string(engine::kSignatureSuffix), VersionRequestOptions());
            co_await signature;
        }
        problem = signing ? SignatureProblem(text, signature) : std::nullopt;
        if (problem) {
            engine::Log::Error("The server version file " + m_VersionUrl +
                               " is not used: " + *problem);
        }
    }
    if (!m_OnInitVersion) {
        co_return;
    }
    // The callback is moved out and cleared before it runs, so that a new one it registers through
    // RequestServerVersion is not wiped afterwards. A moved-from std::function may still hold
    // something, hence the explicit nullptr.
    const VersionCallback onVersion = std::move(m_OnInitVersion);
    m_OnInitVersion = nullptr;
    if (problem) {
        onVersion(false, std::string(), {});
    } else {
        onVersion(true, std::string(VersionFile::FirstLine(text)),
                  DownloadMgr::PackDownloadData(text));
    }
}

std::size_t AssetDownload::WorkerCount() const {
    try {
        return static_cast<std::size_t>(Global::Settings().downloadWorkerCount);
    } catch (const std::exception&) {
        return static_cast<std::size_t>(DownloadMgr::DownloadRoutineNum);
    }
}

void AssetDownload::DownloadFiles(const std::vector<DownloadDataEntity>& downList) {
    m_Routines.resize(WorkerCount());
    for (engine::Ref<AssetDownloadRoutine>& routine : m_Routines) {
        if (!routine) {
            routine = gameObject().AddComponent<AssetDownloadRoutine>();
        }
    }
    const auto workers = static_cast<std::int32_t>(m_Routines.size());
    for (const DownloadDataEntity& entry : downList) {
        // The index carries over between calls, so the next batch goes on where this one stopped:
        // 7 entries over 5 workers go to 0 to 4, then 0 and 1, and the next batch starts at 2.
        // Taking the remainder first also keeps the index in range when the number of workers has
        // changed.
        m_RoutineIndex %= workers;
        m_Routines[static_cast<std::size_t>(m_RoutineIndex)]->AddDownload(entry);
        ++m_RoutineIndex;
        ++TotalCount;
        TotalSize += entry.Size;
    }
    // Started only after all entries are dealt out, so each worker counts its whole queue.
    for (engine::Ref<AssetDownloadRoutine>& routine : m_Routines) {
        routine->StartDownload();
    }
}

void AssetDownload::CancelDownloads() {
    for (engine::Ref<AssetDownloadRoutine>& routine : m_Routines) {
        if (routine) {
            routine->Cancel();
        }
    }
    m_RoutineIndex = 0;
    m_IsDownloadOver = false;
    TotalSize = 0;
    TotalCompleteSize = 0;
    TotalCount = 0;
    ClearDP();
}

std::int32_t AssetDownload::CurrCompleteTotalCount() const {
    std::int32_t count = 0;
    for (const engine::Ref<AssetDownloadRoutine>& routine : m_Routines) {
        if (routine) {
            count += routine->CompleteCount;
        }
    }
    return count;
}

std::int32_t AssetDownload::CurrCompleteTotalSize() const {
    std::int32_t size = 0;
    for (const engine::Ref<AssetDownloadRoutine>& routine : m_Routines) {
        if (routine) {
            size += routine->DownloadSize();
        }
    }
    return size;
}

bool AssetDownload::AllQueuesEmpty() const {
    return std::all_of(m_Routines.begin(), m_Routines.end(),
                       [](const engine::Ref<AssetDownloadRoutine>& routine) {
                           return !routine || routine->DownLoadCopmlete();
                       });
}

void AssetDownload::UpdateDownLoadSizeInfo(const std::string& key, float val, bool isRemove) {
    if (isRemove) {
        m_DownLoadProgress.erase(key);
    } else {
        m_DownLoadProgress[key] = val;
    }
}

// A worker adds a file at its first progress above zero, so a file that is queued or has only just
// been requested is not found yet.
bool AssetDownload::IsInDownLoad(const std::string& key) const {
    return m_DownLoadProgress.contains(key);
}

float AssetDownload::GetDownProgress(const std::string& key) const {
    const auto found = m_DownLoadProgress.find(key);
    return found == m_DownLoadProgress.end() ? 0.0f : found->second;
}

void AssetDownload::ClearDP() {
    m_DownLoadProgress.clear();
}

void AssetDownload::Update() {
    DownloadMgr& planner = DownloadMgr::Instance();
    // After a replan the rest is skipped for this frame, so the queues and totals are judged only
    // in a later one.
    if (planner.RunPendingReplan()) {
        return;
    }
    const bool idle = AllQueuesEmpty();
    const double now = SteadySeconds();
    if (!idle && now - lastFlushAt_ >= kFlushIntervalSeconds) {
        lastFlushAt_ = now;
        planner.FlushRecords();
    }
    if (TotalCount > 0 && !m_IsDownloadOver) {
        TotalCompleteSize = CurrCompleteTotalSize();
        if (CurrCompleteTotalCount() == TotalCount && idle) {
            // Set before InitComplete so that this branch is not entered again on the next frame;
            // CancelDownloads clears it.
            m_IsDownloadOver = true;
            engine::Log::Info("update completed");
            RemovePartialFiles();
            planner.InitComplete();
            return;
        }
    }
    if (idle) {
        // Nothing queued: the records are written whole again.
        planner.FoldRecords();
    }
}

void AssetDownload::RemovePartialFiles() {
    const DownloadMgr& planner = DownloadMgr::Instance();
    // With an empty root the path below would be relative, and a folder of that name in the
    // working directory would be deleted. Errors while deleting are ignored.
    if (planner.LocaFilePath.empty()) {
        return;
    }
    std::error_code ignored;
    std::filesystem::remove_all(
        std::filesystem::path(planner.LocaFilePath) / ContentStore::kPartialFolder, ignored);
}
