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
    return entry.Size > 0 ? static_cast<std::uint64_t>(entry.Size) * 1024 : 0;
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
        if (!running_) {
            running_ = StartCoroutine(Download());
        }
    }
}

engine::Routine AssetDownloadRoutine::Download() {
    while (!m_List.empty()) {
        const DownloadDataEntity entry = m_List.front();
        m_CurrentDownloadData = entry;
        AssetDownload& coordinator = *AssetDownload::Instance();
        const std::string address = DownloadMgr::DownloadUrl + "/" + entry.FullName;
        std::string failure;
        std::filesystem::path partial;
        try {
            partial = PartialFileOf(entry);
        } catch (const std::exception& error) {
            failure = error.what();
        }
        if (failure.empty()) {
            engine::RequestOptions options =
                engine::FileRequestOptions(partial, DeclaredBytes(entry));
            if (DeclaredBytes(entry) < kResumeFromBytes) {
                options.partialKeptBytes = 0;
            }
            const auto request = engine::WebRequest::Get(address, options);
            float noted = request->progress();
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
                RemoveFile(partial);
                if (++digestFailures_ >= DownloadMgr::kDigestFailuresBeforeReplan) {
                    digestFailures_ = 0;
                    if (DownloadMgr::Instance().OnRepeatedDigestFailure(entry)) {
                        co_return;  // the planner dropped the queues and plans anew
                    }
                    m_CurrentDownloadData.reset();
                    m_CurrentDownloadSize = 0;
                    coordinator.UpdateDownLoadSizeInfo(entry.FullName, 0, true);
                    m_List.pop_front();
                    continue;
                }
                failure = "digest mismatch";
            } else {
                try {
                    DownloadMgr::Instance().Store().StoreFile(entry.FullName, partial);
                } catch (const std::exception& error) {
                    failure = error.what();
                }
            }
        }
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
        DownloadMgr::Instance().ModifyLocalData(entry);
        m_List.pop_front();
        ++CompleteCount;
        if (m_List.empty()) {
            break;
        }
        co_await engine::NextFrame{};
    }
    running_ = {};
}
