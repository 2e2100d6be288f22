#include "framework/startup/UpdateDecision.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "framework/common/WhiteSpace.h"
#include "framework/startup/NameSlots.h"
#include "framework/startup/VersionCompare.h"
#include "framework/startup/VersionFile.h"
#include "platform/text/ascii_case.h"

namespace {

constexpr std::string_view kRecordedCount = "<color=#ff0000>非首包资源本地已有记录:</color> ";
constexpr std::string_view kOnDemand = "<color=#ff0000>非首包资源且不在启动时更新:</color> ";
constexpr std::string_view kRefreshCount = "<color=#ff0000>非首包资源且在启动时需要更新:</color> ";

std::string Counted(std::string_view prefix, std::size_t count) {
    return std::string(prefix) + std::to_string(count);
}

// For each name, the first entry whose FullName equals it ignoring case among those that count,
// or nullptr: one pass over the entries through an open-addressing table of the names, at most
// half full, keyed by a hash that ignores case.
std::vector<const DownloadDataEntity*> FirstMatchesIgnoringCase(
    const std::vector<DownloadDataEntity>& entries, const std::vector<bool>& counts,
    const std::vector<std::string_view>& names) {
    if (names.size() >= NameSlots::kEmpty) {
        throw std::length_error("More than 2^32 changed files");
    }
    // A slot's position is that of the first of names that folds to its name.
    NameSlots slots(names.size());
    // The slot of name, or the empty slot where it would go.
    const auto slotOf = [&](std::string_view name, std::size_t hash) -> NameSlots::Slot& {
        return slots[slots.Find(hash, [&](std::uint32_t position) {
            return engine::EqualIgnoringAsciiCase(names[position], name);
        })];
    };
    // For each name, the first of names that folds alike: its first entry is theirs.
    std::vector<std::uint32_t> firstAlike(names.size());
    std::size_t unmatched = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::size_t hash = engine::FoldedAsciiHash(names[i]);
        NameSlots::Slot& slot = slotOf(names[i], hash);
        if (slot.position == NameSlots::kEmpty) {
            slot = {.tag = NameSlots::TagOf(hash), .position = static_cast<std::uint32_t>(i)};
            ++unmatched;
        }
        firstAlike[i] = slot.position;
    }
    std::vector<const DownloadDataEntity*> firsts(names.size(), nullptr);
    for (std::size_t i = 0; i < entries.size() && unmatched > 0; ++i) {
        if (!counts[i]) {
            continue;
        }
        const std::string_view name = entries[i].FullName;
        const NameSlots::Slot& slot = slotOf(name, engine::FoldedAsciiHash(name));
        if (slot.position != NameSlots::kEmpty && firsts[slot.position] == nullptr) {
            firsts[slot.position] = &entries[i];
            --unmatched;
        }
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        firsts[i] = firsts[firstAlike[i]];
    }
    return firsts;
}

// A version from the server as a log line can show it: bounded, printable ASCII only.
std::string Shown(std::string_view version) {
    constexpr std::size_t kMost = 64;
    std::string shown;
    for (const char c : version.substr(0, kMost)) {
        shown += c >= 0x20 && c < 0x7f ? c : '?';
    }
    return version.size() > kMost ? shown + "..." : shown;
}

// The text of the index-th part of a version split on '.'; empty when it has fewer parts.
std::string_view PartText(std::string_view version, std::size_t index) {
    for (; index > 0; --index) {
        const std::size_t dot = version.find('.');
        if (dot == std::string_view::npos) {
            return {};
        }
        version.remove_prefix(dot + 1);
    }
    return version.substr(0, version.find('.'));
}

bool SameAppVersion(std::string_view a, std::string_view b) {
    return PartText(a, 0) == PartText(b, 0) && PartText(a, 1) == PartText(b, 1);
}

// Appends entries to a list unless it already holds an equal one.
class AppendOnce {
  public:
    explicit AppendOnce(std::vector<DownloadDataEntity>& list) : list_(list) {
        for (std::size_t i = 0; i < list_.size(); ++i) {
            positions_.emplace(HashOf(list_[i]), i);
        }
    }

    void Append(const DownloadDataEntity& entry) {
        const std::size_t hash = HashOf(entry);
        const auto [first, last] = positions_.equal_range(hash);
        for (auto at = first; at != last; ++at) {
            if (list_[at->second] == entry) {
                return;
            }
        }
        positions_.emplace(hash, list_.size());
        list_.push_back(entry);
    }

  private:
    static std::size_t HashOf(const DownloadDataEntity& entry) {
        return std::hash<std::string>{}(entry.FullName);
    }

    std::vector<DownloadDataEntity>& list_;
    std::unordered_multimap<std::size_t, std::size_t> positions_;
};

