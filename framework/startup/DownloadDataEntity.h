#pragma once
// One file of a version file: what the planner, the workers and the records pass along.

#include <cstdint>
#include <string>

struct DownloadDataEntity {
    // Path relative to the data root, '/' separated (field 1).
    std::string FullName;
    // Content digest as text, only ever compared with another version file's (field 2).
    std::string MD5;
    // Size in kilobytes (field 3).
    std::int32_t Size = 0;
    // True when field 4 reads as the integer 1: a first-package file.
    bool IsFristData = false;
    // Set for entries the start-up check queues: once stored they go to the local version file,
    // otherwise to the non-first-package record.
    bool SaveInitLocalVersion = false;

    bool operator==(const DownloadDataEntity&) const = default;
};
