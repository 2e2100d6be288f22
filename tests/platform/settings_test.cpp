/*
 * Checks a key and value store kept in a file, then the static Settings front that picks its store
 * from the current device. Values are written through one store and read through another on the
 * same file, so a pass means they reached the file and not just memory. The kill tests go further
 * and end the writing process before it can close anything. Reads pass a default that differs from
 * the expected value wherever a lost entry could otherwise go unnoticed.
 */
#include "platform/settings.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/device.h"
#include "support/scratch_folder.h"

namespace {

using engine::SettingsError;
using engine::SettingsStore;
namespace fs = std::filesystem;
using namespace std::string_literals;

class SettingsStoreTest : public ::testing::Test {
  protected:
    // The test framework builds a new fixture object for each test, so this path is worked out
    // anew each time.
    fs::path file = test_support::ScratchFolder() / SettingsStore::kFileName;
};

TEST_F(SettingsStoreTest, ValuesRoundTripAndOutliveTheConnection) {
    const std::vector<std::pair<std::string, int>> ints = {
        {"zero", 0}, {"one", 1}, {"negative", -7}, {"max", INT_MAX}, {"min", INT_MIN}};
    // The s suffix on the entry with a NUL keeps all three bytes; a plain literal turned into a
    // string would end at the NUL and test nothing special.
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"empty", ""},
        {"bool", "true"},
        {"chinese", "我确认我已阅读并接受隐私政策和使用条款 "},
        {"emoji", "🎮 ü ß"},
        {"quotes", "it's \"quoted\""},
        {"sql", "x'); DROP TABLE settings; --"},
        {"nul inside", "a\0b"s},
        {"not utf-8", "\xff\xfe"},
        {"long", std::string(200'000, 'x')},
    };
    {
        // The block closes this store before the file is opened again.
        SettingsStore store(file);
        for (const auto& [key, value] : ints) {
            store.SetInt(key, value);
        }
        for (const auto& [key, value] : texts) {
            store.SetString(key, value);
        }
    }
    SettingsStore reopened(file);
    for (const auto& [key, value] : ints) {
        // 42 is none of the stored numbers, so a missing entry cannot pass for a stored one.
        EXPECT_EQ(reopened.GetInt(key, 42), value) << key;
    }
    for (const auto& [key, value] : texts) {
        EXPECT_EQ(reopened.GetString(key, "default"), value) << key;
    }
}

TEST_F(SettingsStoreTest, KeysAreTakenLiterally) {
    const std::vector<std::string> keys = {
        "",
        "'",
        "\"",
        "'); DROP TABLE settings; --",
        "a%",
        "a_",
        "A",
        "a",
        "a ",
        "隐私",
        "k\0x"s,
        "k",
        "SDK_AgreePrivacy",
        "settings",
    };
    SettingsStore store(file);
    // Every key gets its own index as value, and reading starts only after the last write. If two
    // keys were taken for one, such as "k" and the longer key with a NUL after the k, the earlier
    // would read back the later one's number.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        store.SetInt(keys[i], static_cast<int>(i));
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(store.GetInt(keys[i], -1), static_cast<int>(i)) << "key #" << i;
    }
    // No pattern matching: a wildcard key matches only itself.
    store.DeleteKey("a_");
    // Taken as a pattern, "a_" would match any two characters starting with a, and the delete
    // would have removed "a%" as well.
    EXPECT_FALSE(store.HasKey("a_"));
    EXPECT_TRUE(store.HasKey("a%"));
    EXPECT_FALSE(store.HasKey("ab"));
    EXPECT_FALSE(store.HasKey("%"));
}

// Reading never converts between kinds: the text "5" does not read as the number 5, nor the number
// as text. HasKey looks at the key alone, so it is true for either kind.
TEST_F(SettingsStoreTest, MissingKeysAndTheOtherKindReadAsTheDefault) {
    SettingsStore store(file);
    store.SetInt("number", 5);
    store.SetString("text", "5");

    EXPECT_EQ(store.GetInt("missing", 3), 3);
    EXPECT_EQ(store.GetInt("missing"), 0);
    EXPECT_EQ(store.GetString("missing", "false"), "false");
    EXPECT_EQ(store.GetString("missing"), "");
    EXPECT_FALSE(store.HasKey("missing"));

    EXPECT_EQ(store.GetString("number", "none"), "none");
    EXPECT_EQ(store.GetInt("text", -1), -1);
    EXPECT_TRUE(store.HasKey("number"));
    EXPECT_TRUE(store.HasKey("text"));
}

