#pragma once
// Records, while one is alive, the flushes (fsync, syncfs) and renames that this process makes,
// in order, as "fsync <path>", "syncfs <path>" and "rename <from> <to>" with absolute paths: what a
// test of a durable replacement compares with the order it needs.

#include <string>
#include <vector>

namespace test_support {

class SyncJournal {
  public:
    SyncJournal();
    ~SyncJournal();
    SyncJournal(const SyncJournal&) = delete;
    SyncJournal& operator=(const SyncJournal&) = delete;

    std::vector<std::string> Take();
};

}  // namespace test_support
