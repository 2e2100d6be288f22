/*
 * Turns text into glyphs with advances, and glyphs into coverage images. A font name resolves to a
 * chain of face indexes; Shape gives each character to the first face in the chain that has it and
 * shapes runs of one face with HarfBuzz. The face index and glyph in each result are what Glyph
 * takes to render the image with FreeType. Faces are only ever appended, so an index stays valid
 * for the life of the library, and resolved chains, opened paths and rendered glyphs are cached,
 * failures included.
 */
#include "platform/ui/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <stdexcept>

#include "platform/log.h"

namespace engine {

namespace {

// Where the font packages put their files, newest layout first.
constexpr std::array<const char*, 3> kSansPaths = {
    "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
    "/usr/share/fonts/liberation/LiberationSans-Regular.ttf",
};
// Tried in order. These are collections of several faces; FontFace opens the one at index 0.
constexpr std::array<const char*, 2> kCjkPaths = {
    "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
    "/usr/share/fonts/wqy-microhei/wqy-microhei.ttc",
};

std::string FirstExisting(const auto& paths) {
    for (const char* path : paths) {
        // With an error code, a path that can't be examined counts as absent instead of throwing.
        std::error_code error;
        if (std::filesystem::is_regular_file(path, error)) {
            return path;
        }
    }
    return {};
}

std::string Hex(char32_t code) {
    char buffer[16];
    // Pads to at least four digits: 0x41 gives U+0041, 0x1F600 gives U+1F600.
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(code));
    return buffer;
}

}  // namespace

// Must outlive the faces made from it. FontLibrary declares freetype_ before faces_, and members
// are destroyed in reverse order, so the faces close first.
struct FontLibrary::FreeTypeLibrary {
    FT_Library handle = nullptr;
    FreeTypeLibrary() {
        if (FT_Init_FreeType(&handle) != 0) {
            throw std::runtime_error("FreeType could not start");
        }
    }
    ~FreeTypeLibrary() { FT_Done_FreeType(handle); }
};

// One font file: its FreeType face for glyph images and its HarfBuzz font for shaping.
class FontFace {
  public:
    // A font file held in memory; bytes stay alive as long as the face.
    FontFace(FT_Library library, SharedBytes bytes, const std::string& label)
        : bytes_(std::move(bytes)) {
        // Both libraries read this memory in place, so the pointer comes from the member, which
        // lives as long as the face; the parameter has already been moved from.
        const auto* data = reinterpret_cast<const FT_Byte*>(bytes_.bytes.data());
        if (FT_New_Memory_Face(library, data, static_cast<FT_Long>(bytes_.bytes.size()), 0,
                               &face_) != 0) {
            throw std::runtime_error(label + " is not a font file FreeType can open");
        }
        hb_blob_t* blob =
            hb_blob_create(bytes_.bytes.data(), static_cast<unsigned int>(bytes_.bytes.size()),
                           HB_MEMORY_MODE_READONLY, nullptr, nullptr);
        hb_face_t* face = hb_face_create(blob, 0);
        // HarfBuzz objects are reference counted: the face keeps the blob and the font keeps the
        // face. Dropping our own references here leaves hb_font_destroy to free all three.
        hb_blob_destroy(blob);
        font_ = hb_font_create(face);
        hb_face_destroy(face);
        unitsPerEm_ = static_cast<float>(face_->units_per_EM);
    }

    FontFace(FT_Library library, const std::string& path) {
        if (FT_New_Face(library, path.c_str(), 0, &face_) != 0) {
            throw std::runtime_error("cannot open font file " + path);
        }
        hb_blob_t* blob = hb_blob_create_from_file_or_fail(path.c_str());
        if (blob == nullptr) {
            // The destructor doesn't run when a constructor throws, so the FreeType face is closed
            // by hand.
            FT_Done_Face(face_);
            throw std::runtime_error("cannot read font file " + path);
        }
        hb_face_t* face = hb_face_create(blob, 0);
        hb_blob_destroy(blob);
        font_ = hb_font_create(face);
        hb_face_destroy(face);
        unitsPerEm_ = static_cast<float>(face_->units_per_EM);
    }
    ~FontFace() {
        // Both close before bytes_ is released, as members are destroyed after this body.
        hb_font_destroy(font_);
        FT_Done_Face(face_);
    }
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    bool Has(char32_t code) const { return FT_Get_Char_Index(face_, code) != 0; }

