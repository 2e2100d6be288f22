/*
 * Downloads one worker's queue, one entry at a time, in a coroutine that lasts until the queue is
 * empty. An entry stays at the head of m_List while its bytes are fetched into a partial file,
 * checked against its digest, stored and recorded; a failure usually leads to a wait and another
 * try of the same entry. The request for the next file may already be running while one is being
 * stored. Counters and the progress table are updated on the way for the coordinator, and Cancel
 * resets the counters but not the table.
 */
#include "framework/startup/AssetDownloadRoutine.h"

#include <exception>
#include <memory>
#include <string>
#include <system_error>

#include "framework/startup/AssetDownload.h"
#include "framework/startup/DownloadMgr.h"
#include "platform/http.h"
#include "platform/http/file_request.h"
#include "platform/http/retry_backoff.h"
#include "platform/log.h"
#include "platform/verify.h"

namespace {

std::uint64_t DeclaredBytes(const DownloadDataEntity& entry) {
    // Widened before the multiplication: 3000000 kilobytes are 3072000000 bytes, more than a
    // signed 32-bit number holds. A zero or negative size declares 0 bytes.
    return entry.Size > 0 ? static_cast<std::uint64_t>(entry.Size) * 1024 : 0;
}

std::string AddressOf(const DownloadDataEntity& entry) {
    return DownloadMgr::DownloadUrl + "/" + entry.FullName;
}

bool SamePartialFile(const DownloadDataEntity& one, const DownloadDataEntity& other) {
    return one.FullName == other.FullName && one.MD5 == other.MD5;
}

bool SameEntry(const DownloadDataEntity& one, const DownloadDataEntity& other) {
    return SamePartialFile(one, other) && one.Size == other.Size;
}

void RemoveFile(const std::filesystem::path& file) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

}  // namespace

std::filesystem::path AssetDownloadRoutine::PartialFileOf(const DownloadDataEntity& entry) {
    // Named after the digest too: bytes of another version of the file are never continued.
    return DownloadMgr::Instance().Store().PartialPathOf(entry.FullName + " " + entry.MD5);
}

void AssetDownloadRoutine::AddDownload(const DownloadDataEntity& entity) {
    m_List.push_back(entity);
    ++NeedDownloadCount;
}

void AssetDownloadRoutine::StartDownload() {
    IsStartDownload = true;
    NeedDownloadCount = static_cast<std::int32_t>(m_List.size());
}

void AssetDownloadRoutine::Cancel() {
    if (running_) {
        StopCoroutine(running_);
    }
    running_ = {};
    m_List.clear();
    m_CurrentDownloadData.reset();
    NeedDownloadCount = 0;
    CompleteCount = 0;
    m_DownloadSize = 0;
    m_CurrentDownloadSize = 0;
    IsStartDownload = false;
    failures_ = 0;
    digestFailures_ = 0;
}

void AssetDownloadRoutine::Update() {
    if (IsStartDownload) {
        IsStartDownload = false;
        // At most one coroutine runs per worker. One already running needs no restart, as it looks
        // at m_List again after every entry.
        if (!running_) {
            running_ = StartCoroutine(Download());
        }
    }
}

AssetDownloadRoutine::FileRequest AssetDownloadRoutine::Request(const DownloadDataEntity& entry) {
    FileRequest started;
    started.entry = entry;
    // An exception becomes a failure text, so that Download handles it with the same wait and
    // retry as a failed transfer. The request stays null in that case.
    try {
        started.partial = PartialFileOf(entry);
    } catch (const std::exception& error) {
        started.failure = error.what();
        return started;
    }
    engine::RequestOptions options =
        engine::FileRequestOptions(started.partial, DeclaredBytes(entry));
    if (DeclaredBytes(entry) < kResumeFromBytes) {
        options.partialKeptBytes = 0;
    }
    started.request = engine::WebRequest::Get(AddressOf(entry), options);
    return started;
}

