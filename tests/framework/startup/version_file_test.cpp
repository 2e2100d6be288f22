/*
 * Checks how version file text becomes entries, is written back, and is indexed by name. Parse is
 * at the centre: tables compare its result with hand-built entries, the name tests also read the
 * warnings it logs, and the format test feeds Format's output back through it. LinesAfterFirst and
 * FirstPackageNames read the same text by rules of their own, so they are checked apart from
 * Parse. The digest test builds on parsed entries and needs Parse to keep duplicate names in file
 * order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/startup/VersionFile.h"
#include "platform/log.h"

namespace {

using Entity = DownloadDataEntity;

Entity MakeEntity(std::string name, std::string md5, int size, bool first) {
    // Designated initializers have to follow the order in which the struct declares its members,
    // so reordering those breaks this line.
    return Entity{
        .FullName = std::move(name), .MD5 = std::move(md5), .Size = size, .IsFristData = first};
}

// Each single blank separates two fields, so two blanks in a row enclose an empty one. "a  12 1"
// has four fields with an empty digest and is kept, while "a d1 12  1" has five and is dropped.
TEST(VersionFileTest, ParsesOnlyLinesOfExactlyFourFields) {
    struct Case {
        const char* what;
        std::string text;
        std::string version;
        std::vector<Entity> entries;
    };
    // A bad number does not drop its line: a size of 2147483648, one past the 32-bit maximum,
    // gives an entry of size 0. The flag is compared by value, so "01" and "1\r" are true and "2"
    // is false.
    const Case cases[] = {
        {"an empty last line",
         "1.0.3\na/b.bytes d1 12 1\n",
         "1.0.3",
         {MakeEntity("a/b.bytes", "d1", 12, true)}},
        {"no last line feed", "1.0.3\na d1 12 0", "1.0.3", {MakeEntity("a", "d1", 12, false)}},
        {"three fields ignored",
         "1.0\na d1 12\nb d2 3 1\n",
         "1.0",
         {MakeEntity("b", "d2", 3, true)}},
        {"five fields ignored", "1.0\na d1 12 1 x\n", "1.0", {}},
        {"a double blank makes five fields", "1.0\na d1 12  1\n", "1.0", {}},
        {"a line of two blanks", "1.0\n  \n", "1.0", {}},
        {"a double blank after the name makes five fields", "1.0\na  d1 12 1\n", "1.0", {}},
        {"a double blank after the digest makes five fields", "1.0\na d1  12 1\n", "1.0", {}},
        {"empty digest, size and flag fields are fields",
         "1.0\na  12 1\nb d2  1\nc d3 4 \nd   \n",
         "1.0",
         {Make("a", "", 12, true), Make("b", "d2", 0, true), Make("c", "d3", 4, false),
          Make("d", "", 0, false)}},
        {"only the version", "2.1.0", "2.1.0", {}},
        {"empty text", "", "", {}},
        {"duplicate names both kept in order",
         "1.0\na d1 1 1\na d2 2 0\n",
         "1.0",
         {MakeEntity("a", "d1", 1, true), MakeEntity("a", "d2", 2, false)}},
        {"non-numeric size reads as 0",
         "1.0\na d1 12kb 1\nb d2 1.5 1\nc d3 - 1\n",
         "1.0",
         {MakeEntity("a", "d1", 0, true), MakeEntity("b", "d2", 0, true),
          MakeEntity("c", "d3", 0, true)}},
        {"sizes past 32 bits read as 0",
         "1.0\na d 2147483648 0\nb d 99999999999999999999999 0\n",
         "1.0",
         {MakeEntity("a", "d", 0, false), MakeEntity("b", "d", 0, false)}},
        {"the 32-bit limits and signs",
         "1.0\na d 2147483647 0\nb d -2147483648 0\nc d +7 0\n",
         "1.0",
         {MakeEntity("a", "d", 2147483647, false), MakeEntity("b", "d", -2147483648, false),
          MakeEntity("c", "d", 7, false)}},
        {"IsFristData reads the integer 1",
         "1.0\na d 1 01\nb d 1 \t1\nc d 1 1\r\nd d 1 2\n",
         "1.0",
         {MakeEntity("a", "d", 1, true), MakeEntity("b", "d", 1, true),
          MakeEntity("c", "d", 1, true), MakeEntity("d", "d", 1, false)}},
        {"IsFristData that is not a number",
         "1.0\na d 1 true\nb d 1 1.0\nc d 1 x1\n",
         "1.0",
         {MakeEntity("a", "d", 1, false), MakeEntity("b", "d", 1, false),
          MakeEntity("c", "d", 1, false)}},
        {"the version line is kept as it is",
         " 1.0.3 \r\na d 1 1\n",
         " 1.0.3 \r",
         {MakeEntity("a", "d", 1, true)}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const VersionFileContent content = VersionFile::Parse(test.text);
        EXPECT_EQ(content.version, test.version);
        EXPECT_EQ(content.entries, test.entries);
        // A line dropped for its field count is not a rejected name. The line of two blanks has an
        // empty name but only three fields, so it leaves nothing here.
        EXPECT_TRUE(content.rejectedNames.empty());
    }
}

// Parses names between two kept lines: only the kept lines become entries, and each name is
// rejected with a warning "<fault> file name". The log text is returned.
std::string ParseAmongKeptLines(const std::vector<std::string>& names, const std::string& fault) {
    std::string text = "1.0\nkept/first d 1 1\n";
    for (const std::string& name : names) {
        text += name + " d 1 1\n";
    }
    // An entry after the bad lines shows that a rejection does not end the parse.
    text += "kept/last d 1 0\n";

    // The capture has to exist before Parse runs, or the warnings would be missed.
    engine::ScopedLogCapture log;
    const VersionFileContent content = VersionFile::Parse(text);
    EXPECT_EQ(content.entries, (std::vector<Entity>{MakeEntity("kept/first", "d", 1, true),
                                                    MakeEntity("kept/last", "d", 1, false)}));
    EXPECT_EQ(content.rejectedNames, names);
    EXPECT_EQ(log.sink().Count(fault + " file name"), names.size());
    // The rejected lines carry the flag 1 too, so this fails if FirstPackageNames lets one of
    // those names through. "kept/last" is absent because its flag is 0.
    EXPECT_EQ(VersionFile::FirstPackageNames(text), (std::vector<std::string>{"kept/first"}));
    std::string logText;
    for (const std::string& line : log.lines()) {
        logText += line + "\n";
    }
    return logText;
}

TEST(VersionFileTest, RejectsNamesThatCouldLeaveTheDataFolderAndLogsEach) {
    // The explicit length 3 keeps the NUL inside the name; the literal alone would end at "a".
    const std::string logText =
        ParseAmongKeptLines({"/etc/passwd", "../x", "a/../../x", "a/./b", ".", "a//b", "a/", "a\\b",
                             std::string("a\0b", 3), "a\tb", "a\rb", "a\x1b", ""},
                            "unsafe");
    // The line number points at the line, and the log line shows control characters escaped.
    EXPECT_NE(logText.find("line 3: unsafe file name \"/etc/passwd\""), std::string::npos);
    EXPECT_NE(logText.find("\"a\\x00b\""), std::string::npos);
}

// A server could otherwise overwrite the updater's own records through an entry.
TEST(VersionFileTest, RejectsTheUpdatersOwnNamesAndLogsEach) {
    // "DownLoad/a.bytes" is accepted in the format test, so the folder alone does not make
    // "DownLoad/a.journal" reserved.
    const std::string logText =
        ParseAmongKeptLines({"VersionFile.txt", "noFristPageVersionFile.txt", "DownLoad/a.journal",
                             ".store-1", "RequestBodies/body-1", ".partial/0"},
                            "reserved");
    EXPECT_NE(logText.find("line 3: reserved file name \"VersionFile.txt\" ignored"),
              std::string::npos);
}

TEST(VersionFileTest, WritesTheFormatAndReadsItBack) {
    const std::vector<Entity> entries = {MakeEntity("DownLoad/a.bytes", "0123abcd", 16, true),
                                         MakeEntity("DownLoad/b.bytes", "ffee", 0, false),
                                         MakeEntity("DownLoad/c.bytes", "99", -3, true)};
    const std::string text = VersionFile::Format("1.0.5", entries);
    EXPECT_EQ(text,
              "1.0.5\nDownLoad/a.bytes 0123abcd 16 1\nDownLoad/b.bytes ffee 0 0\n"
              "DownLoad/c.bytes 99 -3 1\n");
    const VersionFileContent back = VersionFile::Parse(text);
    EXPECT_EQ(back.version, "1.0.5");
    EXPECT_EQ(back.entries, entries);
    // Even an empty version gets its line feed, so the first line is still the version's.
    EXPECT_EQ(VersionFile::Format("", {}), "\n");
}

TEST(VersionFileTest, TheUnpackCountsEveryLineAndCopiesOnlyTheText1) {
    const std::string text =
        "1.0.3\na d 1 1\nb d 1 0\nc d 1 01\nd d 1 1\n"
        "e d 1\n";                                      // three fields: counted, not copied
    // Five entry lines plus the empty one after the final line feed make 6, though only two names
    // are copied.
    EXPECT_EQ(VersionFile::LinesAfterFirst(text), 6u);  // the empty last line counts too
    EXPECT_EQ(VersionFile::LinesAfterFirst("1.0.3"), 0u);
    EXPECT_EQ(VersionFile::LinesAfterFirst(""), 0u);
    // "c" is left out because its flag is the text "01", which Parse would read as true.
    EXPECT_EQ(VersionFile::FirstPackageNames(text), (std::vector<std::string>{"a", "d"}));
}

TEST(VersionDigestsTest, ALaterLineReplacesTheDigestInItsFirstPlace) {
    const VersionFileContent content =
        VersionFile::Parse("1.0\nb d1 1 1\na d2 1 1\nb d3 1 0\nB d4 1 0\n");
    // The second "b" line puts d3 in the place of d1 without moving "b" behind "a". "B" is a
    // separate name, since case counts, so four entries give three digests.
    const VersionDigests digests = VersionDigests::Of(content.entries);
    ASSERT_EQ(digests.size(), 3u);
    std::vector<std::pair<std::string, std::string>> pairs;
    digests.ForEach([&](const std::string& name, const std::string& digest) {
        pairs.emplace_back(name, digest);
    });
    EXPECT_EQ(pairs, (std::vector<std::pair<std::string, std::string>>{
                         {"b", "d3"}, {"a", "d2"}, {"B", "d4"}}));
    // Stops the test on null, since the next line dereferences the result.
    ASSERT_NE(digests.Find("b"), nullptr);
    EXPECT_EQ(digests.Find("b")->MD5, "d3");
    EXPECT_EQ(digests.Find("c"), nullptr);
    // The replaced line stays among the entries; only the lookup by name merges duplicates.
    EXPECT_EQ(digests.entries().size(), 4u);
    EXPECT_EQ(VersionDigests::Of({}).Find("b"), nullptr);
}

}  // namespace
