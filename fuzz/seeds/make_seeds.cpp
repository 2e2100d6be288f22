// Writes the seed corpus of every fuzz target, one folder per target under the output folder:
//   make_fuzz_seeds OUTPUT_FOLDER SOURCE_FOLDER
// Seeds come from the project's own content: the content builder's bundles of the test content,
// a bundle of sounds, sounds in every container the decoder takes, the content's data table,
// the framework's and the SDK layer's settings files, a device profile, messages and texts of each
// parser's kind.

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "framework/codec/test_messages.pb.h"
#include "platform/content/zip_writer.h"
#include "platform/device.h"
#include "platform/hotupdate.h"
#include "sound_seeds.h"
#include "tools/content_builder/content_builder.h"

namespace fs = std::filesystem;
using fuzz_seeds::Seed;

namespace {

std::string ReadFile(const fs::path& path) {
    // Binary mode keeps line ends as they are, which matters for bundles, signatures and other
    // seeds whose exact bytes count.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    // The flush brings a failure of buffered output to light here, where it can be thrown; the
    // stream's destructor would drop it. A failed open is caught by the same test.
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

// The build signs with this key and the signature seeds copy it, so both must take the path from
// here to stay a matching set.
fs::path TestSigningKey(const fs::path& source) {
    return source / "tests/fixtures/keys/test_signing.key";
}

// Every bundle the content builder makes of the test content.
std::vector<Seed> BuiltBundles(const fs::path& source, const fs::path& scratch) {
    // The build leaves its files in the scratch folder, and AllSeeds later reads version files and
    // a signature from there. This must therefore run before those seeds are gathered.
    const content_builder::BuildOutput built = content_builder::Build(
        source / "tests/fixtures/content", scratch / "built", TestSigningKey(source));
    std::vector<Seed> seeds;
    for (const auto& entry : fs::recursive_directory_iterator(built.serverFolder)) {
        if (entry.is_regular_file() && entry.path().extension() == ".bytes") {
            seeds.push_back({entry.path().filename().string(), ReadFile(entry.path())});
        }
    }
    return seeds;
}

// One bundle holding a sound of each container, so that bundle mutations reach the decoder.
Seed SoundBundle(const std::vector<Seed>& sounds, const fs::path& scratch) {
    engine::ZipWriter writer;
    // The manifest and the archive are filled in the same pass, so each asset listed has an entry
    // of the same name. The manifest is added last because it is complete only after the loop.
    nlohmann::json manifest = {{"assets", nlohmann::json::array()}};
    for (const Seed& sound : sounds) {
        // This relies on the names SoundSeeds makes, which end in the channel count and the
        // extension, as in "-1ch.wav". A change to that pattern would leave the bundle without
        // sounds.
        if (sound.name.find("-1ch.") == std::string::npos) {
            continue;  // one channel count is enough here
        }
        manifest["assets"].push_back(
            {{"name", sound.name}, {"type", "sound"}, {"entry", sound.name}});
        writer.Add(sound.name, sound.bytes);
    }
    writer.Add("manifest.json", manifest.dump());
    writer.Write(scratch / "sounds.bytes");
    return {"sounds.bytes", ReadFile(scratch / "sounds.bytes")};
}

// The item has a single nested message, a repeated one and a negative number among its values, so
// that mutations start from more than flat fields. In the second message, 42 is twice 21.
std::vector<Seed> Messages() {
    codec_test::Item item;
    item.set_id(7);
    item.set_name("sword");
    item.add_values(1);
    item.add_values(-300);
    item.mutable_child()->set_name("hilt");
    item.add_children()->set_id(70000);
    codec_test::Checked checked;
    checked.set_value(21);
    checked.set_doubled(42);
    return {{"item.bin", item.SerializeAsString()}, {"checked.bin", checked.SerializeAsString()}};
}

// Bytes for the targets that read their operations from the input: a ramp and a scramble.
std::vector<Seed> OperationBytes() {
    std::string ramp;
    std::string scramble;
    // The start value is fixed, so each run writes the same bytes. It must not be zero: the shifts
    // and exclusive-ors below would then yield zero forever.
    std::uint32_t state = 0x9e3779b9;
    for (int i = 0; i < 512; ++i) {
        // The cast keeps the low eight bits, so the 512 steps run through all byte values twice.
        ramp.push_back(static_cast<char>(i));
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        scramble.push_back(static_cast<char>(state));
    }
    return {{"ramp.bin", ramp}, {"scramble.bin", scramble}};
}

// The index gives each text its own file name, text0.txt, text1.txt and so on, so none overwrites
// another in the target's folder.
std::vector<Seed> Texts(const std::vector<std::string>& texts) {
    std::vector<Seed> seeds;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        seeds.push_back({"text" + std::to_string(i) + ".txt", texts[i]});
    }
    return seeds;
}

// Each key is the name of the folder that main creates for the target. The order matters:
// BuiltBundles fills the scratch folder that later entries read.
std::map<std::string, std::vector<Seed>> AllSeeds(const fs::path& source, const fs::path& scratch) {
    std::map<std::string, std::vector<Seed>> seeds;
    const std::vector<Seed> sounds = fuzz_seeds::SoundSeeds();
    seeds["audio_clip_fuzz"] = sounds;
    seeds["bundle_fuzz"] = BuiltBundles(source, scratch);
    seeds["bundle_fuzz"].push_back(SoundBundle(sounds, scratch));
    // The built server's version file, and one with the lines a parser must pass over.
    for (const auto& entry : fs::recursive_directory_iterator(scratch / "built")) {
        // The whole name must match, which leaves out the signature beside it,
        // VersionFile.txt.sig.
        if (entry.is_regular_file() && entry.path().filename() == "VersionFile.txt") {
            seeds["version_file_fuzz"].push_back({"VersionFile.txt", ReadFile(entry.path())});
        }
    }
    // After a version and one complete line come a line of three words, a path with "..", a word
    // in place of a number, a number with a leading zero and an empty line.
    seeds["version_file_fuzz"].push_back(
        {"odd.txt",
         "1.0.3\nDownLoad/a.bytes 0cc175b9c0f1b6a831c399e269772661 1 1\nthree fields only\n"
         "DownLoad/../x abc 1 1\nDownLoad/b.bytes ABC x 01\n\n"});
    // Server, local and package version files and a record, separated by NUL bytes.
    const auto decision = [](std::vector<std::string> parts) {
        // Each part is followed by a NUL and the last NUL is dropped, so "a" and "b" become a,
        // NUL, b. An empty last part still leaves its separator, and four parts give three NULs.
        // The list must not be empty, because pop_back needs a character.
        std::string joined;
        for (const std::string& part : parts) {
            joined += part;
            joined.push_back('\0');
        }
        joined.pop_back();
        return joined;
    };
    const std::string a = "DownLoad/a.bytes 0cc175b9c0f1b6a831c399e269772661 1 1\n";
    const std::string b = "DownLoad/b.bytes 92eb5ffee6ae2fec3ad71c777531578f 2 0\n";
    // In order: a local entry with an old hash, a record that names another bundle, a package
    // version above the server's, then an unreadable local file and an unreadable server file.
    seeds["update_decision_fuzz"] = Texts({
        decision({"1.0.5\n" + a + b, "1.0.3\nDownLoad/a.bytes old 1 1\n", "1.0.3\n" + a, ""}),
        decision({"1.1.0\n" + a, "1.0.3\n" + a, "1.0.3\n" + a, "1.0.3\n" + b}),
        decision({"1.0.9\n" + b, "1.0.3\n", "1.1.0\n" + a + b, "\n" + b}),
        decision({"1.0.5\n" + a, "!", "1.0.0\n", ""}),
        decision({"!", "1.0.3\n" + a, "1.0.3\n", ""}),
    });
    seeds["data_table_fuzz"] = {
        {"LocalLanguage.txt", ReadFile(source / "tests/fixtures/content/datas/LocalLanguage.txt")}};
    // A whole descriptor of the running engine and a short one of a few of its symbols.
    engine::hotupdate::InterfaceDescriptor engineInterface =
        engine::hotupdate::RunningInterface("libplatform.so");
    // The smaller of 8 and the symbol count keeps the end of the range inside the list: 20 symbols
    // give 8, and 5 give 5.
    engine::hotupdate::InterfaceDescriptor fewSymbols{
        engineInterface.library,
        {engineInterface.symbols.begin(),
         engineInterface.symbols.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(
                                               8, engineInterface.symbols.size()))}};
    seeds["interface_descriptor_fuzz"] = {
        {"System.dll.bytes", engine::hotupdate::WriteInterfaceDescriptor(engineInterface)},
        {"few.bytes", engine::hotupdate::WriteInterfaceDescriptor(fewSymbols)}};
    // A signature the builder wrote, the key file that made it and its public key.
    seeds["signature_fuzz"] = {
        {"VersionFile.txt.sig",
         ReadFile(scratch / "built/server/Android/StreamingAssets/VersionFile.txt.sig")},
        {"test_signing.key", ReadFile(TestSigningKey(source))},
        {"test_signing.key.pub", ReadFile(TestSigningKey(source).string() + ".pub")}};
    // The three forms of the header value: a range with a known total, one with an unknown total,
    // and a total without a range.
    seeds["content_range_fuzz"] = {{"whole.txt", "bytes 100-199/200"},
                                   {"unknown-total.txt", "bytes 0-0/*"},
                                   {"refused.txt", "bytes */200"}};
    seeds["framework_settings_fuzz"] = {
        {"sample.json", ReadFile(source / "game/settings/frameworksettings.json")},
        {"loopback.json", ReadFile(source / "tests/fixtures/content/frameworksettings.json")}};
    // The raw literals of the second seed are joined into one line of JSON.
    seeds["app_config_fuzz"] = {
        {"loopback.json", ReadFile(source / "tests/fixtures/content/package/appconfig.json")},
        {"every-member.json",
         R"({"IsTestAd": false, "LogEnable": true, "ShowGM": false, "AdLoadCD": 60, )"
         R"("AdFirstLoadCD": 10, "IsShowBanner": true, "IsMultipleRewardAd": true, )"
         R"("TestDevice": false})"}};
    engine::DeviceProfile desktop;
    desktop.platform = engine::PlatformKind::WindowsEditor;
    desktop.screenWidth = 1920;
    desktop.screenHeight = 1080;
    desktop.productName = "Sample";
    desktop.desktopDevelopmentRun = true;
    // One profile is written indented and the other compact, so both layouts are seeded.
    seeds["device_profile_fuzz"] = {{"default.json", engine::DeviceProfile{}.ToJson().dump(2)},
                                    {"desktop.json", desktop.ToJson().dump()}};
    seeds["protobuf_fuzz"] = Messages();
    seeds["byte_buffer_fuzz"] = OperationBytes();
    seeds["memory_stream_fuzz"] = OperationBytes();
    // These cover plain items, doubled braces, widths of both signs, format specifiers and indices
    // up to 7.
    seeds["composite_format_fuzz"] =
        Texts({"{0}-{1}", "{{{0}}}", "[{0,5}|{0,-5}]", "{1:F2} {2:N0} {4:E3}", "{0:X8} {5:D}",
               "{3,-10}|{6}|{7}"});
    // The texts vary the parts of a link: with and without a colour, with a colour that is not
    // hexadecimal, and with several links in one text.
    seeds["link_markup_fuzz"] =
        Texts({"Go <a=Open#5&Shop#color|FF0000/> now", "Go <a=Open#5|1|22&Shop/> now",
               "<x1=Open#5&Shop#color|zzz/> <a=Open&Shop#color|red|FF0000/>"});
    return seeds;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER SOURCE_FOLDER\n", argv[0]);
        return 2;
    }
    const fs::path output = argv[1];
    const fs::path source = argv[2];
    try {
        // The suffix is added to the text of the path, so "corpus" gets "corpus.scratch" beside
        // it.
        const fs::path scratch = output.string() + ".scratch";
        // A run that fails leaves its scratch folder behind. It is cleared first, since stale
        // files in it could be gathered as seeds.
        fs::remove_all(scratch);
        fs::create_directories(scratch);
        // All seeds are held in memory before the old output is removed, so a failure while making
        // them leaves the previous corpus in place. Removing the folder then drops seeds that are
        // no longer made.
        const auto seeds = AllSeeds(source, scratch);
        fs::remove_all(output);
        for (const auto& [target, files] : seeds) {
            fs::create_directories(output / target);
            for (const Seed& seed : files) {
                // Seeds of one target that share a name share a file, and the last one written
                // stays.
                WriteFile(output / target / seed.name, seed.bytes);
            }
            std::printf("%s: %zu seeds\n", target.c_str(), files.size());
        }
        fs::remove_all(scratch);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        return 1;
    }
    return 0;
}