class Walk {
  public:
    Walk(UpdateSources sources, UpdateLists lists) : sources_(std::move(sources)) {
        decision_.lists = std::move(lists);
        if (sources_.localText) {
            localVersion_ = VersionFile::FirstLine(*sources_.localText);
        }
    }

    UpdateDecision Run() {
        bool success = sources_.success;
        if (success &&
            !VersionCompare::IsWellFormedServerVersion(sources_.serverVersion, localVersion_)) {
            decision_.log.push_back(
                {engine::LogLevel::Warning, "Server version \"" + Shown(sources_.serverVersion) +
                                                "\" is not well formed: taken as a server version "
                                                "file that could not be loaded"});
            success = false;
        }
        if (success) {
            server_ = VersionDigests::Of(std::move(sources_.serverEntries));
            MarkLastOfEachName();
            SortNoFristPageEntries();
        }
        LogNoFristPageLists();
        if (!success) {
            Info("没有加载到 远端版本文件");
            return Finish(UpdateOutcome::Complete);
        }
        const std::string& server = sources_.serverVersion;
        const std::string package(WhiteSpace::Trim(VersionFile::FirstLine(sources_.packageText)));
        Info("persistentData: " + localVersion_ + " package: " + package + " server: " + server);

        UpdateLists& lists = decision_.lists;
        // A package newer than the local content is unpacked again; being newer, it never
        // equals the local version.
        if (VersionCompare::CheckVersionV1DyV2(package, localVersion_)) {
            decision_.contentVersion = package;
            Info("包内版本与本地不一致 且超过服务器版本");
            return Finish(UpdateOutcome::Unpack);
        }
        // Also without a local version file: the records that the downloads write then carry
        // the version their files come from rather than an empty one.
        decision_.serverVersion = server;
        if (!sources_.localText) {
            for (const DownloadDataEntity& entry : server_.entries()) {
                if (entry.IsFristData) {
                    lists.m_NeedDownloadDataList.push_back(entry);
                }
            }
            return StartDownloads();
        }

        Info("localversion:  " + localVersion_ + "  serverversion: " + server);
        if (localVersion_ != server) {
            if (VersionCompare::CheckLocalVersion(localVersion_, server)) {
                decision_.contentVersion = package;
                Info("解压过了 使用本地最新的数据");
                return Finish(UpdateOutcome::Complete);
            }
            if (!SameAppVersion(localVersion_, server)) {
                Info("update  app");
                decision_.contentVersion = localVersion_;
                return Finish(UpdateOutcome::UpdateApp);
            }
        }
        QueueChangedFiles();
        return StartDownloads();
    }

  private:
    void Info(std::string text) {
        decision_.log.push_back({engine::LogLevel::Info, std::move(text)});
    }

    UpdateDecision Finish(UpdateOutcome outcome) {
        decision_.outcome = outcome;
        return std::move(decision_);
    }

    static constexpr std::size_t kNowhere = VersionDigests::kNowhere;

    // The position in the server's entries of the last one named name, or kNowhere. The other
    // version files are looked up by it, so that their entries stay where they are, unindexed.
    std::size_t PositionOnServer(std::string_view name) const {
        const DownloadDataEntity* found = server_.Find(name);
        return found == nullptr ? kNowhere
                                : static_cast<std::size_t>(found - server_.entries().data());
    }

    // For each server entry, whether it is the last of its name: a later line replaces an
    // earlier one, whose digest then names bytes the server no longer has.
    void MarkLastOfEachName() {
        lastOfName_.assign(server_.entries().size(), false);
        server_.ForEachLast([&](std::size_t position) { lastOfName_[position] = true; });
    }