    // Shapes a run this face covers; advances in pixels, one per code.
    void ShapeRun(const char32_t* codes, std::size_t count, int pixelSize, ShapedChar* out,
                  int faceIndex) {
        // Set on each call because one font serves all sizes. With 64 units to the pixel, an
        // advance of 640 means 10 pixels and fractions survive.
        hb_font_set_scale(font_, pixelSize * 64, pixelSize * 64);
        hb_buffer_t* buffer = hb_buffer_create();
        hb_buffer_add_utf32(buffer, reinterpret_cast<const std::uint32_t*>(codes),
                            static_cast<int>(count), 0, static_cast<int>(count));
        // Takes script and direction from the text itself. A right-to-left run returns its glyphs
        // in reverse, which is harmless below as results are stored by cluster, not by glyph
        // order.
        hb_buffer_guess_segment_properties(buffer);
        // The range from 0 to the largest unsigned value covers the whole run.
        static const hb_feature_t kNoLigatures[] = {
            {HB_TAG('l', 'i', 'g', 'a'), 0, 0, static_cast<unsigned>(-1)},
            {HB_TAG('c', 'l', 'i', 'g'), 0, 0, static_cast<unsigned>(-1)},
        };
        hb_shape(font_, buffer, kNoLigatures, 2);
        unsigned int glyphCount = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &glyphCount);
        const hb_glyph_position_t* position = hb_buffer_get_glyph_positions(buffer, &glyphCount);
        // Gives every code its face first, so one that gets no glyph below still has a defined
        // entry with no advance.
        for (std::size_t i = 0; i < count; ++i) {
            out[i] = {faceIndex, 0, 0};
        }
        // A cluster names the first code it stands for; codes merged into it draw nothing.
        for (unsigned int g = 0; g < glyphCount; ++g) {
            const std::size_t at = info[g].cluster;
            if (at < count) {
                // The first glyph of a cluster is kept and further ones add only their advance:
                // two glyphs in cluster 3 with advances 512 and 128 leave the first glyph and 8 +
                // 2 = 10 pixels in out[3].
                if (out[at].glyph == 0) {
                    out[at].glyph = info[g].codepoint;
                }
                out[at].advance += static_cast<float>(position[g].x_advance) / 64.0f;
            }
        }
        hb_buffer_destroy(buffer);
    }

    std::pair<float, float> VerticalMetrics(int pixelSize) const {
        // Font units to pixels: with 1000 units per em, an ascender of 900 and a descender of
        // -200, size 20 gives 18 and 4. FreeType's descender is negative below the baseline, hence
        // the sign change.
        const float scale = static_cast<float>(pixelSize) / unitsPerEm_;
        return {static_cast<float>(face_->ascender) * scale,
                -static_cast<float>(face_->descender) * scale};
    }

    GlyphImage Render(std::uint32_t glyph, int pixelSize) {
        GlyphImage image;
        if (FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(pixelSize)) != 0 ||
            FT_Load_Glyph(face_, glyph, FT_LOAD_RENDER) != 0) {
            // A glyph that can't be loaded yields an empty image of size 0 by 0, not an error.
            return image;
        }
        const FT_GlyphSlot slot = face_->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        image.width = static_cast<int>(bitmap.width);
        image.height = static_cast<int>(bitmap.rows);
        image.left = slot->bitmap_left;
        image.top = slot->bitmap_top;
        image.coverage.resize(static_cast<std::size_t>(image.width) *
                              static_cast<std::size_t>(image.height));
        // Copied row by row because pitch, the distance between rows in bytes, may be larger than
        // the width; the result is tightly packed.
        for (int y = 0; y < image.height; ++y) {
            const unsigned char* row =
                bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
            std::copy(row, row + image.width,
                      image.coverage.begin() + static_cast<std::ptrdiff_t>(y) * image.width);
        }
        return image;
    }

  private:
    // Stays empty for a face opened from a path.
    SharedBytes bytes_;
    FT_Face face_ = nullptr;
    hb_font_t* font_ = nullptr;
    float unitsPerEm_ = 1000;
};

FontLibrary& FontLibrary::Instance() {
    static FontLibrary library;
    return library;
}

FontLibrary::FontLibrary() : freetype_(std::make_unique<FreeTypeLibrary>()) {}
// Defined here, where FontFace and FreeTypeLibrary are complete types, as unique_ptr needs to
// delete them.
FontLibrary::~FontLibrary() = default;

// Returns the index in faces_, or -1. The failure is stored too, so a bad file is tried and logged
// once.
int FontLibrary::OpenFace(const std::string& path) {
    if (auto found = facesByPath_.find(path); found != facesByPath_.end()) {
        return found->second;
    }
    int index = -1;
    try {
        faces_.push_back(std::make_unique<FontFace>(freetype_->handle, path));
        index = static_cast<int>(faces_.size()) - 1;
    } catch (const std::exception& error) {
        Log::Error(std::string("Font: ") + error.what());
    }
    facesByPath_.emplace(path, index);
    return index;
}

void FontLibrary::AddFont(const std::string& key, SharedBytes bytes) {
    if (facesByKey_.contains(key)) {
        return;
    }
    // HarfBuzz takes the length as an unsigned int, so a larger size would be cut off in the cast.
    if (bytes.bytes.size() > static_cast<std::size_t>(std::numeric_limits<unsigned int>::max())) {
        throw std::runtime_error(key + " is too large for a font file");
    }
    // If this throws, neither faces_ nor facesByKey_ has changed, and the key remains free.
    faces_.push_back(std::make_unique<FontFace>(freetype_->handle, std::move(bytes), key));
    facesByKey_.emplace(key, static_cast<int>(faces_.size()) - 1);
}

