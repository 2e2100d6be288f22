// Content loading and web requests, each against a peer measured in the same run:
//   1. loading a 16 MB bundle of opaque entries and taking all its assets, against reading the
//      file raw and checking the same entries' checksums on as many threads, pinned to one core
//      and on min(4, cores); and a bundle of sprite atlases and sounds against the same read and
//      decoding its entries directly with libpng and libsndfile;
//   2. a 64 MB body through a web request from nginx on loopback, against the curl program
//      fetching the same address, with the process's peak memory growth;
//   3. 2,000 files of 16 KB fetched one after another with uncapped frames, against `curl -K`;
//   4. one bare request for a 16 KB file, with uncapped frames and at 60 frames a second due on a
//      fixed schedule in real time, against the same transfer by libcurl's easy interface.
// nginx is started here on a free loopback port with a configuration in a temporary folder.

#include <curl/curl.h>
#include <fcntl.h>
#include <libdeflate.h>
#include <png.h>
#include <sched.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "alternating_runs.h"
#include "bar_verdicts.h"
#include "pattern_bytes.h"
#include "peak_memory.h"
#include "platform/content.h"
#include "platform/content/content_workers.h"
#include "platform/engine.h"
#include "platform/http.h"
#include "support/nginx_server.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kWebBar = "64 MB from nginx, web request against curl";
constexpr const char* kMemoryBar = "peak memory growth during the 64 MB request";

void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadRaw(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(fs::file_size(path), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// A mono 16-bit WAV of frames samples.
std::string Wav(std::size_t frames) {
    auto put32 = [](std::string& out, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>(v >> (8 * i)));
    };
    auto put16 = [](std::string& out, std::uint16_t v) {
        out.push_back(static_cast<char>(v));
        out.push_back(static_cast<char>(v >> 8));
    };
    std::string data = Pattern(frames * 2, 7);
    std::string wav = "RIFF";
    put32(wav, static_cast<std::uint32_t>(36 + data.size()));
    wav += "WAVEfmt ";
    put32(wav, 16);
    put16(wav, 1);
    put16(wav, 1);
    put32(wav, 44100);
    put32(wav, 88200);
    put16(wav, 2);
    put16(wav, 16);
    wav += "data";
    put32(wav, static_cast<std::uint32_t>(data.size()));
    return wav + data;
}

void Report(const char* what, double subject, double peer) {
    std::printf("%s: %.1f ms against %.1f ms, ratio %.2f\n", what, subject * 1e3, peer * 1e3,
                subject / peer);
}

void Report(BarVerdicts& verdicts, const char* what, double subject, double peer, double bar) {
    const double ratio = subject / peer;
    std::printf("%s: %.1f ms against %.1f ms, ratio %.2f (bar: at most %.2f)", what, subject * 1e3,
                peer * 1e3, ratio, bar);
    verdicts.Print(ratio <= bar);
}

// A bundle's stored entry as its peer finds it: where its bytes lie in the file, and their
// checksum.
struct StoredEntry {
    std::size_t offset;
    std::size_t size;
    std::uint32_t crc;
    std::string type;
};

// A bundle written from typed entries, and where each entry's bytes lie in the file.
class BundleFile {
  public:
    void Add(const std::string& type, std::string bytes, nlohmann::json extra = {}) {
        const std::string name = "asset" + std::to_string(sources_.size());
        nlohmann::json item = {{"name", name}, {"type", type}, {"entry", name + ".bin"}};
        if (!extra.is_null()) {
            item.update(extra);
        }
        manifest_["assets"].push_back(item);
        sources_.push_back({type, bytes});
        writer_.Add(name + ".bin", std::move(bytes), false);
    }

    // Writes the bundle at path and finds its entries there (stored, so byte for byte).
    std::vector<StoredEntry> Write(const fs::path& path) {
        writer_.Add("manifest.json", manifest_.dump());
        writer_.Write(path);
        const std::string file = ReadRaw(path);
        std::vector<StoredEntry> entries;
        for (const auto& [type, bytes] : sources_) {
            const std::size_t at = file.find(bytes);
            entries.push_back(
                {at, bytes.size(),
                 static_cast<std::uint32_t>(libdeflate_crc32(0, bytes.data(), bytes.size())),
                 type});
        }
        return entries;
    }

  private:
    engine::ZipWriter writer_;
    nlohmann::json manifest_ = {{"assets", nlohmann::json::array()}};
    std::vector<std::pair<std::string, std::string>> sources_;
};

// The process on its first cores CPUs (and its threads started from now), until it goes.
class PinnedCores {
  public:
    explicit PinnedCores(unsigned cores) {
        sched_getaffinity(0, sizeof before_, &before_);
        cpu_set_t chosen;
        CPU_ZERO(&chosen);
        for (unsigned cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < cores; ++cpu) {
            if (CPU_ISSET(cpu, &before_)) {
                CPU_SET(cpu, &chosen);
                ++taken;
            }
        }
        sched_setaffinity(0, sizeof chosen, &chosen);
    }
    ~PinnedCores() { sched_setaffinity(0, sizeof before_, &before_); }
    PinnedCores(const PinnedCores&) = delete;
    PinnedCores& operator=(const PinnedCores&) = delete;

  private:
    cpu_set_t before_;
};

// Runs work(0) to work(threads - 1) on the calling thread and on threads - 1 others of a pool
// that lives as long as the process, as a program that reads files on threads keeps one.
void OnThreads(unsigned threads, const std::function<void(unsigned)>& work) {
    static const std::shared_ptr<engine::ContentWorkers> pool =
        std::make_shared<engine::ContentWorkers>();
    pool->Run(threads, threads, [&](std::size_t part) { work(static_cast<unsigned>(part)); });
}

// The peer's read: the whole file into a buffer of its own in parts on threads threads, then
// every entry's checksum checked on as many; false when one does not match.
bool ReadAndCheck(const fs::path& path, const std::vector<StoredEntry>& entries, unsigned threads,
                  std::unique_ptr<char[]>& buffer) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status {};
    ::fstat(fd, &status);
    const auto size = static_cast<std::size_t>(status.st_size);
    buffer.reset(new char[size]);
    const std::size_t part = (size + threads - 1) / threads;
    OnThreads(threads, [&](unsigned index) {
        const std::size_t start = std::min(size, index * part);
        const std::size_t end = std::min(size, start + part);
        for (std::size_t at = start; at < end;) {
            const ssize_t got = ::pread(fd, buffer.get() + at, end - at, static_cast<off_t>(at));
            if (got <= 0) {
                break;
            }
            at += static_cast<std::size_t>(got);
        }
    });
    ::close(fd);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> whole{true};
    OnThreads(threads, [&](unsigned) {
        for (std::size_t i; (i = next.fetch_add(1)) < entries.size();) {
            const StoredEntry& entry = entries[i];
            if (libdeflate_crc32(0, buffer.get() + entry.offset, entry.size) != entry.crc) {
                whole = false;
            }
        }
    });
    return whole;
}