    // For each server name, the digest of the last of entries named so; nullptr for the others.
    // Calls firstNamed(position) when entries first name the server's name at position.
    template <class FirstNamed>
    std::vector<const std::string*> DigestsByServerName(
        const std::vector<DownloadDataEntity>& entries, FirstNamed firstNamed) const {
        std::vector<const std::string*> digests(server_.entries().size(), nullptr);
        const std::vector<std::size_t> positions = server_.PositionsOf(entries);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const std::size_t at = positions[i];
            if (at == kNowhere) {
                continue;
            }
            if (digests[at] == nullptr) {
                firstNamed(at);
            }
            digests[at] = &entries[i].MD5;
        }
        return digests;
    }

    // What digests holds for the name of the server's entry at position: its own slot when it is
    // the last of its name, as it is unless names repeat, saving the lookup.
    const std::string* OfServerName(const std::vector<const std::string*>& digests,
                                    std::size_t position) const {
        const std::string* own = digests[position];
        return own != nullptr ? own
                              : digests[PositionOnServer(server_.entries()[position].FullName)];
    }

    // Non-first-package server entries: present with the same digest, present with another
    // (refreshed at start-up), or absent (fetched on demand).
    void SortNoFristPageEntries() {
        UpdateLists& lists = decision_.lists;
        VersionFileContent record;
        if (!sources_.noFristPageRecordText.empty()) {
            record = VersionFile::Parse(sources_.noFristPageRecordText);
        }
        const std::vector<const std::string*> recorded =
            DigestsByServerName(record.entries, [](std::size_t) {});
        AppendOnce onDemand(lists.m_NoFristPageDataList);
        const std::vector<DownloadDataEntity>& onServer = server_.entries();
        for (std::size_t i = 0; i < onServer.size(); ++i) {
            const DownloadDataEntity& entry = onServer[i];
            if (entry.IsFristData || !lastOfName_[i]) {
                continue;
            }
            const std::string* digest = OfServerName(recorded, i);
            if (digest == nullptr) {
                onDemand.Append(entry);
            } else if (*digest != entry.MD5) {
                Info(*digest);
                lists.m_NoFristPageDataOnInitDownLoad.push_back(entry);
            }
        }
        if (lists.m_LoaclNoPageDataList.empty()) {
            lists.m_LoaclNoPageDataList = std::move(record.entries);
        } else {
            lists.m_LoaclNoPageDataList.insert(lists.m_LoaclNoPageDataList.end(),
                                               std::make_move_iterator(record.entries.begin()),
                                               std::make_move_iterator(record.entries.end()));
        }
    }

    void LogNoFristPageLists() {
        const UpdateLists& lists = decision_.lists;
        Info(Counted(kRecordedCount, lists.m_LoaclNoPageDataList.size()));
        Info(Counted(kOnDemand, lists.m_NoFristPageDataList.size()));
        Info(Counted(kRefreshCount, lists.m_NoFristPageDataOnInitDownLoad.size()));
        for (const DownloadDataEntity& entry : lists.m_NoFristPageDataList) {
            Info(std::string(kOnDemand) + entry.FullName);
        }
    }

    // First-package server files the local version file lacks, then, in the local file's
    // order, every file it lists whose server digest differs.
    void QueueChangedFiles() {
        UpdateLists& lists = decision_.lists;
        lists.m_LocalDataList = VersionFile::Parse(*sources_.localText).entries;
        std::vector<std::size_t> listedInOrder;
        const std::vector<const std::string*> listed = DigestsByServerName(
            lists.m_LocalDataList, [&](std::size_t at) { listedInOrder.push_back(at); });
        const std::vector<DownloadDataEntity>& onServer = server_.entries();
        for (std::size_t i = 0; i < onServer.size(); ++i) {
            if (!lastOfName_[i]) {
                continue;
            }
            if (onServer[i].IsFristData && OfServerName(listed, i) == nullptr) {
                lists.m_NeedDownloadDataList.push_back(onServer[i]);
            }
        }
        // Each listed file whose server digest differs is fetched as the first server entry
        // whose name equals its own ignoring case.
        std::vector<std::string_view> changed;
        for (const std::size_t at : listedInOrder) {
            if (*listed[at] != onServer[at].MD5) {
                changed.emplace_back(onServer[at].FullName);
            }
        }
        for (const DownloadDataEntity* entry :
             FirstMatchesIgnoringCase(onServer, lastOfName_, changed)) {
            if (entry != nullptr) {
                lists.m_NeedDownloadDataList.push_back(*entry);
            }
        }
    }

    UpdateDecision StartDownloads() {
        UpdateLists& lists = decision_.lists;
        const bool anything =
            !lists.m_NeedDownloadDataList.empty() || !lists.m_NoFristPageDataOnInitDownLoad.empty();
        Info(anything ? "Check version update completed, start download"
                      : "Check version update completed, no new download");
        for (DownloadDataEntity& entry : lists.m_NeedDownloadDataList) {
            entry.SaveInitLocalVersion = true;
        }
        decision_.logAfterAction = {
            {engine::LogLevel::Info,
             Counted("下载: m_NeedDownloadDataList: ", lists.m_NeedDownloadDataList.size())},
            {engine::LogLevel::Info, Counted("下载: m_NoFristPageDataOnInitDownLoad: ",
                                             lists.m_NoFristPageDataOnInitDownLoad.size())},
        };
        decision_.handOverLists = true;
        return Finish(anything ? UpdateOutcome::StartDownload : UpdateOutcome::Complete);
    }

    UpdateSources sources_;
    std::string localVersion_;
    // Name -> digest of the server's entries, once the version file counts as loaded.
    VersionDigests server_;
    std::vector<bool> lastOfName_;
    UpdateDecision decision_;
};

}  // namespace

UpdateDecision UpdateDecision::Decide(UpdateSources sources, UpdateLists lists) {
    return Walk(std::move(sources), std::move(lists)).Run();
}
