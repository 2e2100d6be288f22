/*
 * Makes short sound files in memory, SD2 aside, for each container, sample encoding and channel
 * count that libsndfile can write and the engine's decoder accepts. SoundSeeds walks the formats
 * libsndfile lists and passes each pair to Written, which renders a tone through a virtual file
 * whose callbacks share one MemoryFile. The bytes are taken only after the sound is closed, since
 * closing may still write to them. A combination that is refused is left out without a report, so
 * the set of seeds depends on the libsndfile in use.
 */
#include "sound_seeds.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>

#include "platform/audio.h"
#include "platform/content/zip_archive.h"

namespace fuzz_seeds {

namespace {

// A growing file in memory that libsndfile writes through these.
struct MemoryFile {
    std::string bytes;
    // May lie past the end after a seek; a read there gives nothing, and a write fills the gap
    // with zeros.
    sf_count_t at = 0;
};

// The pointer is the one Written passes to sf_open_virtual, so that MemoryFile must outlive the
// open sound.
MemoryFile& Of(void* user) {
    return *static_cast<MemoryFile*>(user);
}

sf_count_t Length(void* user) {
    return static_cast<sf_count_t>(Of(user).bytes.size());
}

sf_count_t Seek(sf_count_t offset, int whence, void* user) {
    MemoryFile& file = Of(user);
    const sf_count_t base = whence == SEEK_CUR   ? file.at
                            : whence == SEEK_END ? static_cast<sf_count_t>(file.bytes.size())
                                                 : 0;
    // A target before the start is refused and the position stays where it was.
    if (base + offset < 0) {
        return -1;
    }
    file.at = base + offset;
    return file.at;
}

sf_count_t Read(void* out, sf_count_t count, void* user) {
    MemoryFile& file = Of(user);
    // Never below zero: at position 120 of 100 bytes, nothing is left rather than -20.
    const sf_count_t left =
        std::max<sf_count_t>(static_cast<sf_count_t>(file.bytes.size()) - file.at, 0);
    const sf_count_t take = std::min(count, left);
    std::memcpy(out, file.bytes.data() + file.at, static_cast<std::size_t>(take));
    file.at += take;
    return take;
}

sf_count_t Write(const void* data, sf_count_t count, void* user) {
    MemoryFile& file = Of(user);
    const auto end = static_cast<std::size_t>(file.at + count);
    // The file only grows. Writing 4 bytes at position 4 of 100 overwrites them and keeps the
    // size, as when a header is filled in afterwards.
    if (file.bytes.size() < end) {
        file.bytes.resize(end);
    }
    std::memcpy(file.bytes.data() + file.at, data, static_cast<std::size_t>(count));
    file.at += count;
    return count;
}

sf_count_t Tell(void* user) {
    return Of(user).at;
}

struct SoundCloser {
    void operator()(SNDFILE* sound) const { sf_close(sound); }
};

SF_FORMAT_INFO FormatInfo(int command, int index) {
    SF_FORMAT_INFO info{};
    // The index goes in through the format field, and libsndfile replaces it with the format's
    // code.
    info.format = index;
    sf_command(nullptr, command, &info, sizeof info);
    return info;
}

int Count(int command) {
    int count = 0;
    sf_command(nullptr, command, &count, sizeof count);
    return count;
}

// A tenth of a second of a 440 Hz tone, or nothing when libsndfile cannot write the format.
std::string Written(int format, int channels, int rate) {
    SF_INFO info{};
    info.format = format;
    info.channels = channels;
    info.samplerate = rate;
    if (!sf_format_check(&info)) {
        return {};
    }
    // Declared before the sound, so that on an early return the sound is closed while the file
    // still exists.
    MemoryFile file;
    SF_VIRTUAL_IO io{&Length, &Seek, &Read, &Write, &Tell};
    std::unique_ptr<SNDFILE, SoundCloser> sound(sf_open_virtual(&io, SFM_WRITE, &info, &file));
    if (!sound) {
        return {};
    }
    // At a rate of 8000 this is 800 frames, or 1600 samples for two channels.
    const int frames = rate / 10;
    std::vector<float> samples(static_cast<std::size_t>(frames * channels));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The whole-number division gives all channels of a frame the same time: samples 0 and 1
        // of a stereo sound are both at zero.
        const double t = static_cast<double>(i / static_cast<std::size_t>(channels)) / rate;
        samples[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 440 * t));
    }
    if (sf_writef_float(sound.get(), samples.data(), frames) != frames) {
        return {};
    }
    // Closing completes the file, so it must come before the bytes are moved out.
    sound.reset();
    return std::move(file.bytes);
}

// "AIFF (Apple/SGI)" gives "aiff-apple-sgi".
std::string FileNamePart(const char* text) {
    std::string part;
    for (const char* c = text; *c != '\0'; ++c) {
        // The character functions are undefined for negative values, which a plain char may hold.
        const auto letter = static_cast<unsigned char>(*c);
        if (std::isalnum(letter)) {
            part += static_cast<char>(std::tolower(letter));
        } else if (!part.empty() && part.back() != '-') {
            part += '-';
        }
    }
    // A closing bracket at the end of a name leaves a dash, which is dropped here.
    if (!part.empty() && part.back() == '-') {
        part.pop_back();
    }
    return part;
}

}  // namespace

std::vector<Seed> SoundSeeds() {
    std::vector<Seed> seeds;
    const int majors = Count(SFC_GET_FORMAT_MAJOR_COUNT);
    const int subtypes = Count(SFC_GET_FORMAT_SUBTYPE_COUNT);
    for (int m = 0; m < majors; ++m) {
        const SF_FORMAT_INFO major = FormatInfo(SFC_GET_FORMAT_MAJOR, m);
        if (major.format == SF_FORMAT_SD2) {
            // Its header lives in a resource fork that libsndfile writes as the file "._" in the
            // working folder, beside whatever is written in memory; the sound alone is no SD2.
            continue;
        }
        for (int s = 0; s < subtypes; ++s) {
            const SF_FORMAT_INFO subtype = FormatInfo(SFC_GET_FORMAT_SUBTYPE, s);
            for (const int channels : {1, 2}) {
                std::string bytes = Written(major.format | subtype.format, channels, 8000);
                if (bytes.empty()) {
                    continue;
                }
                // Only what the decoder takes seeds it.
                try {
                    // The decoded clip is discarded; only whether it throws matters.
                    engine::AudioClip::Decode("seed", bytes);
                } catch (const engine::ContentError&) {
                    continue;
                }
                // SoundBundle in make_seeds.cpp searches for the "-1ch." in this name, so the two
                // must change together.
                seeds.push_back({FileNamePart(major.name) + "-" + FileNamePart(subtype.name) + "-" +
                                     std::to_string(channels) + "ch." + major.extension,
                                 std::move(bytes)});
            }
        }
    }
    return seeds;
}

}  // namespace fuzz_seeds
