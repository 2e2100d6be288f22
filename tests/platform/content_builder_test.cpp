/*
 * Builds content folders with the content builder and reads the results back as the server folder
 * and as entries of the package. The tests tie the two outputs together through the version file,
 * whose lines give path, MD5, size and whether the file is in the package, and through signatures
 * checked with the build key's public half. Failure tests plant bad sources, versions, keys or
 * names in a fresh temporary folder, expect a BuildError containing a given text, and then check
 * that the output folder gained nothing. The last test carries a built bundle through to laid-out
 * text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>

#include "platform/content.h"
#include "platform/engine.h"
#include "platform/files/scratch_entry.h"
#include "platform/http.h"
#include "platform/ui.h"
#include "platform/verify.h"
#include "support/content_fixture.h"
#include "support/temp_dir.h"

namespace {

// Asks the request to compute the MD5 of what it fetches; the tests read md5() only from requests
// made with these options.
engine::RequestOptions Hashed() {
    engine::RequestOptions options;
    options.computeMd5 = true;
    return options;
}

// Hashes a file by fetching its plain path, so the value comes from the request code and not from
// the builder under test.
std::string Md5Of(const std::string& address) {
    return engine::WebRequest::Fetch(address, Hashed())->md5();
}

namespace fs = std::filesystem;
using test_support::ReadFile;

// Splits at '\n' and drops it. A final newline adds no empty line, so "1.0.0\n" gives one line,
// and a '\r' would stay in the text.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Checks the version file against the files on disk and the entries in the package, line by line.
TEST(ContentBuilderTest, VersionFileDescribesEveryServerFile) {
    test_support::TempDir temp;
    auto built = test_support::BuildFixtureContent(temp.path());
    const std::string version = ReadFile(test_support::ServerFile(built, "VersionFile.txt"));
    EXPECT_EQ(version, built.versionFile);
    // The last line is ended too, so every line has the same form.
    ASSERT_TRUE(version.ends_with("\n"));
    EXPECT_EQ(version.find('\r'), std::string::npos);

    auto lines = Lines(version);
    EXPECT_EQ(lines.front(), "1.0.0");
    // The version and six files. This must hold before the loop, which takes every line after the
    // first as a file.
    ASSERT_EQ(lines.size(), 7u);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::istringstream fields(lines[i]);
        std::string path, md5, size, first, extra;
        // Four fields split at blanks, with extra there to prove that a fifth is absent. A path
        // containing a blank would shift the fields, so this form depends on paths having none.
        fields >> path >> md5 >> size >> first;
        EXPECT_FALSE(fields >> extra) << lines[i];
        auto file = test_support::ServerFile(built, path);
        ASSERT_TRUE(fs::exists(file)) << path;
        EXPECT_EQ(md5, Md5Of(file.string()));
        // Sizes are in KB, rounded up: 1 byte gives 1, 1024 give 1 and 1025 give (1025 + 1023) /
        // 1024 = 2.
        EXPECT_EQ(std::stoul(size), (fs::file_size(file) + 1023) / 1024);
        if (i > 1) {
            EXPECT_LT(Lines(version)[i - 1], lines[i]);  // sorted
        }
        // The package holds exactly the first-package files.
        auto packed = engine::WebRequest::Fetch(
            "jar:file://" + built.package.string() + "!/assets/" + path, Hashed());
        // Works both ways: a file marked 1 must be in the package, and one with another mark must
        // not be.
        EXPECT_EQ(packed->succeeded(), first == "1") << path;
        // A request for an absent entry has no content to compare.
        if (packed->succeeded()) {
            EXPECT_EQ(packed->md5(), md5);
        }
    }
    // The size rounds up to 2 KB, and true becomes the closing 1.
    EXPECT_EQ(content_builder::VersionLine("a/b.bytes", std::string(1025, 'x'), true),
              "a/b.bytes " + Md5Of(temp.Write("k", std::string(1025, 'x')).string()) + " 2 1\n");
    // An empty file has size 0, since (0 + 1023) / 1024 is 0, and still gets a full line.
    EXPECT_EQ(content_builder::VersionLine("e.txt", "", false),
              "e.txt d41d8cd98f00b204e9800998ecf8427e 0 0\n");
    auto config = engine::WebRequest::Fetch("jar:file://" + built.package.string() +
                                            "!/assets/appconfig.json");
    EXPECT_TRUE(config->succeeded());
    // A zip archive starts with the letters PK.
    EXPECT_EQ(ReadFile(built.package.parent_path() / "app.apk").substr(0, 2), "PK");
}

// Builds the same fixture into two folders and compares bytes, so a build time or an output path
// that slipped into a file would show.
TEST(ContentBuilderTest, SameSourcesGiveTheSameBytes) {
    test_support::TempDir temp;
    auto first = test_support::BuildFixtureContent(temp / "one");
    auto second = test_support::BuildFixtureContent(temp / "two");
    EXPECT_EQ(ReadFile(first.package), ReadFile(second.package));
    for (const auto& entry : fs::recursive_directory_iterator(first.serverFolder)) {
        if (entry.is_regular_file()) {
            // The path below the server folder finds the same file in the other build.
            auto relative = fs::relative(entry.path(), first.serverFolder);
            EXPECT_EQ(ReadFile(entry.path()), ReadFile(second.serverFolder / relative)) << relative;
        }
    }
}

// A package of an app whose content all comes from the server lists no files.
TEST(ContentBuilderTest, ASourceWithoutFilesBuildsAnEmptyVersionFile) {
    test_support::TempDir temp;
    // Neither "files" nor "bundles" is given, and the build accepts that.
    temp.Write("src/content.json", R"({"version": "1.0.0"})");
    const auto built =
        content_builder::Build(temp / "src", temp / "out", test_support::TestSigningKey());
    EXPECT_EQ(built.versionFile, "1.0.0\n");
    EXPECT_EQ(ReadFile(test_support::ServerFile(built, "VersionFile.txt")), "1.0.0\n");
    // The version file is signed even when it lists nothing.
    EXPECT_TRUE(fs::is_regular_file(test_support::ServerFile(built, "VersionFile.txt.sig")));
    EXPECT_EQ(engine::WebRequest::Fetch("jar:file://" + built.package.string() +
                                        "!/assets/VersionFile.txt")
                  ->text(),
              "1.0.0\n");
}

// Each case spoils one thing in an otherwise buildable source. The build has to fail with an error
// that names the trouble and leave an earlier build's output as it was.
TEST(ContentBuilderTest, BadSourcesFailTheBuildAndLeaveNoOutput) {
    struct Case {
        std::string what;
        std::string contentJson;
        std::string errorPart;
        // Written for every case, but it matters only to those whose atlas names sprites.json.
        std::string sprites = "{}";
    };
    // Closes the brackets that the bundle prefix below opens, so the two make a full document only
    // when joined.
    const std::string atlas =
        R"({"name": "x", "type": "atlas", "source": "atlas.png", "sprites": "sprites.json"}]}]})";
    const std::string bundle = R"({"version": "1.0", "bundles": [{"file": "b.bytes", "assets": [)";
    // The sprite beyond an int starts at 4294967297, which is 2^32 + 1. Cut to 32 bits it would
    // become 1 and look like a valid position, so the range must be checked before the value is
    // narrowed.
    const std::vector<Case> cases = {
        {"not json", "{", "content.json is not JSON"},
        {"missing source", bundle + R"({"name": "x", "type": "text", "source": "nope.txt"}]}]})",
         "Missing source file"},
        {"escaping source",
         bundle + R"({"name": "x", "type": "text", "source": "../content/content.json"}]}]})",
         "leaves the source folder"},
        {"escaping output",
         R"({"version": "1", "files": [{"file": "../x.txt", "source": "ok.txt"}]})",
         "leaves its folder"},
        {"broken sound", bundle + R"({"name": "x", "type": "sound", "source": "ok.txt"}]}]})",
         "cannot be decoded"},
        {"broken png",
         bundle +
             R"({"name": "x", "type": "atlas", "source": "ok.txt", "sprites": "sprites.json"}]}]})",
         "not a readable PNG"},
        {"bad template", bundle + R"({"name": "x", "type": "template", "source": "ok.txt"}]}]})",
         "is not JSON"},
        {"broken font", bundle + R"({"name": "x", "type": "font", "source": "ok.txt"}]}]})",
         "is not a font file"},
        {"unknown type", bundle + R"({"name": "x", "type": "video", "source": "ok.txt"}]}]})",
         "unknown asset type"},
        // x + width overflows an int.
        {"sprite past the atlas", bundle + atlas, "lies outside",
         R"({"s": [1, 0, 2147483647, 1]})"},
        {"sprite beyond an int", bundle + atlas, "whole pixels", R"({"s": [4294967297, 0, 1, 1]})"},
    };
    for (const auto& [what, contentJson, errorPart, sprites] : cases) {
        SCOPED_TRACE(what);
        test_support::TempDir temp;
        temp.Write("src/content.json", contentJson);
        temp.Write("src/ok.txt", "plain text");
        temp.Write("src/sprites.json", sprites);
        // A real PNG, so that the sprite cases get past decoding and fail on the rectangle.
        temp.Write("src/atlas.png", ReadFile(test_support::ContentSource() / "sprites/common.png"));
        // Stands in for the output of a successful build, which a failed one must not touch.
        temp.Write("out/server/keep.txt", "an earlier build");
        try {
            content_builder::Build(temp / "src", temp / "out", test_support::TestSigningKey());
            ADD_FAILURE() << "built";
        } catch (const content_builder::BuildError& error) {
            EXPECT_NE(std::string(error.what()).find(errorPart), std::string::npos) << error.what();
        }
        EXPECT_EQ(ReadFile(temp / "out/server/keep.txt"), "an earlier build");
        EXPECT_FALSE(fs::exists(temp / "out/app.apk"));
        // Only the server folder may remain in out; a staging folder left behind would make the
        // count 2.
        EXPECT_EQ(std::distance(fs::directory_iterator(temp / "out"), fs::directory_iterator()), 1);
    }
}

// The version is the first line of the version file, so a newline inside it would start a further
// line. In the first two cases the rest, "DownLoad/x.bytes 0 0 1", would then read as a file entry
// with all four fields.
TEST(ContentBuilderTest, AVersionThatIsNotOneLineOfTextFailsTheBuild) {
    struct Case {
        std::string inContentJson;
        // Passed to Build as its last argument. When present it is the version that gets checked,
        // as the cases with a good "1.0" in content.json still fail.
        std::optional<std::string> given;
        std::string errorPart;
    };
    // The first case is a raw string, so its \n reaches the JSON parser as an escape and becomes a
    // newline there. It is at position 3 because "1.0" fills positions 0 to 2. The NUL case gives
    // its length, as a plain literal would end before the NUL.
    const std::vector<Case> cases = {
        {R"(1.0\nDownLoad/x.bytes 0 0 1)", std::nullopt, "control character 0x0a at position 3"},
        {"1.0", "1.0\nDownLoad/x.bytes 0 0 1", "control character 0x0a"},
        {"1.0", "1.0\r", "control character 0x0d"},
        {"1.0", std::string("1.0\0", 4), "control character 0x00"},
        {"1.0", "1.\t0", "control character 0x09"},
        {"", std::nullopt, "The version is empty"},
    };
    for (const auto& [inContentJson, given, errorPart] : cases) {
        SCOPED_TRACE(errorPart);
        test_support::TempDir temp;
        temp.Write("src/content.json",
                   R"({"version": ")" + inContentJson +
                       R"(", "files": [{"file": "DownLoad/a.txt", "source": "a.txt"}]})");
        temp.Write("src/a.txt", "a");
        try {
            content_builder::Build(temp / "src", temp / "out", test_support::TestSigningKey(),
                                   given);
            ADD_FAILURE() << "built";
        } catch (const content_builder::BuildError& error) {
            EXPECT_NE(std::string(error.what()).find(errorPart), std::string::npos) << error.what();
        }
        // No earlier build was planted, so neither output may exist at all.
        EXPECT_FALSE(fs::exists(temp / "out/server"));
        EXPECT_FALSE(fs::exists(temp / "out/app.apk"));
    }
}

// Puts two staging folders in the output folder, one released and one still held, and checks that
// a build tells them apart.
TEST(ContentBuilderTest, ABuildRemovesStagingLeftByAKilledBuildButNotALiveOne) {
    test_support::TempDir temp;
    const auto output = temp / "out";
    // A killed build's staging: its lock went with its process.
    const auto killed = [&] {
        // Lives only until the lambda returns; its path alone is handed out, whereas live below
        // stays in scope past the build.
        auto staging =
            engine::ScratchEntry::Create(output, ".staging-", engine::ScratchEntry::Kind::Folder);
        // Write takes a path relative to the test folder, hence the conversion. The nested file
        // means that clearing this folder takes a recursive removal.
        temp.Write(fs::relative(staging.path() / "server/big.bytes", temp.path()).string(), "x");
        return staging.path();
    }();
    // A concurrent build's, still running.
    auto live =
        engine::ScratchEntry::Create(output, ".staging-", engine::ScratchEntry::Kind::Folder);

    test_support::BuildFixtureContent(output);
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_TRUE(fs::is_directory(live.path()));
    // Lists the whole output folder, so staging left by the build itself would show as a further
    // name.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(output)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no fixed order. After sorting, the live folder comes first, because
    // its leading '.' sorts before the 'a' of app.apk.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{live.path().filename().string(), "app.apk", "server"}));
}

// The framework's settings file rides in the package whenever the content source has one.
TEST(ContentBuilderTest, CarriesTheFrameworkSettingsIntoThePackage) {
    // Both the name in the source folder and the name in the package.
    const std::string entry = "frameworksettings.json";
    // A null settings writes no file, and a null errorPart means the build must succeed.
    struct Case {
        const char* what;
        const char* settings;  // none: the source has no settings file
        bool packaged;
        const char* errorPart;  // none: it builds
    };
    const Case cases[] = {
        {"a source without one", nullptr, false, nullptr},
        {"a source with one", R"({"downloadWorkerCount": 1})", true, nullptr},
        {"a source with a broken one", "[1", false, "frameworksettings.json is not JSON"},
        {"a source with one that is not an object", "[1]", false, "not a JSON object"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        test_support::TempDir temp;
        temp.Write("src/content.json",
                   R"({"version": "1.0.0", "files": [{"file": "a.txt", "source": "a.txt"}]})");
        temp.Write("src/a.txt", "a");
        if (test.settings != nullptr) {
            temp.Write("src/" + entry, test.settings);
        }
        try {
            const auto built =
                content_builder::Build(temp / "src", temp / "out", test_support::TestSigningKey());
            // Getting here means that the build succeeded, which is wrong for a case that expects
            // an error.
            EXPECT_EQ(test.errorPart, nullptr);
            // An absent entry shows as a request that did not succeed, so one check covers both
            // outcomes.
            const auto packed = engine::WebRequest::Fetch("jar:file://" + built.package.string() +
                                                          "!/assets/" + entry);
            EXPECT_EQ(packed->succeeded(), test.packaged);
            if (test.packaged) {
                // The text must arrive exactly as written, not parsed and written out again.
                EXPECT_EQ(packed->text(), test.settings);
            }
        } catch (const content_builder::BuildError& error) {
            // Ends the test when no error was expected, since the search below needs a non-null
            // string.
            ASSERT_NE(test.errorPart, nullptr) << error.what();
            EXPECT_NE(std::string(error.what()).find(test.errorPart), std::string::npos)
                << error.what();
            EXPECT_FALSE(fs::exists(temp / "out/app.apk"));
        }
    }
}

// The code folder's files and the server's version file carry signatures by the build's key.
TEST(ContentBuilderTest, SignsTheServerVersionFileAndEveryCodeFile) {
    test_support::TempDir temp;
    // Two files lie in the code folder and one outside it. The second has no "first" member, which
    // leaves it out of the package.
    temp.Write("src/content.json", R"({"version": "2.0.0", "files": [
        {"file": "DownLoad/AssetBundles/Dll/HotUpdate.dll.bytes", "source": "module.so",
         "first": true},
        {"file": "DownLoad/AssetBundles/Dll/mscorlib.dll.bytes", "source": "descriptor.json"},
        {"file": "DownLoad/Datas/table.txt", "source": "table.txt", "first": true}]})");
    // The explicit length carries the text past the embedded NUL. The literal is split after \x7f
    // because a hex escape takes all the hex digits that follow, and the E would become part of
    // it.
    temp.Write("src/module.so", std::string("\x7f"
                                            "ELF module\0bytes",
                                            16));
    temp.Write("src/descriptor.json", R"({"offers": []})");
    temp.Write("src/table.txt", "[1]\nID=1\n");
    const auto built =
        content_builder::Build(temp / "src", temp / "out", test_support::TestSigningKey());
    const auto key = engine::SigningKey::Load(test_support::TestSigningKey()).publicKey();
    // A fresh, unrelated key shows that the check can fail, and does not merely accept everything.
    const auto wrongKey = engine::SigningKey::Generate().publicKey();

    const std::string versionFile = ReadFile(test_support::ServerFile(built, "VersionFile.txt"));
    const std::string versionSignature =
        engine::ReadSignatureFile(test_support::ServerFile(built, "VersionFile.txt.sig"));
    // An empty optional means that the signature fits the text and the key.
    EXPECT_EQ(engine::SignatureProblem(versionFile, versionSignature, key), std::nullopt);
    EXPECT_NE(engine::SignatureProblem(versionFile, versionSignature, wrongKey), std::nullopt);
    // The version file cannot list its own signature: the line would hold that file's MD5, and the
    // signature depends on the version file's text.
    EXPECT_EQ(versionFile.find("VersionFile.txt.sig"), std::string::npos);
    // The package's version file is not signed: the package is trusted as installed.
    EXPECT_FALSE(engine::WebRequest::Fetch("jar:file://" + built.package.string() +
                                           "!/assets/VersionFile.txt.sig")
                     ->succeeded());

    // Repeats the "first" setting from content.json, for comparison with where each signature ends
    // up.
    struct Case {
        std::string path;
        bool first;
    };
    const Case signedFiles[] = {
        {"DownLoad/AssetBundles/Dll/HotUpdate.dll.bytes", true},
        {"DownLoad/AssetBundles/Dll/mscorlib.dll.bytes", false},
    };
    for (const auto& [path, first] : signedFiles) {
        SCOPED_TRACE(path);
        const std::string signaturePath = path + ".sig";
        const std::string signature = ReadFile(test_support::ServerFile(built, signaturePath));
        // Checks the signature against the file as it stands in the server folder, not against the
        // source it was built from.
        EXPECT_EQ(engine::SignatureProblem(ReadFile(test_support::ServerFile(built, path)),
                                           signature, key),
                  std::nullopt);
        // An ordinary entry, travelling with the file it signs.
        EXPECT_NE(versionFile.find(content_builder::VersionLine(signaturePath, signature, first)),
                  std::string::npos)
            << versionFile;
        auto packed = engine::WebRequest::Fetch("jar:file://" + built.package.string() +
                                                "!/assets/" + signaturePath);
        // A signature is in the package exactly when the file it signs is.
        EXPECT_EQ(packed->succeeded(), first);
        if (first) {
            EXPECT_EQ(packed->text(), signature);
        }
    }
    // Only the code folder's files get signatures; this one lies in Datas.
    EXPECT_FALSE(fs::exists(test_support::ServerFile(built, "DownLoad/Datas/table.txt.sig")));
    // The version, three files and two signatures.
    EXPECT_EQ(Lines(versionFile).size(), 6u) << versionFile;
}

// Each case changes the key or the output path from a working pair, so the expected error can only
// come from that change.
TEST(ContentBuilderTest,
     ABuildWithoutAUsableKeyOrWithAnUnsafeOrReservedNameFailsAndLeavesNoOutput) {
    struct Case {
        const char* what;
        std::string file;     // the output path of the one file
        std::string keyFile;  // relative to the test folder; empty: none given
        const char* errorPart;
    };
    // The working values: cases about keys use this path, and cases about names use this key.
    const std::string good = "DownLoad/a.txt";
    const std::string key = "key";
    const Case cases[] = {
        {"no key", good, "", "No signing key given"},
        {"missing key", good, "nokey", "nokey"},
        {"short key", good, "short.key", "128 hex digits"},
        {"public key as secret", good, "key.pub", "128 hex digits"},
        {"absolute", "/DownLoad/a.txt", key, "leaves its folder"},
        {"dot", "DownLoad/./a.txt", key, "leaves its folder"},
        {"dot dot", "DownLoad/../a.txt", key, "leaves its folder"},
        {"backslash", "DownLoad\\\\a.txt", key, "leaves its folder"},
        {"blank", "DownLoad/a b.txt", key, "leaves its folder"},
        {"NUL", "DownLoad/a\\u0000.txt", key, "\"DownLoad/a\\x00.txt\""},
        {"control character", "DownLoad/a\\u001b.txt", key, "\"DownLoad/a\\x1b.txt\""},
        {"empty segment", "DownLoad//a.txt", key, "leaves its folder"},
        {"signature made twice", "DownLoad/AssetBundles/Dll/a.txt", key, "made twice"},
        {"the version file", "VersionFile.txt", key, "\"VersionFile.txt\" is a name the updater"},
        {"its signature", "versionfile.txt.sig", key, "\"versionfile.txt.sig\" is a name"},
        {"a journal", "DownLoad/a.journal", key, "\"DownLoad/a.journal\" is a name"},
        {"a store temporary", "DownLoad/.store-a", key, "\"DownLoad/.store-a\" is a name"},
        {"a partial download", ".partial/a", key, "\".partial/a\" is a name"},
        {"the request bodies", "RequestBodies/a", key, "\"RequestBodies/a\" is a name"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        test_support::TempDir temp;
        std::string files = R"({"file": ")" + test.file + R"(", "source": "a.txt"})";
        // A file in the code folder gets a signature at its path plus .sig. Listing a second file
        // at that very path makes two sources for one output.
        if (std::string(test.what) == "signature made twice") {
            files += R"(, {"file": ")" + test.file + R"(.sig", "source": "a.txt"})";
        }
        temp.Write("src/content.json", R"({"version": "1.0", "files": [)" + files + "]}");
        temp.Write("src/a.txt", "a");
        // Every key file is written for every case, and keyFile picks the one used. The short one
        // keeps just the first 100 characters of the key.
        temp.Write("key", ReadFile(test_support::TestSigningKey()));
        temp.Write("key.pub", ReadFile(test_support::TestSigningKey().string() + ".pub"));
        temp.Write("short.key", ReadFile(test_support::TestSigningKey()).substr(0, 100));
        temp.Write("out/server/keep.txt", "an earlier build");
        try {
            // An empty path means no key. Joining an empty name to temp would give the folder
            // itself, which is another failure.
            content_builder::Build(temp / "src", temp / "out",
                                   test.keyFile.empty() ? fs::path() : temp / test.keyFile);
            ADD_FAILURE() << "built";
        } catch (const content_builder::BuildError& error) {
            EXPECT_NE(std::string(error.what()).find(test.errorPart), std::string::npos)
                << error.what();
        }
        // The refusal must come before anything in the earlier output is replaced.
        EXPECT_EQ(ReadFile(temp / "out/server/keep.txt"), "an earlier build");
        EXPECT_FALSE(fs::exists(temp / "out/app.apk"));
    }
}

}  // namespace

// Follows a font from the source folder through a bundle into a text component. Text width tells
// which font was used, so no pixels need to be compared.
TEST(ContentBuilderTest, PacksAFontThatATextOfATemplateNames) {
    engine::Engine engine;
    // Templates with a Text component need the UI types, so they are registered before the build
    // and the loading.
    engine::RegisterUiTypes();
    test_support::TempDir temp;
    // Read from the system's font folder, so the test needs this font installed there.
    temp.Write("src/fonts/mono.ttf",
               ReadFile("/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf"));
    // The font is inserted as finished JSON, which lets a caller pass either an object naming an
    // asset or a quoted font name.
    const auto label = [](const std::string& name, const std::string& text,
                          const std::string& font) {
        return R"({"name": ")" + name +
               R"(", "transform": {"kind": "rect"}, "components": [{"type": "Text", "fields":
                  {"text": ")" +
               text + R"(", "fontSize": 30, "font": )" + font + "}}]}";
    };
    const std::string mono = R"({"asset": "Mono"})";
    // Thin and wide differ only in their letters, thin and plain only in their font, so each
    // comparison below tests one thing.
    temp.Write("src/templates/thin.json", label("Thin", "iiii", mono));
    temp.Write("src/templates/wide.json", label("Wide", "WWWW", mono));
    temp.Write("src/templates/plain.json", label("Plain", "iiii", "\"Arial.ttf\""));
    temp.Write(
        "src/content.json",
        R"({"version": "1.0", "bundles": [{"file": "DownLoad/AssetBundles/ui.bytes", "assets": [
                   {"name": "Mono", "type": "font", "source": "fonts/mono.ttf"},
                   {"name": "thin", "type": "template", "source": "templates/thin.json"},
                   {"name": "wide", "type": "template", "source": "templates/wide.json"},
                   {"name": "plain", "type": "template", "source": "templates/plain.json"}]}]})");
    const auto built =
        content_builder::Build(temp / "src", temp / "out", test_support::TestSigningKey());
    auto bundle = engine::AssetBundle::LoadFromFile(
        test_support::ServerFile(built, "DownLoad/AssetBundles/ui.bytes"));
    ASSERT_TRUE(bundle->LoadAsset<engine::FontAsset>("Mono"));
    // Makes a new object from the template for each measurement.
    const auto width = [&](const char* name) {
        auto object = engine::Instantiate(*bundle->LoadAsset<engine::Template>(name));
        return object->GetComponent<engine::Text>()->preferredWidth();
    };
    const float thin = width("thin");
    // Without this, two texts that were not laid out at all would both measure 0 and pass as
    // equal.
    EXPECT_GT(thin, 0);
    EXPECT_FLOAT_EQ(thin, width("wide"));  // every letter of the monospaced font is as wide
    EXPECT_LT(width("plain"), thin / 2);   // the default font's i is narrow
    // Made before the unload, so the object holds on to its font when the bundle goes.
    auto kept = engine::Instantiate(*bundle->LoadAsset<engine::Template>("thin"));
    bundle->Unload();
    // New text forces a new layout after the unload. Were the font lost, the width would no longer
    // match that of four monospaced letters.
    kept->GetComponent<engine::Text>()->SetText("WWWW");  // still laid out with the font
    EXPECT_FLOAT_EQ(kept->GetComponent<engine::Text>()->preferredWidth(), thin);
}
