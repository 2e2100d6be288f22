#pragma once
// Turns a content-source folder into the app package and the content-server folder.
//
// The source folder holds "content.json":
//   {"version": "1.0.0",
//    "bundles": [{"file": "DownLoad/AssetBundles/Audio/click.bytes", "first": true,
//                 "assets": [{"name": "click", "type": "sound", "source": "audio/click.wav"},
//                            {"name": "Common", "type": "atlas", "source": "sprites/c.png",
//                             "sprites": "sprites/c.json"}]}],
//    "files": [{"file": "DownLoad/Datas/LocalLanguage.txt", "source": "datas/l.txt",
//               "first": true}],
//    "package": [{"file": "appconfig.json", "source": "package/appconfig.json"}],
//    "res": [{"file": "PrivacyPanel.json", "source": "res/PrivacyPanel.json"}]}
// Asset types are those of a bundle manifest (template, sound, atlas, scene, text, bytes); an
// atlas's "sprites" file maps sprite names to [x, y, width, height].
//
// Output, under the output folder:
//   app.apk: "assets/" with the first-package files, the package files, "VersionFile.txt" and
//            the source's "frameworksettings.json" when it has one; "res/" with the built-in
//            files.
//   server/Android/StreamingAssets/: every bundle and file, and "VersionFile.txt".
// The version file's first line is the version; then, sorted by path, one line per bundle and
// file: path, lower-case hex MD5, size in kilobytes rounded up, 1 for a first-package file else
// 0. The same sources always give the same bytes.
//
// Every build is signed with the Ed25519 secret key file it is given (the format is in
// platform/verify.h): "VersionFile.txt.sig" beside the server's version file, which the version
// file does not list; and for every file under "DownLoad/AssetBundles/Dll/" a signature file
// named after it with ".sig" appended, an ordinary version-file entry with the signed file's
// first-package flag, so that it travels wherever that file does. Output names that are not
// safe (absolute, a ".", ".." or empty segment, a backslash, blank or control character) fail
// the build, and so do version-file entries that name the updater's own files in the data
// folder (IsReservedContentName).

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace content_builder {

// A source that cannot be built; the message names the file and what is wrong.
class BuildError : public std::runtime_error {
  public:
    explicit BuildError(const std::string& what) : std::runtime_error(what) {}
};

struct BuildOutput {
    std::filesystem::path package;       // app.apk
    std::filesystem::path serverFolder;  // the folder holding "Android/StreamingAssets"
    std::string versionFile;             // its text
};

// Builds everything or nothing: outputs are moved into place only once all of them are made, from
// a staging folder in output; staging folders of builds that were killed are removed first.
// signingKey is the secret key file the build is signed with; without one the build fails.
// version, when given, replaces the one in content.json; either must be one line of text, without
// control characters.
BuildOutput Build(const std::filesystem::path& source, const std::filesystem::path& output,
                  const std::filesystem::path& signingKey,
                  const std::optional<std::string>& version = std::nullopt);

// One line of a version file, as the updater reads it.
std::string VersionLine(const std::string& path, const std::string& bytes, bool first);

}  // namespace content_builder
