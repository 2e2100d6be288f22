/*
 * Checks that ReadRegularFile returns a whole file when it fits the byte limit and otherwise
 * throws a std::runtime_error that names the reason.
 */
#include "platform/files/regular_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace {

using ::testing::HasSubstr;

TEST(ReadRegularFileTest, ReadsWholeFilesUpToTheLimitAndNothingElse) {
    test_support::TempDir temp;
    const auto file = temp.Write("ten.txt", "0123456789");
    // The limit is inclusive: ten bytes pass with 10 and fail with 9 in the table below. An empty
    // file passes even with a limit of 0.
    EXPECT_EQ(engine::ReadRegularFile(file, 10), "0123456789");
    EXPECT_EQ(engine::ReadRegularFile(temp.Write("empty.txt", ""), 0), "");

    const auto fifo = temp / "fifo";
    // Nothing ever writes to this pipe, so a plain blocking open for reading would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::filesystem::path path;
        std::uint64_t mostBytes;
        std::string errorPart;
    };
    const Case cases[] = {
        {file, 9, "larger than 9 bytes"},
        {fifo, 100, "not a regular file"},
        {"/dev/zero", 100, "not a regular file"},
        {temp.path(), 100, "is a folder"},
        {temp / "missing.txt", 100, "No such file"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.path.string());
        try {
            engine::ReadRegularFile(test.path, test.mostBytes);
            ADD_FAILURE() << "read";
        } catch (const std::runtime_error& error) {
            EXPECT_THAT(error.what(), HasSubstr(test.errorPart));
        }
    }
}

}  // namespace