// A key holds one value of one kind at a time. After a write of the other kind, the old value must
// not come back through the old kind's getter.
TEST_F(SettingsStoreTest, WritingReplacesTheValueAndItsKind) {
    SettingsStore store(file);
    store.SetInt("SetModelLanguageId", 2);
    store.SetInt("SetModelLanguageId", 1);
    EXPECT_EQ(store.GetInt("SetModelLanguageId", -1), 1);

    store.SetString("SetModelLanguageId", "English");
    EXPECT_EQ(store.GetInt("SetModelLanguageId", -1), -1);
    EXPECT_EQ(store.GetString("SetModelLanguageId"), "English");

    store.SetInt("SetModelLanguageId", 0);
    EXPECT_EQ(store.GetInt("SetModelLanguageId", -1), 0);
    EXPECT_EQ(store.GetString("SetModelLanguageId", "gone"), "gone");
}

TEST_F(SettingsStoreTest, DeletesOneKeyOrAll) {
    {
        SettingsStore store(file);
        store.SetInt("a", 1);
        store.SetString("b", "two");
        store.SetString("c", "three");
        store.DeleteKey("b");
        // Deleting a key that does not exist is no error and leaves the other entries in place.
        store.DeleteKey("never written");
        EXPECT_FALSE(store.HasKey("b"));
        EXPECT_EQ(store.GetInt("a"), 1);
    }
    SettingsStore reopened(file);
    EXPECT_FALSE(reopened.HasKey("b"));
    EXPECT_EQ(reopened.GetString("c"), "three");
    // This store wrote none of the entries itself, so they have to be cleared from the file and
    // not just from what this connection has written.
    reopened.DeleteAll();
    EXPECT_FALSE(reopened.HasKey("a"));
    EXPECT_FALSE(reopened.HasKey("c"));
    reopened.SetInt("a", 9);  // still usable afterwards
    EXPECT_EQ(reopened.GetInt("a"), 9);
}

TEST_F(SettingsStoreTest, RefusesAFileThatIsNotAStoreAndLeavesItUntouched) {
    const std::string garbage =
        "this is a player's save, not a database\n" + std::string(5000, '#');
    std::ofstream(file, std::ios::binary) << garbage;

    // The constructor itself has to throw. A store that opened and failed only at the first write
    // would reach FAIL.
    try {
        SettingsStore store(file);
        FAIL() << "opened a file that is not a store";
    } catch (const SettingsError& error) {
        // The message has to contain the path, so that whoever reads the error can tell which file
        // was refused.
        EXPECT_NE(std::string(error.what()).find(file.string()), std::string::npos) << error.what();
    }
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), garbage);
}

TEST_F(SettingsStoreTest, AFolderInTheWayIsAClearError) {
    // An ordinary file takes the place of a parent folder, so the "data" folder below it cannot be
    // created.
    const fs::path blocked = file.parent_path() / "blocked";
    std::ofstream(blocked) << "a file where the folder should be";
    EXPECT_THROW(SettingsStore(blocked / "data" / SettingsStore::kFileName), SettingsError);
}

// Runs write in a child process that kills itself the moment write returns, so nothing after
// the write (no destructor, no close, no flush at exit) can help the value reach the file.
void WriteThenGetKilled(const fs::path& file, const std::function<void(SettingsStore&)>& write) {
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    // The child must end inside this branch. If it returned, a second copy of the test program
    // would carry on with the remaining tests.
    if (child == 0) {
        try {
            // The child opens a store of its own after the fork and does not use one the parent
            // may have open.
            SettingsStore store(file);
            write(store);
        } catch (...) {
            // _exit skips exit handlers and the flushing of output buffers copied from the parent.
            // Code 2 means the store threw, and 3 that the kill did not end the process.
            _exit(2);
        }
        raise(SIGKILL);
        _exit(3);
    }
    int status = 0;
    // Waiting ensures that the writer is dead before the caller opens the file again. A failed
    // assertion here returns from this helper only, and the calling test goes on.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status))
        << "the child did not die by its kill; exit status " << WEXITSTATUS(status);
    ASSERT_EQ(WTERMSIG(status), SIGKILL);
}

TEST_F(SettingsStoreTest, AWriteSurvivesAKillRightAfterIt) {
    WriteThenGetKilled(file, [](SettingsStore& store) { store.SetInt("SDK_AgreePrivacy", 1); });
    SettingsStore reopened(file);
    EXPECT_EQ(reopened.GetInt("SDK_AgreePrivacy", 0), 1);

    // A second killed writer on top of a store whose last writer was killed too.
    reopened.SetString("Guide_PlayVideo", "false");
    // The parent's store is still open on the same file, so the child's writes also have to
    // succeed beside a second connection.
    WriteThenGetKilled(file, [](SettingsStore& store) {
        store.SetString("Guide_PlayVideo", "true");
        store.DeleteKey("SDK_AgreePrivacy");
    });
    SettingsStore again(file);
    EXPECT_EQ(again.GetString("Guide_PlayVideo"), "true");
    EXPECT_FALSE(again.HasKey("SDK_AgreePrivacy"));
}

