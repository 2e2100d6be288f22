#pragma once
// The update planner: keeps the content in the writable data folder in step with the app
// package and the content server. Per launch: set-up, unpack on the first run (or when the
// package is newer), the server version request through the download coordinator, the update
// decision (UpdateDecision), downloads, the record of every stored file, completion.
//
// Every file lands through one ContentStore (atomic, flushed in batches) and is recorded in a
// VersionRecord: the local version file for start-up downloads, the non-first-package record for
// the others. The records journal each stored file at once and are written whole whenever the
// planner is idle (completion, an empty download queue), so a killed launch resumes with exactly
// the files not yet stored.
//
// Plain singleton; main thread only. Its frame routines run on Global's scene object.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/Singleton.h"
#include "framework/startup/ContentStore.h"
#include "framework/startup/DownloadDataEntity.h"
#include "framework/startup/VersionFile.h"
#include "framework/startup/VersionRecord.h"
#include "platform/routine.h"

class DownloadMgr : public Singleton<DownloadMgr> {
  public:
    static constexpr std::int32_t DownloadTimeOut = 30;
    // The worker count without readable framework settings ("downloadWorkerCount" overrides it).
    static constexpr std::int32_t DownloadRoutineNum = 1;
    static constexpr std::string_view m_VersionFileName = VersionFile::kFileName;
    static constexpr std::string_view m_NoFristPageVersionFileName =
        VersionFile::kNoFristPageFileName;
    // A start-up entry whose bytes miss its digest this many times makes the planner ask the
    // server again: the server's files changed under the update.
    static constexpr int kDigestFailuresBeforeReplan = 3;

    // The content server's base address for this app's files, ending with "/".
    static inline std::string DownloadUrl;
    // Set by the download panel when the login begins.
    static inline bool EnterGame = false;

    bool m_PackageVersionMax = false;
    std::string LocaFilePath;
    std::string m_LocalVersionPath;
    std::string m_NoFristPageVersionPath;
    std::string m_ServerVersion;
    std::string m_StreamingAssetsPath;

    std::vector<DownloadDataEntity> m_NeedDownloadDataList;
    std::vector<DownloadDataEntity> m_NoFristPageDataOnInitDownLoad;
    std::vector<DownloadDataEntity> m_NoFristPageDataList;
    std::vector<DownloadDataEntity> m_NoFristPageDownLoadIngList;
    // The entries of the local version file and of the non-first-package record, as recorded so
    // far; empty before the set-up.
    const std::vector<DownloadDataEntity>& m_LocalDataList() const;
    const std::vector<DownloadDataEntity>& m_LoaclNoPageDataList() const;

    std::function<void()> OnInitComplete;
    std::function<void(std::int32_t)> OnStartDecompress;
    std::function<void()> OnDecompressing;
    std::function<void(std::int32_t)> OnStartDownLoad;
    std::function<void()> OnItemLoadComplete;
    std::function<void()> OnCheckVersionUpdateApp;

    DownloadMgr();
    ~DownloadMgr();
    DownloadMgr(const DownloadMgr&) = delete;
    DownloadMgr& operator=(const DownloadMgr&) = delete;

    // DownloadUrl := url + gf + "/".
    static void SetDownLoadInfo(std::string_view gf, std::string_view url);
    // Stores the callbacks and starts the launch's work.
    void InitStreamingAssets(std::function<void()> onInitComplete,
                             std::function<void(std::int32_t)> onStartDownload,
                             std::function<void()> onitemLoadComplete,
                             std::function<void(std::int32_t)> onStartDecompress,
                             std::function<void()> ondecompressing,
                             std::function<void()> onCheckVersionUpdateApp);
    // Ends the start-up work: runs OnInitComplete, clears the callbacks and the coordinator's
    // progress table, and writes the records whole.
    void InitComplete();
    // The outcome of the server version request.
    void OnInitVersionCallBack(bool success, const std::string& version,
                               std::vector<DownloadDataEntity> serverDownloadData);
    // Records a stored file: in the local version file when SaveInitLocalVersion is set,
    // otherwise in the non-first-package record (ModifyNoPageData).
    void ModifyLocalData(const DownloadDataEntity& entity);
    void ModifyNoPageData(const DownloadDataEntity& entity);

    // Version-file text to entries; unsafe and reserved names are logged and left out.
    static std::vector<DownloadDataEntity> PackDownloadData(std::string_view content);
    // Name -> digest; a later line with the same name replaces the earlier digest.
    static VersionDigests PackDownloadDataDic(std::string_view content);
    static VersionDigests PackDownloadDataDic(const std::vector<DownloadDataEntity>& list);
    // The first entry of list whose FullName equals fullName ignoring case, or nullptr.
    static const DownloadDataEntity* GetDownloadData(std::string_view fullName,
                                                     const std::vector<DownloadDataEntity>& list);
    static bool CheckVersionV1DyV2(std::string_view v1, std::string_view v2);
    static bool CheckLocalVersion(std::string_view v1, std::string_view v2);

    // On-demand downloads of non-first-package files; names compare exactly.
    void DownloadNoPageFiles(std::string_view assetName);
    bool NoFristPageHas(std::string_view assetNameKey) const;
    float GetNoFristPageHasABPageSize(std::string_view assetNameKey) const;

    // The store every file of the data folder lands through; std::logic_error before the set-up.
    ContentStore& Store();
    // Puts the stored files and the records' journals on the disk on a thread beside the frames
    // (nothing while the flush before still runs); the coordinator calls it in batches while
    // downloads arrive. A failed flush is logged at the next call.
    void FlushRecords();
    // Writes both records whole and drops their journals: when no download is queued.
    void FoldRecords();
    // A queued entry whose bytes missed its digest kDigestFailuresBeforeReplan times. During the
    // start-up the planner drops every queue at the coordinator's next frame, asks the server
    // again and plans anew (true: the caller's download is void); afterwards the entry is
    // dropped from the on-demand requests so that a later request tries again (false).
    bool OnRepeatedDigestFailure(const DownloadDataEntity& entity);
    // The coordinator's frame: carries out a new plan that OnRepeatedDigestFailure asked for.
    // True when it did.
    bool RunPendingReplan();
    // Whether the start-up work has completed in this run.
    bool initCompleted() const { return initCompleted_; }

    // Forgets this run: lists, versions, callbacks, records. For a new launch in the same
    // process (tests, the player).
    void Reset();

  private:
    struct Records;

    // Opens the store and the records of LocaFilePath; false, logged, when they cannot be read.
    bool OpenRecords();
    void InitCheckVersion();
    void UnpackAssetPackage();
    engine::Routine UnpackRoutine();
    engine::Routine AssetLoadToLocal(std::string source, std::string fullName);
    // The package version file's text, read at once; empty when it cannot be read.
    std::string ReadPackageVersionFile() const;
    // The address of a file in the package data folder.
    std::string PackageAddress(std::string_view fileName) const;
    void HandOver(const std::vector<DownloadDataEntity>& list);
    void ClearCallbacks();
    static void RemoveFirstNamed(std::vector<DownloadDataEntity>& list, std::string_view name);

    std::unique_ptr<Records> records_;
    engine::Coroutine unpacking_;
    bool initCompleted_ = false;
    bool replanPending_ = false;
};