const std::vector<int>& FontLibrary::FacesFor(std::string_view fontName) {
    // Resolved names are answered first, so a font must be added before its key is first used. Map
    // entries don't move, so the returned reference stays valid while other names are added.
    if (auto found = chains_.find(fontName); found != chains_.end()) {
        return found->second;
    }
    if (auto added = facesByKey_.find(fontName); added != facesByKey_.end()) {
        std::vector<int> chain = {added->second};
        if (const std::string cjk = FirstExisting(kCjkPaths); !cjk.empty()) {
            if (const int face = OpenFace(cjk); face >= 0 && face != added->second) {
                chain.push_back(face);
            }
        }
        return chains_.emplace(std::string(fontName), std::move(chain)).first->second;
    }
    std::string primary;
    // These names go straight to the sans font without a warning; any other name is tried as a
    // file path.
    if (fontName != "Arial.ttf" && fontName != "Arial" && !fontName.empty()) {
        std::error_code error;
        if (std::filesystem::is_regular_file(std::string(fontName), error)) {
            primary = std::string(fontName);
        } else {
            Log::Warning("Font: no font file for '" + std::string(fontName) + "', using Arial.ttf");
        }
    }
    if (primary.empty()) {
        primary = FirstExisting(kSansPaths);
    }
    std::vector<int> chain;
    for (const std::string& path : {primary, FirstExisting(kCjkPaths)}) {
        if (path.empty()) {
            continue;
        }
        const int face = OpenFace(path);
        // Drops repeats: when the name is itself the path of the CJK font, both entries open the
        // same face.
        if (face >= 0 && std::find(chain.begin(), chain.end(), face) == chain.end()) {
            chain.push_back(face);
        }
    }
    if (chain.empty()) {
        Log::Error("Font: no font could be opened for '" + std::string(fontName) +
                   "'; texts draw nothing");
    }
    // Even an empty chain is stored, so the messages above come once per name.
    return chains_.emplace(std::string(fontName), std::move(chain)).first->second;
}

std::vector<ShapedChar> FontLibrary::Shape(std::string_view fontName, const std::u32string& codes,
                                           int pixelSize) {
    const std::vector<int>& chain = FacesFor(fontName);
    std::vector<ShapedChar> shaped(codes.size());
    std::vector<int> faceOf(codes.size(), -1);
    for (std::size_t i = 0; i < codes.size(); ++i) {
        for (int face : chain) {
            if (faces_[static_cast<std::size_t>(face)]->Has(codes[i])) {
                faceOf[i] = face;
                break;
            }
        }
        const bool control = codes[i] < 0x20;
        // Control characters such as a newline need no glyph and aren't reported. The insert
        // succeeds only the first time, which limits the warning to one per character.
        if (faceOf[i] < 0 && !control && reportedMissing_.insert(codes[i]).second) {
            Log::Warning("Font: no font has a glyph for " + Hex(codes[i]) + "; it is skipped");
        }
    }
    // Runs of one face, broken at control characters, are shaped together so kerning applies.
    for (std::size_t begin = 0; begin < codes.size();) {
        // For A, B, newline, C in one face, the runs are [0, 2), [2, 3) and [3, 4): a control
        // character ends the run before it and stands alone.
        std::size_t end = begin + 1;
        while (end < codes.size() && faceOf[end] == faceOf[begin] && codes[end] >= 0x20 &&
               codes[begin] >= 0x20) {
            ++end;
        }
        // Skipped runs keep the default entry, face -1 and no advance, so the result still has one
        // entry per code.
        if (faceOf[begin] >= 0 && codes[begin] >= 0x20) {
            faces_[static_cast<std::size_t>(faceOf[begin])]->ShapeRun(
                codes.data() + begin, end - begin, pixelSize, shaped.data() + begin, faceOf[begin]);
        }
        begin = end;
    }
    return shaped;
}

std::pair<float, float> FontLibrary::VerticalMetrics(std::string_view fontName, int pixelSize) {
    const std::vector<int>& chain = FacesFor(fontName);
    if (chain.empty()) {
        // Without a face, lines still get a height: 18 above and 4 below the baseline at size 20.
        return {static_cast<float>(pixelSize) * 0.9f, static_cast<float>(pixelSize) * 0.2f};
    }
    // Only the primary face counts, so characters from a fallback font don't change the line
    // height.
    return faces_[static_cast<std::size_t>(chain.front())]->VerticalMetrics(pixelSize);
}

const GlyphImage& FontLibrary::Glyph(int face, std::uint32_t glyph, int pixelSize) {
    const auto key = std::make_tuple(face, glyph, pixelSize);
    if (auto found = glyphs_.find(key); found != glyphs_.end()) {
        return found->second;
    }
    GlyphImage image;
    // An index out of range, such as the -1 of a character no font has, gets an empty image,
    // cached like the others.
    if (face >= 0 && static_cast<std::size_t>(face) < faces_.size()) {
        image = faces_[static_cast<std::size_t>(face)]->Render(glyph, pixelSize);
    }
    return glyphs_.emplace(key, std::move(image)).first->second;
}

}  // namespace engine