// Loads the bundle and takes every asset; the number taken.
std::size_t LoadAndTakeAll(const fs::path& bundle) {
    std::size_t taken = 0;
    auto loaded = engine::AssetBundle::LoadFromFile(bundle);
    for (const auto& name : loaded->GetAllAssetNames()) {
        taken += loaded->LoadAsset(name) ? 1 : 0;
    }
    return taken;
}

void OpaqueBundleAgainstRawRead(BarVerdicts& verdicts, const fs::path& folder) {
    BundleFile writer;
    for (int i = 0; i < 14; ++i) {
        writer.Add("bytes", Pattern(1 << 20, static_cast<std::uint32_t>(i + 1)));
    }
    for (int i = 0; i < 400; ++i) {
        writer.Add("text", Pattern(4000, static_cast<std::uint32_t>(i + 99)));
    }
    const fs::path bundle = folder / "opaque.bytes";
    const std::vector<StoredEntry> entries = writer.Write(bundle);
    std::printf("bundle of %.1f MB, %zu opaque entries\n",
                double(fs::file_size(bundle)) / (1 << 20), entries.size());
    const unsigned cores = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
    for (const unsigned pinned : {1u, cores}) {
        const PinnedCores pinning(pinned);
        std::size_t taken = 0;
        bool checked = true;
        std::unique_ptr<char[]> buffer;
        auto [load, raw] = Compare(
            61, [&] { taken += LoadAndTakeAll(bundle); },
            [&] {
                checked = ReadAndCheck(bundle, entries, pinned, buffer) && checked;
                buffer.reset();
            });
        const std::string what =
            "16 MB bundle of opaque entries, load and take all, against a "
            "raw read with the same checksums, on " +
            std::to_string(pinned) + (pinned == 1 ? " core" : " cores");
        if (!checked || taken != 62 * entries.size()) {
            verdicts.NotMeasured(what.c_str(), "a load or a checksum failed");
            continue;
        }
        Report(verdicts, what.c_str(), load, raw, 1.3);
    }
}

