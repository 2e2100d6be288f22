#pragma once
// The download coordinator: fetches the server version file for the update check (its signature
// checked against the framework settings' key), and downloads the entries the planner queues
// through a fixed set of workers, which take entries in turn. It keeps the totals the download
// panel shows and a per-file progress table the game code reads, flushes the planner's records in
// batches while files arrive, and tells the planner when everything queued has been stored.
//
// Scene singleton on a scene object "AssetDownload" under Global's; main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "framework/core/SingletonMono.h"
#include "framework/startup/DownloadDataEntity.h"
#include "platform/routine.h"

class AssetDownloadRoutine;

class AssetDownload : public SingletonMono<AssetDownload> {
  public:
    using VersionCallback = std::function<void(bool success, const std::string& version,
                                               std::vector<DownloadDataEntity> entries)>;

    // The largest server version file taken.
    static constexpr std::uint64_t kMaxVersionFileBytes = std::uint64_t{64} << 20;
    // How often, at most, the records of stored files are flushed to the disk, in seconds.
    static constexpr double kFlushIntervalSeconds = 0.1;

    std::string m_VersionUrl;
    VersionCallback m_OnInitVersion;
    // The workers; a slot is filled on first use. As many as the framework settings'
    // downloadWorkerCount (DownloadMgr::DownloadRoutineNum without settings).
    std::vector<engine::Ref<AssetDownloadRoutine>> m_Routines;
    // Progress (0 to 1) of the files being downloaded, by FullName.
    std::unordered_map<std::string, float> m_DownLoadProgress;
    std::int32_t m_RoutineIndex = 0;
    bool m_IsDownloadOver = false;
    // Kilobytes and entries queued so far, and kilobytes done; only the coordinator writes them.
    std::int32_t TotalSize = 0;
    std::int32_t TotalCompleteSize = 0;
    std::int32_t TotalCount = 0;

    bool DontDestory() const override { return true; }

    // Queues the entries with the workers in turn and starts them.
    void DownloadFiles(const std::vector<DownloadDataEntity>& downList);
    void InitServerVersion(std::string url, VersionCallback OnInitVersion);
    // Asks for the server version file again (the planner plans anew) and calls back.
    void RequestServerVersion(std::string url, VersionCallback onVersion);
    // Drops every queue, the request in flight, the totals and the progress table.
    void CancelDownloads();
    // Drops the launch's work, the version request included: the next InitServerVersion asks
    // the server again. For a new launch in the same process.
    void ForgetLaunch();

    std::int32_t CurrCompleteTotalCount() const;
    std::int32_t CurrCompleteTotalSize() const;
    void UpdateDownLoadSizeInfo(const std::string& key, float val, bool isRemove);
    bool IsInDownLoad(const std::string& key) const;
    float GetDownProgress(const std::string& key) const;
    void ClearDP();

  protected:
    void OnAwake() override;
    void BeforOnDestroy() override {}
    void Start() override;
    void Update() override;

  private:
    engine::Routine VersionRequest();
    std::size_t WorkerCount() const;
    bool AllQueuesEmpty() const;
    // Drops what interrupted downloads left: once everything queued is stored, none is resumed.
    void RemovePartialFiles();

    bool started_ = false;
    bool versionRequested_ = false;
    double lastFlushAt_ = 0;
};
