/*
 * Checks how the start-up planner turns the package's, the local and the server's version texts
 * into an outcome, download lists and log lines. A version text is a version line followed by
 * lines of name, digest, size and first-package flag. DecideOver parses the server text, passes
 * the others on as they are and returns the decision, so a case is little more than a few strings
 * and the expected lists. First-package files are compared with the local text, the others with a
 * separate record. The malformed-version test fills in the sources by hand, and the last test
 * generates a large input together with its expected result.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "framework/startup/UpdateDecision.h"
#include "framework/startup/VersionFile.h"

// Failures show entries as their version-file line.
static void PrintTo(const DownloadDataEntity& entry, std::ostream* out) {
    // GoogleTest finds this function through the entry type's namespace, so it must stay outside
    // the unnamed namespace below. AppendLine ends the line with a newline, which pop_back
    // removes. The queued mark is added by hand because a version-file line has no field for it.
    std::string line;
    VersionFile::AppendLine(line, entry);
    line.pop_back();
    *out << '"' << line << (entry.SaveInitLocalVersion ? "\" queued" : "\"");
}

namespace {

using Entity = DownloadDataEntity;
using Lines = std::vector<std::string>;

// The mark is off by default, as it is for entries read from a version text, so expected local,
// recorded and on-demand entries can be written with Make.
Entity Make(std::string name, std::string md5, int size, bool first, bool saveInit = false) {
    return Entity{.FullName = std::move(name),
                  .MD5 = std::move(md5),
                  .Size = size,
                  .IsFristData = first,
                  .SaveInitLocalVersion = saveInit};
}

// An entry queued by the start-up check: recorded in the local version file once stored.
Entity Queued(std::string name, std::string md5, int size, bool first) {
    return Make(std::move(name), std::move(md5), size, first, true);
}

// The version files as the planner has them; the server text is parsed as the coordinator does.
struct Files {
    // Nullopt for local means there is no local version file, while "" is a file that exists but
    // holds nothing. An empty package text stands for a package without a version.
    std::string server{};
    std::optional<std::string> local{};
    std::string package{};
    std::string record{};
    bool success = true;
};

// The lists are what the planner holds before the decision, empty unless a test passes its own.
UpdateDecision DecideOver(const Files& files, UpdateLists lists = {}) {
    VersionFileContent server = VersionFile::Parse(files.server);
    return UpdateDecision::Decide(
        UpdateSources{
            .success = files.success,
            .serverVersion = files.success ? server.version : std::string(),
            .serverEntries = files.success ? std::move(server.entries) : std::vector<Entity>(),
            .localText = files.local,
            .packageText = files.package,
            .noFristPageRecordText = files.record},
        std::move(lists));
}

// Drops the levels, which the tests check separately.
Lines TextsOf(const std::vector<UpdateLogLine>& lines) {
    Lines texts;
    for (const UpdateLogLine& line : lines) {
        texts.push_back(line.text);
    }
    return texts;
}

// Three first-package files and one, n.bytes, that is not. It serves as the server's text too,
// where n.bytes counts as a file to fetch on demand because the record is empty.
const char* const kPackage103 =
    "1.0.3\nDownLoad/a.bytes da 10 1\nDownLoad/b.bytes db 20 1\nDownLoad/c.bytes dc 30 1\n"
    "DownLoad/n.bytes dn 40 0\n";

TEST(UpdateDecisionTest, ChoosesWhatToDoFromThePackageLocalAndServerVersions) {
    struct Case {
        const char* what;
        Files files;
        UpdateOutcome outcome;
        // Compared in order: new first-package files come first, in the server's order, then
        // changed files in the local order. In the mixed case new.bytes leads, followed by a.bytes
        // and b.bytes, although the server lists b.bytes at the top.
        std::vector<Entity> needed;
        // Set for an app update, for local content ahead of the server and for an unpack. The
        // first gives the local version, the other two the package's, without surrounding blanks:
        // " 1.3.2 " becomes "1.3.2".
        std::optional<std::string> contentVersion;
        // Nullopt when the package is to be unpacked and when the server's file was not loaded;
        // otherwise the version the server gave.
        std::optional<std::string> serverVersion;
    };
    // Where a name is repeated, its last line gives the digest to compare: locally b.bytes has d2
    // and then d1, so the server's d2 counts as a change. Names differing in the case of ASCII
    // letters meet when the entry to fetch is looked up, which is why a changed a.bytes can be
    // queued as A.bytes. The bytes c3 84 and c3 a4 are UTF-8 for a capital and a small letter
    // outside ASCII, so they stay apart and the small one is queued as itself.
    const Case cases[] = {
        {"one changed first-package file is downloaded",
         {.server = "1.0.5\nDownLoad/a.bytes da 10 1\nDownLoad/b.bytes db2 21 1\n"
                    "DownLoad/c.bytes dc 30 1\nDownLoad/n.bytes dn 40 0\n",
          .local = kPackage103,
          .package = kPackage103},
         UpdateOutcome::StartDownload,
         {Queued("DownLoad/b.bytes", "db2", 21, true)},
         std::nullopt,
         "1.0.5"},
        {"a newer minor version demands an app update",
         {.server = "1.3.0\nDownLoad/a.bytes d2 1 1\n",
          .local = "1.2.7\nDownLoad/a.bytes d1 1 1\n",
          .package = "1.2.0\n"},
         UpdateOutcome::UpdateApp,
         {},
         "1.2.7",
         "1.3.0"},
        {"a newer major version demands an app update",
         {.server = "2.0.0\n", .local = "1.9.0\n", .package = "1.9.0\n"},
         UpdateOutcome::UpdateApp,
         {},
         "1.9.0",
         "2.0.0"},
        {"a local version without a minor part demands an app update",
         {.server = "1.0\n", .local = "1\n", .package = ""},
         UpdateOutcome::UpdateApp,
         {},
         "1",
         "1.0"},
        {"local content ahead of the server stays, the package version is recorded",
         {.server = "1.3.9\nDownLoad/a.bytes d2 1 1\n",
          .local = "1.4.0\nDownLoad/a.bytes d1 1 1\n",
          .package = " 1.3.2 \nDownLoad/a.bytes d0 1 1\n"},
         UpdateOutcome::Complete,
         {},
         "1.3.2",
         "1.3.9"},
        {"a newer package after an app update is unpacked again",
         {.server = "1.1.2\nDownLoad/a.bytes d2 1 1\n",
          .local = "1.0.9\nDownLoad/a.bytes d1 1 1\n",
          .package = "1.1.0\nDownLoad/a.bytes d3 1 1\n"},
         UpdateOutcome::Unpack,
         {},
         "1.1.0",
         std::nullopt},
        {"a server line of three fields is ignored",
         {.server = "1.0.5\nDownLoad/a.bytes da 10 1\nDownLoad/z.bytes dz 1\n",
          .local = "1.0.3\nDownLoad/a.bytes da 10 1\n",
          .package = "1.0.3\n"},
         UpdateOutcome::Complete,
         {},
         std::nullopt,
         "1.0.5"},
        {"the same line with four fields is a new file",
         {.server = "1.0.5\nDownLoad/a.bytes da 10 1\nDownLoad/z.bytes dz 1 1\n",
          .local = "1.0.3\nDownLoad/a.bytes da 10 1\n",
          .package = "1.0.3\n"},
         UpdateOutcome::StartDownload,
         {Queued("DownLoad/z.bytes", "dz", 1, true)},
         std::nullopt,
         "1.0.5"},
        {"equal versions and digests: nothing to download",
         {.server = kPackage103, .local = kPackage103, .package = kPackage103},
         UpdateOutcome::Complete,
         {},
         std::nullopt,
         "1.0.3"},
        {"equal versions still compare the digests",
         {.server = "1.0.3\nDownLoad/a.bytes dx 10 1\n",
          .local = "1.0.3\nDownLoad/a.bytes da 10 1\n",
          .package = "1.0.3\n"},
         UpdateOutcome::StartDownload,
         {Queued("DownLoad/a.bytes", "dx", 10, true)},
         std::nullopt,
         "1.0.3"},
        {"a later local line replaces the digest of an earlier one",
         {.server = "1.0.5\nDownLoad/a.bytes d2 1 1\nDownLoad/b.bytes d2 1 1\n",
          .local = "1.0.3\nDownLoad/a.bytes d1 1 1\nDownLoad/b.bytes d2 1 1\n"
                   "DownLoad/a.bytes d2 1 1\nDownLoad/b.bytes d1 1 1\n",
          .package = "1.0.3\n"},
         UpdateOutcome::StartDownload,
         {Queued("DownLoad/b.bytes", "d2", 1, true)},
         std::nullopt,
         "1.0.5"},
        {"a name the server lists twice counts as listed locally for each of its lines",
         {.server = "1.0.5\nDownLoad/a.bytes d1 1 1\nDownLoad/a.bytes d2 1 0\n",
          .local = "1.0.3\nDownLoad/a.bytes d2 1 0\n",
          .package = "1.0.3\n"},
         UpdateOutcome::Complete,
         {},
         std::nullopt,
         "1.0.5"},
        {"a changed file the server lists twice is fetched as its last line",
         {.server = "1.0.5\nDownLoad/a.bytes d1 1 1\nDownLoad/a.bytes d2 1 1\n"
                    "DownLoad/n.bytes n1 1 1\nDownLoad/n.bytes n2 1 1\n",
          .local = "1.0.3\nDownLoad/a.bytes d0 1 1\n",
          .package = "1.0.3\n"},
         UpdateOutcome::StartDownload,
         {Queued("DownLoad/n.bytes", "n2", 1, true), Queued("DownLoad/a.bytes", "d2", 1, true)},
         std::nullopt,
         "1.0.5"},
        {"a content version ahead within one app version takes the server's files",
         {.server = "1.0.5\nDownLoad/a.bytes d5 1 1\n",
          .local = "1.0.7\nDownLoad/a.bytes d7 1 1\n",
          .package = "1.0.3\n"},
         UpdateOutcome::StartDownload,
         {Queued("DownLoad/a.bytes", "d5", 1, true)},
         std::nullopt,
         "1.0.5"},
        {"new first-package files first, then changed listed files in the local order",
         {.server = "1.0.5\nDownLoad/b.bytes db2 2 0\nDownLoad/new.bytes dw 5 1\n"
                    "DownLoad/a.bytes da2 1 1\nDownLoad/other.bytes do 6 0\n",
          .local = "1.0.3\nDownLoad/a.bytes da 1 1\nDownLoad/b.bytes db 2 0\n"
                   "DownLoad/gone.bytes dg 3 1\n",
          .package = "1.0.3\n"},
         UpdateOutcome::StartDownload,
         {Queued("DownLoad/new.bytes", "dw", 5, true), Queued("DownLoad/a.bytes", "da2", 1, true),
          Queued("DownLoad/b.bytes", "db2", 2, false)},
         std::nullopt,
         "1.0.5"},
        {"a changed file is fetched as the first server entry equal to its name ignoring case",
         {.server = "1.0.5\nDownLoad/A.bytes d1 7 1\nDownLoad/a.bytes d2 8 1\n",
          .local = "1.0.3\nDownLoad/a.bytes d1 1 1\nDownLoad/A.bytes d1 1 1\n",
          .package = "1.0.3\n"},
         UpdateOutcome::StartDownload,
         {Queued("DownLoad/A.bytes", "d1", 7, true)},
         std::nullopt,
         "1.0.5"},
        {"changed names alike ignoring case are each fetched as the first server entry of them",
         {.server = "1.0.5\nDownLoad/a.bytes d1 7 1\nDownLoad/A.bytes d2 8 1\n",
          .local = "1.0.3\nDownLoad/A.bytes d0 1 1\nDownLoad/a.bytes d0 1 1\n",
          .package = "1.0.3\n"},
         UpdateOutcome::StartDownload,
         {Queued("DownLoad/a.bytes", "d1", 7, true), Queued("DownLoad/a.bytes", "d1", 7, true)},
         std::nullopt,
         "1.0.5"},
        {"case is ignored in every byte of the name, ASCII letters only",
         {.server = "1.0.5\nDown/Ab.bytes d1 7 1\ndown/ab.BYTES d2 8 1\nDown/\xc3\x84.x d3 9 1\n"
                    "Down/\xc3\xa4.x d4 9 1\n",
          .local = "1.0.3\nDown/Ab.bytes d1 1 1\ndown/ab.BYTES d1 1 1\nDown/\xc3\x84.x d3 1 1\n"
                   "Down/\xc3\xa4.x d3 1 1\n",
          .package = "1.0.3\n"},
         UpdateOutcome::StartDownload,
         {Queued("Down/Ab.bytes", "d1", 7, true), Queued("Down/\xc3\xa4.x", "d4", 9, true)},
         std::nullopt,
         "1.0.5"},
        {"no local version file and no package: every first-package server file",
         {.server = "1.0.5\nDownLoad/a.bytes da 1 1\nDownLoad/n.bytes dn 2 0\n"
                    "DownLoad/b.bytes db 3 1\n",
          .local = std::nullopt,
          .package = ""},
         UpdateOutcome::StartDownload,
         {Queued("DownLoad/a.bytes", "da", 1, true), Queued("DownLoad/b.bytes", "db", 3, true)},
         std::nullopt,
         "1.0.5"},
        {"no local version file but a package: unpacked again",
         {.server = "1.0.5\nDownLoad/a.bytes da 1 1\n",
          .local = std::nullopt,
          .package = "1.0.3\n"},
         UpdateOutcome::Unpack,
         {},
         "1.0.3",
         std::nullopt},
        {"an empty local version file is older than the package",
         {.server = "1.0.5\n", .local = "", .package = "1.0.3\n"},
         UpdateOutcome::Unpack,
         {},
         "1.0.3",
         std::nullopt},
        {"the server version file was not loaded",
         {.server = "1.0.5\nDownLoad/a.bytes dx 1 1\n",
          .local = "1.0.3\nDownLoad/a.bytes da 1 1\n",
          .package = "1.0.3\n",
          .success = false},
         UpdateOutcome::Complete,
         {},
         std::nullopt,
         std::nullopt},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const UpdateDecision decision = DecideOver(test.files);
        EXPECT_EQ(decision.outcome, test.outcome);
        EXPECT_EQ(decision.lists.m_NeedDownloadDataList, test.needed);
        EXPECT_EQ(decision.contentVersion, test.contentVersion);
        EXPECT_EQ(decision.serverVersion, test.serverVersion);
        // Complete covers three situations. With nothing to download there is a server version and
        // no content version, and the download steps are still walked. Local content ahead of the
        // server sets both versions, and a file not loaded sets neither; those two skip the steps.
        const bool walksTheDownloadSteps =
            test.outcome == UpdateOutcome::StartDownload ||
            (test.outcome == UpdateOutcome::Complete && test.serverVersion && !test.contentVersion);
        // Lists are handed over exactly when the download steps are walked, even if they turn out
        // empty, as with equal versions and digests.
        EXPECT_EQ(decision.handOverLists, walksTheDownloadSteps);
        // The lines for after the action are the two download counts, so they exist in the same
        // situations.
        EXPECT_EQ(decision.logAfterAction.empty(), !walksTheDownloadSteps);
    }
}

// Shows which lists are replaced and which are extended when the planner already holds entries.
TEST(UpdateDecisionTest, KeepsTheLocalEntriesForRecordingAndExtendsThePlannersLists) {
    UpdateLists current;
    // Made without the mark on purpose: it comes out marked, so the decision marks what was
    // already waiting as well as what it adds.
    current.m_NeedDownloadDataList = {Make("DownLoad/earlier.bytes", "de", 1, true)};
    current.m_LocalDataList = {Make("DownLoad/stale.bytes", "ds", 1, true)};
    // The local text lists a.bytes with d1 and later with d0. The server's d2 differs from the
    // later digest, and the file is queued once despite its two local lines. b.bytes has the same
    // digest on both sides and is not queued.
    const UpdateDecision decision =
        DecideOver({.server = "1.0.5\nDownLoad/a.bytes d2 1 1\nDownLoad/b.bytes db 2 1\n",
                    .local = "1.0.3\nDownLoad/a.bytes d1 1 1\nDownLoad/b.bytes db 2 1\n"
                             "DownLoad/a.bytes d0 3 0\n",
                    .package = "1.0.3\n"},
                   current);
    // The local version file's entries as written, duplicates included, replace the old list.
    EXPECT_EQ(decision.lists.m_LocalDataList,
              (std::vector<Entity>{Make("DownLoad/a.bytes", "d1", 1, true),
                                   Make("DownLoad/b.bytes", "db", 2, true),
                                   Make("DownLoad/a.bytes", "d0", 3, false)}));
    // Queued entries are appended to what the planner holds, and all are marked.
    EXPECT_EQ(decision.lists.m_NeedDownloadDataList,
              (std::vector<Entity>{Queued("DownLoad/earlier.bytes", "de", 1, true),
                                   Queued("DownLoad/a.bytes", "d2", 1, true)}));
}

// Package 1.1.0 is newer than local 1.0.9 by its minor part, so unpacking comes first. The record
// has n.bytes with dn and the server dn2, which puts it on the refresh list.
TEST(UpdateDecisionTest, AnUnpackAfterAnAppUpdateKeepsTheRefreshListForTheCheckAfterIt) {
    const UpdateDecision decision =
        DecideOver({.server = "1.1.2\nDownLoad/a.bytes da2 1 1\nDownLoad/n.bytes dn2 2 0\n",
                    .local = "1.0.9\nDownLoad/a.bytes da 1 1\n",
                    .package = "1.1.0\nDownLoad/a.bytes da1 1 1\n",
                    .record = "1.0.9\nDownLoad/n.bytes dn 2 0\n"});
    // The server's a.bytes differs from both the local and the packaged one, yet it is not queued
    // now: the check after the unpack compares it with what was unpacked.
    EXPECT_EQ(decision.outcome, UpdateOutcome::Unpack);
    EXPECT_EQ(decision.lists.m_NoFristPageDataOnInitDownLoad,
              (std::vector<Entity>{Make("DownLoad/n.bytes", "dn2", 2, false)}));
    // The first-package files come from the package; nothing else is queued or handed over.
    EXPECT_TRUE(decision.lists.m_NeedDownloadDataList.empty());
    EXPECT_FALSE(decision.handOverLists);
}

// A file outside the first package has three possible fates: the same digest in the record leaves
// it alone, a different one refreshes it at start-up, and no record line puts it on the on-demand
// list.
TEST(UpdateDecisionTest, SortsTheServersNonFirstPackageFilesAgainstTheRecord) {
    struct Case {
        const char* what;
        std::string record;
        std::string server;
        // What the planner's on-demand list holds before the decision; new entries are appended
        // behind it.
        std::vector<Entity> alreadyOnDemand;
        // The record's entries as read, with the record's digests and sizes and not the server's.
        std::vector<Entity> recorded;
        std::vector<Entity> refreshed;
        std::vector<Entity> onDemand;
        // The record's digest of each refreshed file, so it is empty wherever refreshed is.
        Lines digestLines;
    };
    // The digest alone decides: in the first case the sizes are 4 and 5, and still nothing is
    // done. A flag of 2 counts as not first-package, as 0 does. Duplicates on the on-demand list
    // are judged by the whole entry: m.bytes with dm is there already, while m.bytes with dm2 is
    // added. Names must match exactly here, so N.bytes in the record does not cover n.bytes. The
    // name starting with "../" would lead out of the data folder and is dropped.
    const Case cases[] = {
        {"same digest: present, nothing to do",
         "1.0.3\nDownLoad/n.bytes dn 4 0\n",
         "1.0.5\nDownLoad/n.bytes dn 5 0\n",
         {},
         {Make("DownLoad/n.bytes", "dn", 4, false)},
         {},
         {},
         {}},
        {"different digest: refreshed at start-up, the local digest logged alone",
         "1.0.3\nDownLoad/n.bytes dn 4 0\n",
         "1.0.5\nDownLoad/n.bytes dn2 5 0\n",
         {},
         {Make("DownLoad/n.bytes", "dn", 4, false)},
         {Make("DownLoad/n.bytes", "dn2", 5, false)},
         {},
         {"dn"}},
        {"absent from the record: fetched on demand",
         "1.0.3\nDownLoad/n.bytes dn 4 0\n",
         "1.0.5\nDownLoad/m.bytes dm 6 0\nDownLoad/n.bytes dn 5 0\n",
         {},
         {Make("DownLoad/n.bytes", "dn", 4, false)},
         {},
         {Make("DownLoad/m.bytes", "dm", 6, false)},
         {}},
        {"no record: every non-first-package file on demand, first-package ones never",
         "",
         "1.0.5\nDownLoad/a.bytes da 1 1\nDownLoad/m.bytes dm 6 0\nDownLoad/n.bytes dn 5 2\n",
         {},
         {},
         {},
         {Make("DownLoad/m.bytes", "dm", 6, false), Make("DownLoad/n.bytes", "dn", 5, false)},
         {}},
        {"a later record line replaces the digest; every record line is kept",
         "1.0.3\nDownLoad/n.bytes d1 4 0\nDownLoad/n.bytes d2 4 0\n",
         "1.0.5\nDownLoad/n.bytes d1 5 0\n",
         {},
         {Make("DownLoad/n.bytes", "d1", 4, false), Make("DownLoad/n.bytes", "d2", 4, false)},
         {Make("DownLoad/n.bytes", "d1", 5, false)},
         {},
         {"d2"}},
        // The server has the later line's bytes: the earlier line's digest would never match.
        {"a server line replaced by a later one of its name is never used",
         "1.0.3\nDownLoad/n.bytes d2 4 0\n",
         "1.0.5\nDownLoad/n.bytes d1 5 0\nDownLoad/n.bytes d2 5 0\n",
         {},
         {Make("DownLoad/n.bytes", "d2", 4, false)},
         {},
         {},
         {}},
        {"only the last line of a name the server lists twice is refreshed",
         "1.0.3\nDownLoad/n.bytes d0 4 0\n",
         "1.0.5\nDownLoad/n.bytes d1 5 0\nDownLoad/n.bytes d2 5 0\n",
         {},
         {Make("DownLoad/n.bytes", "d0", 4, false)},
         {Make("DownLoad/n.bytes", "d2", 5, false)},
         {},
         {"d0"}},
        {"names differing in case are different files",
         "1.0.3\nDownLoad/N.bytes dn 4 0\n",
         "1.0.5\nDownLoad/n.bytes dn 5 0\n",
         {},
         {Make("DownLoad/N.bytes", "dn", 4, false)},
         {},
         {Make("DownLoad/n.bytes", "dn", 5, false)},
         {}},
        {"an entry the on-demand list holds already is not added again",
         "",
         "1.0.5\nDownLoad/m.bytes dm 6 0\nDownLoad/m.bytes dm 6 0\nDownLoad/m.bytes dm2 6 0\n",
         {Make("DownLoad/k.bytes", "dk", 1, false), Make("DownLoad/m.bytes", "dm", 6, false)},
         {},
         {},
         {Make("DownLoad/k.bytes", "dk", 1, false), Make("DownLoad/m.bytes", "dm", 6, false),
          Make("DownLoad/m.bytes", "dm2", 6, false)},
         {}},
        {"unsafe names in the record are not kept",
         "1.0.3\n../n.bytes dn 4 0\nDownLoad/n.bytes dn 4 0\n",
         "1.0.5\nDownLoad/n.bytes dn 5 0\n",
         {},
         {Make("DownLoad/n.bytes", "dn", 4, false)},
         {},
         {},
         {}},
    };
    // Shares its major and minor parts with the server versions below, so no app update gets in
    // the way. The one case whose server text lists a.bytes gives it the same digest, so no
    // first-package file is queued.
    const std::string local = "1.0.3\nDownLoad/a.bytes da 1 1\n";
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        UpdateLists current;
        current.m_NoFristPageDataList = test.alreadyOnDemand;
        // Takes a copy of current, so the case's own list stays unchanged for comparison.
        const UpdateDecision decision = DecideOver(
            {.server = test.server, .local = local, .package = "1.0.3\n", .record = test.record},
            current);
        EXPECT_EQ(decision.lists.m_LoaclNoPageDataList, test.recorded);
        EXPECT_EQ(decision.lists.m_NoFristPageDataOnInitDownLoad, test.refreshed);
        EXPECT_EQ(decision.lists.m_NoFristPageDataList, test.onDemand);
        // The digest lines come before the counts.
        const Lines logged = TextsOf(decision.log);
        // Takes as many lines from the front as the case expects. The log must be at least that
        // long, which the three counts after the digests ensure here.
        EXPECT_EQ(Lines(logged.begin(), logged.begin() + test.digestLines.size()),
                  test.digestLines);
        // A refreshed file alone starts the downloads, and is not recorded in the local file.
        EXPECT_EQ(decision.outcome,
                  test.refreshed.empty() ? UpdateOutcome::Complete : UpdateOutcome::StartDownload);
        // Refreshed files have a list of their own. They must not appear among the queued ones,
        // whose entries are recorded in the local version file once stored.
        EXPECT_TRUE(decision.lists.m_NeedDownloadDataList.empty());
    }
}

// Compares whole lines, tags and spaces included, so a changed wording in the planner needs the
// same change here.
TEST(UpdateDecisionTest, LogsThePlannersLinesInOrder) {
    // The three counts of the non-first-package lists, then the lines that follow them.
    const auto counted = [](int recorded, int onDemand, int refreshed, const Lines& rest) {
        // In English: non-first-package files already recorded locally, those not updated at
        // start-up, and those to be updated at start-up. The arguments follow this order, which
        // puts the on-demand count before the refreshed one.
        Lines lines = {
            "<color=#ff0000>非首包资源本地已有记录:</color> " + std::to_string(recorded),
            "<color=#ff0000>非首包资源且不在启动时更新:</color> " + std::to_string(onDemand),
            "<color=#ff0000>非首包资源且在启动时需要更新:</color> " + std::to_string(refreshed)};
        lines.insert(lines.end(), rest.begin(), rest.end());
        return lines;
    };
    struct Case {
        const char* what;
        Files files;
        // Logged before the decision is acted on; the lines in after follow the action.
        Lines log;
        Lines after;
    };
    // In the first case the record holds n.bytes and p.bytes, giving 2. The server's m.bytes and
    // o.bytes are not in it, giving 2 on demand, and n.bytes changed, giving 1. That case is
    // written out because the digest "dn" comes before the counts, where counted puts nothing. The
    // on-demand label then returns with one file name per line. The local version is shown with
    // its carriage return, while the package's is trimmed at both ends. An unpack ends the
    // comparison early, so its log has no "localversion" line.
    const Case cases[] = {
        {"downloads",
         {.server = "1.0.5\nDownLoad/a.bytes d2 1 1\nDownLoad/m.bytes dm 2 0\n"
                    "DownLoad/n.bytes dn2 3 0\nDownLoad/o.bytes do 4 0\n",
          .local = "1.0.3\nDownLoad/a.bytes d1 1 1\n",
          .package = "1.0.3\n",
          .record = "1.0.3\nDownLoad/n.bytes dn 3 0\nDownLoad/p.bytes dp 3 0\n"},
         {"dn", "<color=#ff0000>非首包资源本地已有记录:</color> 2",
          "<color=#ff0000>非首包资源且不在启动时更新:</color> 2",
          "<color=#ff0000>非首包资源且在启动时需要更新:</color> 1",
          "<color=#ff0000>非首包资源且不在启动时更新:</color> DownLoad/m.bytes",
          "<color=#ff0000>非首包资源且不在启动时更新:</color> DownLoad/o.bytes",
          "persistentData: 1.0.3 package: 1.0.3 server: 1.0.5",
          "localversion:  1.0.3  serverversion: 1.0.5",
          "Check version update completed, start download"},
         {"下载: m_NeedDownloadDataList: 1", "下载: m_NoFristPageDataOnInitDownLoad: 1"}},
        {"no new download",
         {.server = kPackage103, .local = kPackage103, .package = kPackage103},
         counted(0, 1, 0,
                 {"<color=#ff0000>非首包资源且不在启动时更新:</color> DownLoad/n.bytes",
                  "persistentData: 1.0.3 package: 1.0.3 server: 1.0.3",
                  "localversion:  1.0.3  serverversion: 1.0.3",
                  "Check version update completed, no new download"}),
         {"下载: m_NeedDownloadDataList: 0", "下载: m_NoFristPageDataOnInitDownLoad: 0"}},
        {"not loaded",
         {.server = "", .local = kPackage103, .package = kPackage103, .success = false},
         counted(0, 0, 0, {"没有加载到 远端版本文件"}),
         {}},
        {"update app",
         {.server = "1.3.0\n", .local = "1.2.7\n", .package = "1.2.7\n"},
         counted(0, 0, 0,
                 {"persistentData: 1.2.7 package: 1.2.7 server: 1.3.0",
                  "localversion:  1.2.7  serverversion: 1.3.0", "update  app"}),
         {}},
        {"local ahead of the server",
         {.server = "1.3.9\n", .local = "1.4.0\r\n", .package = "\t1.4.0\r\n"},
         counted(0, 0, 0,
                 {"persistentData: 1.4.0\r package: 1.4.0 server: 1.3.9",
                  "localversion:  1.4.0\r  serverversion: 1.3.9", "解压过了 使用本地最新的数据"}),
         {}},
        {"unpack again",
         {.server = "1.1.2\n", .local = "1.0.9\n", .package = "1.1.0\n"},
         counted(0, 0, 0,
                 {"persistentData: 1.0.9 package: 1.1.0 server: 1.1.2",
                  "包内版本与本地不一致 且超过服务器版本"}),
         {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const UpdateDecision decision = DecideOver(test.files);
        EXPECT_EQ(TextsOf(decision.log), test.log);
        EXPECT_EQ(TextsOf(decision.logAfterAction), test.after);
        // These cases have well-formed server versions or a failed load, so nothing rises above
        // Info. The warning for a malformed version is checked in the next test.
        for (const UpdateLogLine& line : decision.log) {
            EXPECT_EQ(line.level, engine::LogLevel::Info) << line.text;
        }
    }
}

// A server can answer successfully with something that is not a version file, such as an error
// page. The decision must then equal that of a failed load, with a warning in front that says why.
TEST(UpdateDecisionTest, TakesAMalformedServerVersionAsAVersionFileNotLoaded) {
    struct Case {
        std::string server;
        std::string local;
        // The version as the warning may show it, with control characters replaced and long text
        // cut.
        std::string shown;
    };
    // "1.0" fails here because the local version has three parts; against the local "1" in the
    // first table it is accepted. The byte 01 is shown as "?". The page text has 106 characters
    // and is cut after 64, the 6 of "<html>" and 58 more, followed by three dots.
    const Case cases[] = {
        {"", "1.0.3", ""},
        {"1.a.5", "1.0.3", "1.a.5"},
        {"1.0", "1.0.3", "1.0"},  // fewer parts than the local version
        {"1", "1", "1"},          // a version has major and minor
        {"1.0\x01.5", "1.0.3", "1.0?.5"},
        {"<html>" + std::string(100, 'x'), "1.0.3", "<html>" + std::string(58, 'x') + "..."},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.server);
        const std::string local = test.local + "\nDownLoad/a.bytes da 1 1\n";
        // Filled in directly, so that the malformed version reaches the planner unparsed and with
        // success set. The entries would cause work if they were used: a.bytes differs from its
        // local digest, n.bytes is not in the record, and r.bytes would be kept as recorded. Empty
        // lists afterwards prove that none of them was looked at.
        UpdateSources sources{.success = true,
                              .serverVersion = test.server,
                              .serverEntries = {Make("DownLoad/a.bytes", "dx", 1, true),
                                                Make("DownLoad/n.bytes", "dn", 1, false)},
                              .localText = local,
                              .packageText = "1.0.3\n",
                              .noFristPageRecordText = "1.0.3\nDownLoad/r.bytes dr 1 0\n"};
        const UpdateDecision decision = UpdateDecision::Decide(sources, {});
        EXPECT_EQ(decision.outcome, UpdateOutcome::Complete);
        // Nothing sorted, queued or recorded.
        EXPECT_EQ(decision.lists, UpdateLists{});
        EXPECT_EQ(decision.serverVersion, std::nullopt);
        EXPECT_EQ(decision.contentVersion, std::nullopt);
        EXPECT_FALSE(decision.handOverLists);
        ASSERT_FALSE(decision.log.empty());
        // The whole line is compared, level included, and it must be the first in the log, ahead
        // of the line that reports the file as not loaded.
        EXPECT_EQ(decision.log.front(),
                  (UpdateLogLine{engine::LogLevel::Warning,
                                 "Server version \"" + test.shown +
                                     "\" is not well formed: taken as a server version file "
                                     "that could not be loaded"}));
        EXPECT_EQ(TextsOf(decision.log).back(), "没有加载到 远端版本文件");
    }
}

// Holds the planner to the same rules at a size where searching a plain list for each name would
// hurt: 75,000 local names against 100,000 server names is up to 7.5 billion comparisons.
TEST(UpdateDecisionTest, PlansAHundredThousandEntries) {
    constexpr int kEntries = 100'000;
    // The running number makes the name unique, and the folder repeats after 97: 100 gives folder3
    // and Bundle100.
    const auto name = [](int i) {
        return "DownLoad/AssetBundles/folder" + std::to_string(i % 97) + "/Bundle" +
               std::to_string(i) + ".bytes";
    };
    // One entry in four a non-first-package file, of which the record holds every other one;
    // one server digest in ten changed; the local file lists the first-package files.
    std::string server = "1.0.5\n";
    std::string local = "1.0.3\n";
    std::string record = "1.0.3\n";
    // The expected lists are filled in the same loop as the texts. They come out in the right
    // order because the local text is written in the server's order.
    std::vector<Entity> needed;
    std::vector<Entity> refreshed;
    std::vector<Entity> onDemand;
    for (int i = 0; i < kEntries; ++i) {
        // Traced by number: 10 is first-package and changed, so it is needed. 40 is divisible by 8
        // and changed, so it is refreshed. 20 is divisible by 4 but not by 8, so it is on demand.
        // 8 is recorded and unchanged, so it appears in none of the three lists. This gives 5,000
        // needed, 2,500 refreshed and 12,500 on demand.
        const bool first = i % 4 != 0;
        const bool changed = i % 10 == 0;
        const Entity old = Make(name(i), "old" + std::to_string(i), i % 900, first);
        // Size and name stay the same, so the digest is the sole sign of a change.
        const Entity current = Make(old.FullName, changed ? "new" : old.MD5, old.Size, first);
        VersionFile::AppendLine(server, current);
        if (first) {
            // The local text and the record get the old digest and the server's text the current
            // one, which is what makes a changed file differ.
            VersionFile::AppendLine(local, old);
            if (changed) {
                needed.push_back(Queued(current.FullName, current.MD5, current.Size, true));
            }
        } else if (i % 8 == 0) {
            VersionFile::AppendLine(record, old);
            if (changed) {
                // Added without the queued mark, unlike the needed entries, because refreshed
                // files are not recorded in the local version file.
                refreshed.push_back(current);
            }
        } else {
            onDemand.push_back(current);
        }
    }
    const UpdateDecision decision =
        DecideOver({.server = server, .local = local, .package = "1.0.3\n", .record = record});
    EXPECT_EQ(decision.outcome, UpdateOutcome::StartDownload);
    EXPECT_EQ(decision.lists.m_NeedDownloadDataList, needed);
    EXPECT_EQ(decision.lists.m_NoFristPageDataOnInitDownLoad, refreshed);
    EXPECT_EQ(decision.lists.m_NoFristPageDataList, onDemand);
    // Three in four entries are first-package, which makes 75,000 local ones; one in eight is in
    // the record, which makes 12,500. Both lists keep unchanged files too, so they are longer than
    // the lists of work.
    EXPECT_EQ(decision.lists.m_LocalDataList.size(), static_cast<std::size_t>(kEntries / 4 * 3));
    EXPECT_EQ(decision.lists.m_LoaclNoPageDataList.size(), static_cast<std::size_t>(kEntries / 8));
}

}  // namespace