// An RGBA picture of side x side pixels with smooth gradients and some noise, as PNG.
std::string AtlasPng(int side, std::uint32_t seed) {
    std::vector<std::uint8_t> pixels(std::size_t(side) * side * 4);
    std::uint32_t state = seed;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            std::uint8_t* pixel = &pixels[(std::size_t(y) * side + x) * 4];
            pixel[0] = static_cast<std::uint8_t>(x + (state & 7));
            pixel[1] = static_cast<std::uint8_t>(y);
            pixel[2] = static_cast<std::uint8_t>((x ^ y) & 0xf0);
            pixel[3] = (x / 32 + y / 32) % 3 == 0 ? 0 : 255;
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(side);
    image.height = static_cast<png_uint_32>(side);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::string png(size, '\0');
    png_image_write_to_memory(&image, png.data(), &size, 0, pixels.data(), 0, nullptr);
    png.resize(size);
    return png;
}

// libsndfile reads a sound in memory through these.
struct MemorySound {
    const char* data;
    sf_count_t size;
    sf_count_t at = 0;
};

sf_count_t SoundLength(void* user) {
    return static_cast<MemorySound*>(user)->size;
}
sf_count_t SoundSeek(sf_count_t offset, int whence, void* user) {
    auto& sound = *static_cast<MemorySound*>(user);
    sound.at = (whence == SEEK_CUR ? sound.at : whence == SEEK_END ? sound.size : 0) + offset;
    return sound.at;
}
sf_count_t SoundRead(void* out, sf_count_t count, void* user) {
    auto& sound = *static_cast<MemorySound*>(user);
    const sf_count_t take = std::max<sf_count_t>(0, std::min(count, sound.size - sound.at));
    std::memcpy(out, sound.data + sound.at, static_cast<std::size_t>(take));
    sound.at += take;
    return take;
}
sf_count_t SoundWrite(const void*, sf_count_t, void*) {
    return 0;
}
sf_count_t SoundTell(void* user) {
    return static_cast<MemorySound*>(user)->at;
}

// The peer's decoding of one entry: libpng's simplified reader into an RGBA buffer, libsndfile
// into a float buffer sized from the header; false when it fails.
bool DecodeDirectly(const StoredEntry& entry, const char* bytes) {
    if (entry.type == "atlas") {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (png_image_begin_read_from_memory(&image, bytes, entry.size) == 0) {
            return false;
        }
        image.format = PNG_FORMAT_RGBA;
        std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
        return png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
    }
    MemorySound memory{bytes, static_cast<sf_count_t>(entry.size)};
    SF_VIRTUAL_IO io{&SoundLength, &SoundSeek, &SoundRead, &SoundWrite, &SoundTell};
    SF_INFO info{};
    SNDFILE* sound = sf_open_virtual(&io, SFM_READ, &info, &memory);
    if (sound == nullptr) {
        return false;
    }
    std::vector<float> samples(static_cast<std::size_t>(info.frames * info.channels));
    const sf_count_t got = sf_readf_float(sound, samples.data(), info.frames);
    sf_close(sound);
    return got == info.frames;
}

void AtlasesAndSoundsAgainstDirectDecoding(BarVerdicts& verdicts, const fs::path& folder) {
    BundleFile writer;
    for (int i = 0; i < 6; ++i) {
        writer.Add("atlas", AtlasPng(512, static_cast<std::uint32_t>(i + 5)),
                   {{"sprites", {{"corner", {0, 0, 32, 32}}, {"middle", {200, 200, 64, 64}}}}});
        writer.Add("sound", Wav(std::size_t{1} << 17));  // 3 s of mono samples
    }
    const fs::path bundle = folder / "media.bytes";
    const std::vector<StoredEntry> entries = writer.Write(bundle);
    std::printf("bundle of %.1f MB, %zu sprite atlases and sounds\n",
                double(fs::file_size(bundle)) / (1 << 20), entries.size());
    const unsigned cores = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
    std::size_t taken = 0;
    bool decoded = true;
    std::unique_ptr<char[]> buffer;
    auto [load, direct] = Compare(
        31, [&] { taken += LoadAndTakeAll(bundle); },
        [&] {
            decoded = ReadAndCheck(bundle, entries, cores, buffer) && decoded;
            for (const StoredEntry& entry : entries) {
                decoded = DecodeDirectly(entry, buffer.get() + entry.offset) && decoded;
            }
            buffer.reset();
        });
    const char* what =
        "bundle of sprite atlases and sounds, load and take all, against the same "
        "read and decoding with libpng and libsndfile";
    if (!decoded || taken != 32 * entries.size()) {
        verdicts.NotMeasured(what, "a load or a decoding failed");
        return;
    }
    Report(verdicts, what, load, direct, 1.2);
}