// The kill comes once, after 600 writes, so the earlier ones must not depend on a later write or
// on closing the store.
TEST_F(SettingsStoreTest, EveryWriteOfABatchSurvivesAKillRightAfterTheLast) {
    constexpr int kWrites = 300;
    WriteThenGetKilled(file, [](SettingsStore& store) {
        for (int i = 0; i < kWrites; ++i) {
            store.SetInt("int" + std::to_string(i), i * 3);
            store.SetString("text" + std::to_string(i), "value " + std::to_string(i));
        }
    });
    SettingsStore reopened(file);
    for (int i = 0; i < kWrites; ++i) {
        // The values are zero or more, so the default of -1 cannot match one of them.
        ASSERT_EQ(reopened.GetInt("int" + std::to_string(i), -1), i * 3) << i;
        ASSERT_EQ(reopened.GetString("text" + std::to_string(i)), "value " + std::to_string(i))
            << i;
    }
}

class SettingsFacadeTest : public ::testing::Test {
  protected:
    // Sets nothing but the folder for writable data and leaves the rest of the profile at its
    // defaults.
    static engine::DeviceProfile DeviceWithFolder(const fs::path& folder) {
        engine::DeviceProfile profile;
        profile.writableDataFolder = folder.string();
        return profile;
    }

    // Settings is reached through static functions, so an open store would outlive the fixture and
    // could be carried into the next test. TearDown also runs after a failed assertion.
    void TearDown() override { engine::Settings::Close(); }

    fs::path root = test_support::ScratchFolder();
};

TEST_F(SettingsFacadeTest, UsesTheStoreOfTheCurrentDevice) {
    using engine::Settings;
    const fs::path first = root / "first" / "data";  // not there yet: made on first use
    {
        engine::ScopedDevice device(DeviceWithFolder(first));
        Settings::SetString("SetModelMusic", "false");
        Settings::SetInt("SetModelLanguageId", 2);
        EXPECT_EQ(Settings::CurrentFile(), first / "settings.db");
        EXPECT_TRUE(fs::exists(first / "settings.db"));
    }
    {
        // The device changes without a call to Close, so the front has to notice the new folder by
        // itself.
        engine::ScopedDevice device(DeviceWithFolder(root / "second"));
        EXPECT_FALSE(Settings::HasKey("SetModelMusic"));
        EXPECT_EQ(Settings::GetString("SetModelMusic", "true"), "true");
        // A different number under the same key: reading 2 from the first folder later shows that
        // the two stores do not mix.
        Settings::SetInt("SetModelLanguageId", 0);
    }
    engine::ScopedDevice device(DeviceWithFolder(first));
    EXPECT_EQ(Settings::GetString("SetModelMusic", "true"), "false");
    EXPECT_EQ(Settings::GetInt("SetModelLanguageId", -1), 2);
    Settings::DeleteKey("SetModelMusic");
    EXPECT_FALSE(Settings::HasKey("SetModelMusic"));
    Settings::DeleteAll();
    EXPECT_FALSE(Settings::HasKey("SetModelLanguageId"));
}

TEST_F(SettingsFacadeTest, AFreshInstallOnTheSameFolderStartsEmptyAndWritesToDisk) {
    using engine::Settings;
    {
        engine::ScopedDevice device(DeviceWithFolder(root));
        // The store is not closed before its folder is removed. The next access must not continue
        // with the deleted file, where the old value would still be found and new ones would be
        // lost.
        Settings::SetInt("SDK_AgreePrivacy", 1);
    }
    fs::remove_all(root);  // the app is uninstalled and installed again
    engine::ScopedDevice device(DeviceWithFolder(root));
    EXPECT_FALSE(Settings::HasKey("SDK_AgreePrivacy"));
    Settings::SetString("Guide_PlayVideo", "true");
    // A separate store reads the file directly, which shows that the value is on disk under the
    // folder and not only in the front's own connection.
    EXPECT_EQ(SettingsStore(root / SettingsStore::kFileName).GetString("Guide_PlayVideo"), "true");
}

// The folder is empty in a default profile. Reading throws just as writing does, so the missing
// folder is not hidden behind a default value.
TEST_F(SettingsFacadeTest, ADeviceWithoutADataFolderIsAClearError) {
    engine::ScopedDevice device(engine::DeviceProfile{});
    EXPECT_THROW(engine::Settings::GetInt("SDK_AgreePrivacy"), SettingsError);
    EXPECT_THROW(engine::Settings::SetInt("SDK_AgreePrivacy", 1), SettingsError);
}

}  // namespace
