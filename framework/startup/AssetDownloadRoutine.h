#pragma once
// One download worker: takes the head of its queue, requests it into a partial file (continued
// with a range request when an earlier try of a large file stopped), checks the bytes against the
// entry's digest, stores them atomically and hands the entry to the planner's record. A failed
// request is logged with its kind and tried again after 1, 2, 4 ... 30 seconds; the entry stays at
// the head of the queue meanwhile. One request in flight at a time: the next file's request goes
// out once this one's is over, while this file is stored and recorded.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "framework/startup/DownloadDataEntity.h"
#include "platform/http.h"
#include "platform/routine.h"
#include "platform/scene.h"

class AssetDownloadRoutine : public engine::Behaviour {
  public:
    // Files at least this large continue where an interrupted try stopped.
    static constexpr std::uint64_t kResumeFromBytes = std::uint64_t{4} << 20;

    // The queue; its head is the entry being downloaded.
    std::deque<DownloadDataEntity> m_List;
    std::optional<DownloadDataEntity> m_CurrentDownloadData;
    std::int32_t NeedDownloadCount = 0;
    std::int32_t CompleteCount = 0;
    std::int32_t m_DownloadSize = 0;
    std::int32_t m_CurrentDownloadSize = 0;
    bool IsStartDownload = false;

    void AddDownload(const DownloadDataEntity& entity);
    void StartDownload();
    std::int32_t DownloadSize() const { return m_DownloadSize + m_CurrentDownloadSize; }
    bool DownLoadCopmlete() const { return m_List.empty(); }
    // Stops the routine (aborting its request) and empties the queue and the counts.
    void Cancel();

    // Where entry's bytes gather before they are checked and stored.
    static std::filesystem::path PartialFileOf(const DownloadDataEntity& entry);

  protected:
    void Update() override;

  private:
    // An entry's request with the partial file its bytes go to, or why it could not start.
    struct FileRequest {
        DownloadDataEntity entry;
        std::filesystem::path partial;
        std::shared_ptr<engine::WebRequest> request;
        std::string failure;
    };
    static FileRequest Request(const DownloadDataEntity& entry);
    engine::Routine Download();

    engine::Coroutine running_;
    // Failed requests in a row, for the back-off.
    int failures_ = 0;
    // Digest misses of the head entry.
    int digestFailures_ = 0;
};