// Steps uncapped frames until the request is done.
void Drive(engine::Engine& engine, const engine::WebRequest& request) {
    while (!request.isDone()) {
        engine.Step(0.0);
    }
}

// The peer of one bare request: libcurl's easy interface, its handle kept between transfers so
// that the connection is reused, as the subject's is.
class EasyCurl {
  public:
    EasyCurl() : easy_(curl_easy_init()) {
        curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &EasyCurl::Take);
        curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &body_);
    }
    ~EasyCurl() { curl_easy_cleanup(easy_); }
    EasyCurl(const EasyCurl&) = delete;
    EasyCurl& operator=(const EasyCurl&) = delete;

    // The body's size; 0 when the transfer failed.
    std::size_t Get(const std::string& address) {
        body_.clear();
        curl_easy_setopt(easy_, CURLOPT_URL, address.c_str());
        return curl_easy_perform(easy_) == CURLE_OK ? body_.size() : 0;
    }

  private:
    static std::size_t Take(char* data, std::size_t size, std::size_t count, void* user) {
        static_cast<std::string*>(user)->append(data, size * count);
        return size * count;
    }
    CURL* easy_;
    std::string body_;
};

// One request for a 16 KB file, issued at the end of a frame as a routine would, until the frame
// that sees it done has run: with uncapped frames, and at 60 frames a second (the bar: at most one
// frame beyond the peer's transfer time, so seen at the next frame). Paced frames are due on a
// fixed schedule, as a display's are, and times are taken from that schedule: how late the sleep
// wakes is the pacer's cost, not the request's, and is printed beside.
void SmallFileAtFrames(BarVerdicts& verdicts, engine::Engine& engine,
                       const test_support::NginxServer& nginx,
                       const engine::RequestOptions& options) {
    using Clock = std::chrono::steady_clock;
    const std::string address = nginx.Url("/small/0.bin");
    constexpr std::size_t kSize = 16u << 10;
    bool failed = false;
    int pacedRuns = 0;
    int seenAtTheNextFrame = 0;
    std::vector<double> wakeLateness;
    auto ours = [&](double frameSeconds) {
        const auto frame = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(frameSeconds));
        auto due = Clock::now();
        engine.Step(frameSeconds);
        const auto start = Clock::now();
        auto request = engine::WebRequest::Get(address, options);
        auto seen = start;
        int frames = 0;
        while (!request->isDone()) {
            due = std::max(due + frame, Clock::now());  // an uncapped frame is due at once
            std::this_thread::sleep_until(due);
            const auto woke = Clock::now();
            engine.Step(frameSeconds);
            seen = due + (Clock::now() - woke);
            ++frames;
            if (frameSeconds > 0) {
                wakeLateness.push_back(std::chrono::duration<double>(woke - due).count());
            }
        }
        if (frameSeconds > 0) {
            ++pacedRuns;
            seenAtTheNextFrame += frames == 1 ? 1 : 0;
        }
        failed = failed || !request->succeeded() || request->bodySize() != kSize;
        return std::chrono::duration<double>(seen - start).count();
    };
    EasyCurl easy;
    auto theirs = [&] { return Seconds([&] { failed = failed || easy.Get(address) != kSize; }); };
    const auto [uncapped, peerUncapped] = CompareTimed(
        201, [&] { return ours(0.0); }, theirs);
    constexpr double kFrame = 1.0 / 60;
    const auto [paced, peerPaced] = CompareTimed(
        61, [&] { return ours(kFrame); }, theirs);
    const char* bar = "one 16 KB request at 60 frames a second, beyond libcurl's easy transfer";
    if (failed) {
        verdicts.NotMeasured(bar, "a 16 KB request failed");
        return;
    }
    Report("one 16 KB request with uncapped frames, against libcurl's easy interface", uncapped,
           peerUncapped);
    std::printf("the pacer's sleep woke %.3f ms after a frame was due (median)\n",
                MedianOf(wakeLateness) * 1e3);
    std::printf("seen at the next frame in %d of %d paced runs\n", seenAtTheNextFrame, pacedRuns);
    std::printf("%s: %.2f ms against %.2f ms, %.2f ms beyond (bar: at most one frame, %.2f ms)",
                bar, paced * 1e3, peerPaced * 1e3, (paced - peerPaced) * 1e3, kFrame * 1e3);
    verdicts.Print(paced - peerPaced <= kFrame);
}

