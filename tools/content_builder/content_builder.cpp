/*
 * Turns a source folder described by content.json into an app package and a server folder. Build
 * gathers bundles, plain files and signatures in one map sorted by output path, then derives the
 * version file, the server's files and the package's first files from that map. The helpers check
 * names and decode assets before anything is admitted, and report a bad source as a BuildError
 * naming the place. Output is made in a staging folder and renamed into place as the last step, so
 * the order of the stages matters.
 */
#include "tools/content_builder/content_builder.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/startup/ReservedNames.h"
#include "platform/content.h"
#include "platform/content/atomic_file.h"
#include "platform/files/scratch_entry.h"
#include "platform/verify.h"

namespace content_builder {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The version file and all content lie below this folder on the server; paths in the version file
// are relative to it.
constexpr const char* kStreamingFolder = "Android/StreamingAssets";
constexpr const char* kVersionFileName = "VersionFile.txt";
// The clean-up of abandoned folders and the creation of a new one must use the same prefix, or
// left-overs would never be found.
constexpr const char* kStagingPrefix = ".staging-";
// The framework's settings file, which the app reads from its package data folder.
constexpr const char* kFrameworkSettingsFile = "frameworksettings.json";
// Every file under this folder is code or its descriptors: each gets a signature entry beside it.
constexpr std::string_view kSignedFolder = "DownLoad/AssetBundles/Dll/";

// The name is checked before the disk is touched, because it comes straight from content.json.
// Binary mode keeps the bytes exactly as they are, which the digests and signatures rely on.
std::string ReadSource(const fs::path& root, const std::string& relative) {
    if (!engine::IsSafeEntryName(relative)) {
        throw BuildError("Source path \"" + relative + "\" leaves the source folder");
    }
    std::ifstream in(root / relative, std::ios::binary);
    if (!in) {
        throw BuildError("Missing source file " + (root / relative).string());
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return std::move(bytes).str();
}

// An item may be any JSON value, so its being an object is tested before the key is looked up.
std::string Text(const json& item, const char* key, const std::string& where) {
    if (!item.is_object() || !item.contains(key) || !item[key].is_string()) {
        throw BuildError(where + ": \"" + key + "\" must be a text");
    }
    return item[key].get<std::string>();
}

json ParseJson(const std::string& bytes, const std::string& where) {
    try {
        return json::parse(bytes);
    } catch (const json::exception& error) {
        throw BuildError(where + " is not JSON: " + error.what());
    }
}

// Reads, checks and adds one asset to the bundle; returns its manifest line.
json AddAsset(engine::ZipWriter& bundle, const fs::path& root, const json& item,
              const std::string& where) {
    const std::string name = Text(item, "name", where);
    const std::string type = Text(item, "type", where);
    const std::string source = Text(item, "source", where);
    const std::string bytes = ReadSource(root, source);
    // The entry takes its extension from the source: name "ui/hero" with source "art/h1.png"
    // becomes "ui/hero.png". The duplicate check below compares this whole entry name.
    const std::string entry = name + fs::path(source).extension().string();
    const std::string asset = where + " asset " + name + " (" + source + ")";
    json line = {{"name", name}, {"type", type}, {"entry", entry}};
    // The decoders run only as checks: their results are dropped and the source bytes go into the
    // bundle unchanged.
    try {
        if (type == "template") {
            if (!ParseJson(bytes, asset).is_object()) {
                throw BuildError(asset + ": a template is one object node");
            }
        } else if (type == "scene") {
            json scene = ParseJson(bytes, asset);
            // A scene without "roots" passes, since the default is an empty array; a "roots" of
            // another kind is refused. The object test comes first because value() throws on
            // anything else.
            if (!scene.is_object() || !scene.value("roots", json::array()).is_array()) {
                throw BuildError(asset + ": a scene is {\"name\": ..., \"roots\": [...]}");
            }
        } else if (type == "sound") {
            engine::AudioClip::Decode(name, bytes);
        } else if (type == "font") {
            engine::FontAsset::Decode(name, bytes);
        } else if (type == "atlas") {
            const std::string spritesSource = Text(item, "sprites", where);
            json sprites = ParseJson(ReadSource(root, spritesSource), spritesSource);
            std::map<std::string, engine::PixelRect> rects;
            for (const auto& [sprite, rect] : sprites.items()) {
                rects[sprite] = engine::ReadPixelRect(rect, spritesSource + ": sprite " + sprite);
            }
            engine::SpriteAtlas::Decode(name, bytes, rects);
            // Moved only here, after the rectangles have been read from it; the manifest carries
            // the sprite table as it was written.
            line["sprites"] = std::move(sprites);
        } else if (type != "text" && type != "bytes") {
            throw BuildError(asset + ": unknown asset type \"" + type + "\"");
        }
    } catch (const engine::ContentError& error) {
        throw BuildError(asset + ": " + error.what());
    } catch (const json::exception& error) {
        throw BuildError(asset + ": " + error.what());
    }
    if (bundle.Has(entry)) {
        throw BuildError(asset + ": a second asset named " + name);
    }
    // Stored, not deflated: a bundle then loads at the speed of a plain read.
    bundle.Add(entry, bytes, false);
    return line;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return std::move(bytes).str();
}

// One output file waiting in memory. The flag decides whether it also goes into the package, and
// becomes the last field of its version line.
struct ContentFile {
    std::string bytes;
    bool first;
};

// The version file's first line: any control character (a line feed above all) would break it.
void CheckVersion(const std::string& version) {
    if (version.empty()) {
        throw BuildError("The version is empty");
    }
    for (std::size_t i = 0; i < version.size(); ++i) {
        // Without the cast, a UTF-8 byte such as 0xc3 would be negative where char is signed, and
        // would count as a control character. Positions count bytes from 0: "1.0" followed by a
        // line feed reports 0x0a at position 3.
        const auto byte = static_cast<unsigned char>(version[i]);
        if (byte < 0x20 || byte == 0x7f) {
            char code[8];
            std::snprintf(code, sizeof code, "0x%02x", byte);
            throw BuildError("The version holds the control character " + std::string(code) +
                             " at position " + std::to_string(i) + ": it must be one line of text");
        }
    }
}

// A name as an error may show it: control characters as \xNN.
std::string Quoted(const std::string& name) {
    std::string quoted = "\"";
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02x", byte);
            quoted += code;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

// VersionLine parts its fields with single blanks and ends with a line feed, so a path holding
// either would change how the line is read.
void CheckOutputPath(const std::string& path, const std::string& where) {
    if (!engine::IsSafeEntryName(path)) {
        throw BuildError(where + ": output path " + Quoted(path) +
                         " leaves its folder or is no single version-file field (it must be "
                         "relative, without blank, backslash, control character or an empty, "
                         "\".\" or \"..\" segment)");
    }
}

engine::SigningKey LoadSigningKey(const fs::path& keyFile) {
    if (keyFile.empty()) {
        throw BuildError("No signing key given: the builder signs every build");
    }
    try {
        return engine::SigningKey::Load(keyFile);
    } catch (const engine::VerifyError& error) {
        throw BuildError(error.what());
    }
}

std::string SignatureFile(const engine::SigningKey& key, const std::string& bytes) {
    return engine::SignatureFileText(key.Sign(bytes));
}

}  // namespace

// Writes path, MD5, size and first flag. The size is rounded up to whole kilobytes: 1 and 1024
// bytes give 1, 1025 bytes give 2, and an empty file gives 0.
std::string VersionLine(const std::string& path, const std::string& bytes, bool first) {
    const std::size_t kilobytes = (bytes.size() + 1023) / 1024;
    return path + " " + engine::Md5Hex(bytes) + " " + std::to_string(kilobytes) + " " +
           (first ? "1" : "0") + "\n";
}

BuildOutput Build(const fs::path& source, const fs::path& output, const fs::path& signingKey,
                  const std::optional<std::string>& version) {
    // Loaded before the output folder is touched, so that a missing or unreadable key fails
    // without changing anything there.
    const engine::SigningKey key = LoadSigningKey(signingKey);
    const json description = ParseJson(ReadSource(source, "content.json"), "content.json");
    // A version passed by the caller wins, and content.json then needs none.
    const std::string contentVersion =
        version ? *version : Text(description, "version", "content.json");
    CheckVersion(contentVersion);

    // Staging folders of builds that were killed midway go now; live ones hold their lock.
    fs::create_directories(output);
    engine::RemoveAbandonedScratch(output, kStagingPrefix);
    engine::ScratchEntry stagingEntry =
        engine::ScratchEntry::Create(output, kStagingPrefix, engine::ScratchEntry::Kind::Folder);
    const fs::path staging = stagingEntry.path();
    try {
        std::map<std::string, ContentFile> files;  // sorted: the version file's order
        // The one way into the map, for bundles, plain files and signatures alike. emplace leaves
        // an existing entry in place and returns false, which is how a path made twice is noticed.
        auto admit = [&](const std::string& path, std::string bytes, bool first,
                         const std::string& where) {
            CheckOutputPath(path, where);
            if (IsReservedContentName(path)) {
                throw BuildError(where + ": output path " + Quoted(path) +
                                 " is a name the updater keeps for its own files");
            }
            if (!files.emplace(path, ContentFile{std::move(bytes), first}).second) {
                throw BuildError(where + ": " + path + " is made twice");
            }
        };

        for (const json& bundle : description.value("bundles", json::array())) {
            const std::string file = Text(bundle, "file", "bundle");
            // Checked before the name becomes part of "where", which later errors print without
            // escaping.
            CheckOutputPath(file, "bundle");
            const std::string where = "bundle " + file;
            engine::ZipWriter writer;
            json manifest = {{"assets", json::array()}};
            for (const json& item : bundle.value("assets", json::array())) {
                manifest["assets"].push_back(AddAsset(writer, source, item, where));
            }
            writer.Add("manifest.json", manifest.dump(2) + "\n", false);
            // Every bundle uses this same temporary file, removed again after reading. It lies
            // beside the server folder in staging, so it is never moved to the output.
            const fs::path built = staging / "bundle.bytes";
            writer.Write(built);
            admit(file, ReadFile(built), bundle.value("first", false), where);
            fs::remove(built);
        }
        for (const json& item : description.value("files", json::array())) {
            const std::string file = Text(item, "file", "file");
            CheckOutputPath(file, "file");
            admit(file, ReadSource(source, Text(item, "source", file)), item.value("first", false),
                  "file " + file);
        }

        // Signatures of the code files, made after every file is admitted so a source file of the
        // same name is reported as made twice rather than silently replaced.
        std::vector<std::pair<std::string, ContentFile>> signatures;  // by the signed file
        // Collected apart from the map: admitting here would insert entries just ahead of the
        // loop, which would then sign the signatures too, without end.
        for (const auto& [path, file] : files) {
            if (path.starts_with(kSignedFolder)) {
                signatures.push_back(
                    {path, ContentFile{SignatureFile(key, file.bytes), file.first}});
            }
        }
        // A signature inherits the first flag of its file, so the two are packaged together or not
        // at all.
        for (auto& [signed_, file] : signatures) {
            admit(signed_ + std::string(engine::kSignatureSuffix), std::move(file.bytes),
                  file.first, "signature of " + signed_);
        }

        // Built after the signatures are admitted, so that they are listed like other files.
        std::string versionFile = contentVersion + "\n";
        for (const auto& [path, file] : files) {
            versionFile += VersionLine(path, file.bytes, file.first);
        }

        const fs::path server = staging / "server";
        const fs::path streaming = server / kStreamingFolder;
        engine::ZipWriter package;
        // The version file's folder, also for a source without files.
        fs::create_directories(streaming);
        for (const auto& [path, file] : files) {
            fs::create_directories((streaming / path).parent_path());
            engine::WriteFileAtomically(streaming / path, file.bytes.data(), file.bytes.size());
            // First files go into the package as well as to the server. Names ending in ".bytes"
            // are stored, the others deflated.
            if (file.first) {
                package.Add("assets/" + path, file.bytes, !path.ends_with(".bytes"));
            }
        }
        engine::WriteFileAtomically(streaming / kVersionFileName, versionFile.data(),
                                    versionFile.size());
        // Beside the server's version file only: the package is trusted as it is installed.
        const std::string versionSignature = SignatureFile(key, versionFile);
        // Signs the very text written above; any later change to versionFile would no longer
        // match.
        engine::WriteFileAtomically(
            streaming / (std::string(kVersionFileName) + std::string(engine::kSignatureSuffix)),
            versionSignature.data(), versionSignature.size());
        package.Add(std::string("assets/") + kVersionFileName, versionFile);
        // These entries go into the package only and appear in no version line. They come after
        // the content, so one that repeats a content entry or the version file is refused.
        for (const char* folder : {"package", "res"}) {
            for (const json& item : description.value(folder, json::array())) {
                const std::string file = Text(item, "file", folder);
                CheckOutputPath(file, folder);
                // One side is made a std::string because comparing two char pointers would compare
                // addresses, not text.
                const std::string entry =
                    std::string(folder == std::string("package") ? "assets/" : "res/") + file;
                if (package.Has(entry)) {
                    throw BuildError(entry + " is made twice");
                }
                package.Add(entry, ReadSource(source, Text(item, "source", file)));
            }
        }
        const std::string settingsEntry = std::string("assets/") + kFrameworkSettingsFile;
        // Runs after the "package" list, so a settings file given there wins over the one in the
        // source root.
        if (fs::is_regular_file(source / kFrameworkSettingsFile) && !package.Has(settingsEntry)) {
            std::string settings = ReadSource(source, kFrameworkSettingsFile);
            // Parsed only as a check; the original text is what gets packaged.
            if (!ParseJson(settings, kFrameworkSettingsFile).is_object()) {
                throw BuildError(std::string(kFrameworkSettingsFile) + " is not a JSON object");
            }
            package.Add(settingsEntry, std::move(settings));
        }
        package.Write(staging / "app.apk");

        // Everything is made: move it into place.
        BuildOutput result{output / "app.apk", output / "server", versionFile};
        // The old server folder goes first because a rename cannot replace a folder that holds
        // files. Staging lies inside the output folder, so the renames move whole trees without
        // copying.
        fs::remove_all(result.serverFolder);
        fs::rename(server, result.serverFolder);
        fs::rename(staging / "app.apk", result.package);
        fs::remove_all(staging);
        return result;
    } catch (const engine::ContentError& error) {
        // Staging is removed on failure too, and a content error leaves as a BuildError, the type
        // the other checks throw.
        fs::remove_all(staging);
        throw BuildError(error.what());
    } catch (...) {
        fs::remove_all(staging);
        throw;
    }
}

}  // namespace content_builder