engine::Routine AssetDownloadRoutine::Download() {
    // The head's request when it went out while the file before it was being stored.
    std::optional<FileRequest> early;
    while (!m_List.empty()) {
        const DownloadDataEntity entry = m_List.front();
        m_CurrentDownloadData = entry;
        AssetDownload& coordinator = *AssetDownload::Instance();
        const std::string address = AddressOf(entry);
        // An early request is used only if the head is still the entry it was made for, size
        // included; otherwise it is dropped and a new one is sent.
        FileRequest current =
            early && SameEntry(early->entry, entry) ? std::move(*early) : Request(entry);
        early.reset();
        std::string failure = std::move(current.failure);
        const std::filesystem::path& partial = current.partial;
        if (failure.empty()) {
            std::shared_ptr<engine::WebRequest> request = std::move(current.request);
            // From zero: a request sent early may have moved before this loop first sees it.
            float noted = 0.0f;
            while (!request->isDone()) {
                if (request->progress() > noted) {
                    noted = request->progress();
                    m_CurrentDownloadSize = static_cast<std::int32_t>(noted * entry.Size);
                    coordinator.UpdateDownLoadSizeInfo(entry.FullName, noted, false);
                }
                co_await engine::NextFrame{};
            }
            co_await engine::NextFrame{};
            if (!request->succeeded()) {
                failure = std::string("(") + engine::RequestErrorKindName(request->errorKind()) +
                          ") " + request->error();
            } else if (!engine::SameDigest(request->md5(), entry.MD5)) {
                engine::Log::Error("The bytes of " + entry.FullName + " from " + address +
                                   " have the digest " + request->md5() +
                                   ", not the version file's " + entry.MD5 +
                                   "; they are not stored");
                // The partial file is deleted so that the next try starts from nothing instead of
                // continuing wrong bytes.
                RemoveFile(partial);
                // Counts mismatches since the last stored file or the last time the limit was
                // reached; failed transfers in between do not reset it.
                if (++digestFailures_ >= DownloadMgr::kDigestFailuresBeforeReplan) {
                    digestFailures_ = 0;
                    if (DownloadMgr::Instance().OnRepeatedDigestFailure(entry)) {
                        co_return;  // the planner dropped the queues and plans anew
                    }
                    // Without a new plan the entry is given up: it leaves the queue and the
                    // progress table, and the loop goes on with the next one.
                    m_CurrentDownloadData.reset();
                    m_CurrentDownloadSize = 0;
                    coordinator.UpdateDownLoadSizeInfo(entry.FullName, 0, true);
                    m_List.pop_front();
                    continue;
                }
                failure = "digest mismatch";
            } else {
                // This request is over: the next one goes out now, so that its transfer overlaps
                // storing and recording this file. A second entry of the same file would reopen
                // the partial file that is about to be stored. This request's buffers go first.
                request.reset();
                if (m_List.size() > 1 && !SamePartialFile(m_List[1], entry)) {
                    early = Request(m_List[1]);
                }
                try {
                    DownloadMgr::Instance().Store().StoreFile(entry.FullName, partial);
                } catch (const std::exception& error) {
                    failure = error.what();
                    early.reset();  // this entry is tried again first
                }
            }
        }
        // Failures that reach this point leave the entry at the head, so it is tried again after
        // the delay. Failed transfers alone never remove it, however many there are.
        if (!failure.empty()) {
            m_CurrentDownloadSize = 0;
            const double delay = engine::RetryDelaySeconds(++failures_);
            engine::Log::Warning("Download of " + entry.FullName + " failed " + failure +
                                 "; trying again in " + std::to_string(static_cast<int>(delay)) +
                                 " s");
            co_await engine::WaitForSecondsRealtime{delay};
            continue;
        }
        failures_ = 0;
        digestFailures_ = 0;
        m_CurrentDownloadSize = 0;
        m_DownloadSize += entry.Size;
        coordinator.UpdateDownLoadSizeInfo(entry.FullName, 0, true);
        m_CurrentDownloadData.reset();
        // Recorded only after StoreFile has succeeded, so an interruption in between leaves a
        // stored file without a record, and not a record without its file.
        DownloadMgr::Instance().ModifyLocalData(entry);
        m_List.pop_front();
        ++CompleteCount;
        // Leaving at once, without a wait, clears running_ in the same step in which the queue
        // empties. An entry added later then gets a new coroutine and is not left behind.
        if (m_List.empty()) {
            break;
        }
        co_await engine::NextFrame{};
    }
    running_ = {};
}