void WebAgainstCurl(BarVerdicts& verdicts, const fs::path& folder) {
    const fs::path www = folder / "www";
    WriteFile(www / "big.bin", Pattern(64u << 20, 5));
    for (int i = 0; i < 2000; ++i) {
        WriteFile(www / "small" / (std::to_string(i) + ".bin"),
                  Pattern(16u << 10, static_cast<std::uint32_t>(i + 11)));
    }
    test_support::NginxServer nginx(folder / "nginx", www);
    engine::Engine engine;

    engine::RequestOptions options;
    options.temporaryFolder = folder / "spill";
    // Peak memory of one request.
    const PeakMemoryGrowth growth;
    auto probe = engine::WebRequest::Get(nginx.Url("/big.bin"), options);
    Drive(engine, *probe);
    probe->SaveTo(folder / "ours.bin");
    const long grown = growth.growthKilobytes();
    if (!probe->succeeded() || fs::file_size(folder / "ours.bin") != (64u << 20)) {
        const std::string why = "the 64 MB request failed: " + probe->error();
        verdicts.NotMeasured(kWebBar, why.c_str());
        verdicts.NotMeasured(kMemoryBar, why.c_str());
        return;
    }
    probe.reset();

    const std::string curl =
        "curl -s -o " + (folder / "curl.bin").string() + " " + nginx.Url("/big.bin");
    auto [ours, theirs] = Compare(
        7,
        [&] {
            auto request = engine::WebRequest::Get(nginx.Url("/big.bin"), options);
            Drive(engine, *request);
            request->SaveTo(folder / "ours.bin");
        },
        [&] { (void)std::system(curl.c_str()); });
    Report(verdicts, kWebBar, ours, theirs, 1.3);
    std::printf("%s: %.1f MB (bar: under 16 MB)", kMemoryBar, double(grown) / 1024);
    verdicts.Print(grown < 16 * 1024);

    std::ofstream list(folder / "list.txt");
    for (int i = 0; i < 2000; ++i) {
        list << "url = \"" << nginx.Url("/small/" + std::to_string(i) + ".bin") << "\"\n"
             << "output = \"" << (folder / "curl-small" / (std::to_string(i) + ".bin")).string()
             << "\"\n";
    }
    list.close();
    fs::create_directories(folder / "ours-small");
    const std::string curlList = "curl -s --create-dirs -K " + (folder / "list.txt").string();
    auto [sequential, batch] = Compare(
        3,
        [&] {
            for (int i = 0; i < 2000; ++i) {
                auto request = engine::WebRequest::Get(
                    nginx.Url("/small/" + std::to_string(i) + ".bin"), options);
                Drive(engine, *request);
                request->SaveTo(folder / "ours-small" / (std::to_string(i) + ".bin"));
            }
        },
        [&] { (void)std::system(curlList.c_str()); });
    Report("2,000 files of 16 KB one after another, web requests against curl -K", sequential,
           batch);
    SmallFileAtFrames(verdicts, engine, nginx, options);
}

}  // namespace

// Arguments name the parts to run ("bundle", "web"); none runs both.
int main(int argc, char** argv) {
    bool bundle = argc == 1;
    bool web = argc == 1;
    for (int i = 1; i < argc; ++i) {
        const std::string part = argv[i];
        if (part == "bundle") {
            bundle = true;
        } else if (part == "web") {
            web = true;
        } else {
            std::fprintf(stderr, "content_bench: unknown part \"%s\"\nusage: %s [bundle] [web]\n",
                         argv[i], argv[0]);
            return 2;
        }
    }
    char pattern[] = "/tmp/content-bench-XXXXXX";
    const fs::path folder = ::mkdtemp(pattern);
    BarVerdicts verdicts;
    if (bundle) {
        OpaqueBundleAgainstRawRead(verdicts, folder);
        AtlasesAndSoundsAgainstDirectDecoding(verdicts, folder);
    }
    if (web) {
        WebAgainstCurl(verdicts, folder);
    }
    fs::remove_all(folder);
    return verdicts.status();
}
