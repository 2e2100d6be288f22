#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "platform/render.h"
#include "platform/render/glyph_alphas.h"
#include "platform/render/span_blend.h"
#include "platform/ui.h"

namespace engine {

namespace {

// A 2-D affine map, local space to screen pixels (y up), taken from a world matrix.
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;  // x' = a x + c y + tx, y' = b x + d y + ty

    static Affine From(const Matrix4x4& m) {
        return {m[0][0], m[0][1], m[1][0], m[1][1], m[3][0], m[3][1]};
    }
    Vector2 operator()(const Vector2& p) const {
        return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty};
    }
    // nullopt when the map squashes everything onto a line (a zero scale).
    std::optional<Affine> Inverse() const {
        const float det = a * d - b * c;
        if (std::abs(det) < 1e-12f) {
            return std::nullopt;
        }
        Affine inv{d / det, -b / det, -c / det, a / det, 0, 0};
        inv.tx = -(inv.a * tx + inv.c * ty);
        inv.ty = -(inv.b * tx + inv.d * ty);
        return inv;
    }
};

// The screen rectangle that holds area (local space) once mapped.
Rect ScreenBounds(const Affine& toScreen, const Rect& area) {
    Vector2 lo(1e30f), hi(-1e30f);
    for (const Vector2& corner :
         {area.min(), area.max(), Vector2(area.x, area.max().y), Vector2(area.max().x, area.y)}) {
        lo = glm::min(lo, toScreen(corner));
        hi = glm::max(hi, toScreen(corner));
    }
    return Rect::MinMax(lo, hi);
}

Rect Union(const Rect& a, const Rect& b) {
    return Rect::MinMax(glm::min(a.min(), b.min()), glm::max(a.max(), b.max()));
}

std::string PathOf(const GameObject& object) {
    std::string path = object.name();
    for (const GameObject* above = object.parent(); above != nullptr; above = above->parent()) {
        path.insert(0, above->name() + "/");
    }
    return path;
}

// What the record holds of every element, whatever its kind.
DrawnElement Describe(DrawnElement::Kind kind, const Graphic& graphic, const DrawItem& item,
                      float colorAlpha) {
    DrawnElement drawn;
    drawn.kind = kind;
    drawn.path = PathOf(graphic.gameObject());
    drawn.alpha = colorAlpha * item.alpha;
    drawn.clip = item.clip;
    return drawn;
}

// The pixels whose centres fall inside a screen rectangle (y up): [x0, x1) x [y0, y1).
struct PixelBox {
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;

    bool empty() const { return x0 >= x1 || y0 >= y1; }
    PixelBox Rows(int lo, int hi) const { return {x0, x1, std::max(y0, lo), std::min(y1, hi)}; }
    PixelBox Union(const PixelBox& other) const {
        if (empty()) {
            return other;
        }
        if (other.empty()) {
            return *this;
        }
        return {std::min(x0, other.x0), std::max(x1, other.x1), std::min(y0, other.y0),
                std::max(y1, other.y1)};
    }
};

// Pixels whose centre lies in [lo, hi): from ceil(lo - 0.5) up to, not including, ceil(hi - 0.5).
PixelBox Cover(const Rect& bounds, int width, int height) {
    return {std::max(static_cast<int>(std::ceil(bounds.x - 0.5f)), 0),
            std::min(static_cast<int>(std::ceil(bounds.max().x - 0.5f)), width),
            std::max(static_cast<int>(std::ceil(bounds.y - 0.5f)), 0),
            std::min(static_cast<int>(std::ceil(bounds.max().y - 0.5f)), height)};
}

Color Tint(Color c, const Color& by, float alpha) {
    return {c.r * by.r, c.g * by.g, c.b * by.b, c.a * by.a * alpha};
}

// Pixels [lo, hi) of a row; none when lo >= hi.
struct Extent {
    int lo = 0, hi = 0;
    bool empty() const { return lo >= hi; }
};

constexpr std::uint8_t kNoColor[4] = {0, 0, 0, 0};

// Rows of the screen drawn together, so that each stays in the caches while every element on
// it is blended.
constexpr int kBandRows = 64;

}  // namespace

// Every element of a frame placed on the screen once, then drawn band by band.
struct UiRenderer::Frame {
    struct Element {
        enum class Kind { Flat, Shaded, Text };
        Kind kind = Kind::Flat;
        Image* image = nullptr;  // with the sprite it shows; none for a flat colour
        float itemAlpha = 1;
        Affine toScreen;
        Affine toLocal;
        bool axisAligned = true;
        Rect area;  // what is painted, local space
        PixelBox box;
        Color flatColor;  // of an image without a sprite
        SpanBlender flat;
        PixelBlock flatOnBackground{kNoColor};
        std::size_t quadBegin = 0, quadEnd = 0;
    };
    // A character's glyph image stretched over its quad.
    struct Quad {
        const GlyphImage* glyph = nullptr;
        Rect rect;
        PixelBox box;
        Color color;
        SpanColor bytes;                             // the colour's channel bytes
        float itemAlpha = 1;                         // the group alphas above
        const GlyphAlphas::Image* alphas = nullptr;  // the glyph's, when drawn straight
        int straightFrom = -1;    // the glyph column of the first pixel column, when they run on
        std::size_t columns = 0;  // where the glyph column of each pixel column starts in columns
    };

    RgbaImage* picture = nullptr;
    std::vector<Element> elements;
    std::vector<Quad> quads;
    std::vector<int> columns;
    GlyphAlphas glyphAlphas;
    // Fixed-point alpha by coverage under the colour alpha and group alpha tableFor.
    std::uint16_t alphaOfCoverage[256] = {};
    std::pair<float, float> tableFor{-1.0f, -1.0f};
    PixelBlock background{kNoColor};
    // What the band's rows hold drawn so far; the rest of each is background still to be set.
    std::array<Extent, kBandRows> drawn;
    int bandLo = 0;

    void Clear(RgbaImage& target) {
        glyphAlphas.Trim();
        picture = &target;
        elements.clear();
        quads.clear();
        columns.clear();
    }

    // Draws band after band of the picture over the background.
    void Draw(const Color& backdrop) {
        std::uint8_t rgba[4];
        StoreTexel(rgba, backdrop);
        background = PixelBlock(rgba);
        for (Element& element : elements) {
            std::uint8_t over[4];
            std::memcpy(over, rgba, 4);
            element.flat.Blend(over, 1);
            element.flatOnBackground = PixelBlock(over);
        }
        const int height = picture->height;
        for (int top = 0; top < height; top += kBandRows) {
            const int bottom = std::min(top + kBandRows, height);
            Prefetch(bottom, std::min(bottom + kBandRows, height));
            DrawRows(height - bottom, height - top);
        }
    }

    PixelBox Bounds(const Affine& toScreen, const Rect& area, const Rect& clip) const {
        return Cover(ScreenBounds(toScreen, area).Intersect(clip), picture->width, picture->height);
    }

    // Adds an element that paints area (local space) within clip (screen) unless nothing shows.
    Element* Place(Element::Kind kind, const Affine& toScreen, const Rect& area, const Rect& clip,
                   float itemAlpha) {
        if (area.width <= 0 || area.height <= 0) {
            return nullptr;
        }
        const auto toLocal = toScreen.Inverse();
        if (!toLocal) {
            return nullptr;
        }
        Element& element = elements.emplace_back();
        element.kind = kind;
        element.itemAlpha = itemAlpha;
        element.toScreen = toScreen;
        element.toLocal = *toLocal;
        element.axisAligned = toScreen.b == 0 && toScreen.c == 0;
        element.area = area;
        element.box = Bounds(toScreen, area, clip);
        return &element;
    }

    // Adds what it draws to record, when given.
    void PlaceImage(Image& image, const DrawItem& item, const Rect& clip, DrawRecord* record) {
        const RectTransform& rect = image.rectTransform();
        const Affine toScreen = Affine::From(rect.localToWorldMatrix());
        Rect area = rect.rect();
        area.width *= image.fillAmount();
        const Color tint = image.color();
        if (record != nullptr) {
            DrawnElement& drawn = record->elements.emplace_back(
                Describe(DrawnElement::Kind::Image, image, item, tint.a));
            drawn.rect = ScreenBounds(toScreen, area);
        }
        const Sprite* sprite = image.sprite().get();
        const bool flat = sprite == nullptr || sprite->rect().width <= 0 ||
                          sprite->rect().height <= 0 || sprite->atlas().pixels().empty();
        Element* element = Place(flat && toScreen.b == 0 && toScreen.c == 0 ? Element::Kind::Flat
                                                                            : Element::Kind::Shaded,
                                 toScreen, area, clip, item.alpha);
        if (element == nullptr) {
            return;
        }
        element->image = flat ? nullptr : &image;
        element->flatColor = Tint({1, 1, 1, 1}, tint, item.alpha);
        element->flat = SpanBlender(SpanColor::Of(element->flatColor));
    }

    void PlaceText(Text& text, const DrawItem& item, const Rect& clip, DrawRecord* record) {
        const TextLayout& layout = text.layout();
        const Affine toScreen = Affine::From(text.rectTransform().localToWorldMatrix());
        FontLibrary& fonts = FontLibrary::Instance();
        DrawnElement* drawn = nullptr;
        if (record != nullptr) {
            drawn = &record->elements.emplace_back(
                Describe(DrawnElement::Kind::Text, text, item, text.color().a));
            drawn->rect = ScreenBounds(toScreen, text.rectTransform().rect());
            drawn->text = text.text();
        }
        Element* element = nullptr;
        auto placeQuad = [&](const CharQuad& quad) {
            if (quad.rect.width <= 0 || quad.face < 0) {
                return;
            }
            if (drawn != nullptr) {
                const Rect bounds = ScreenBounds(toScreen, quad.rect);
                drawn->glyphBounds =
                    drawn->glyphBounds ? Union(*drawn->glyphBounds, bounds) : bounds;
            }
            const GlyphImage& glyph = fonts.Glyph(quad.face, quad.glyph, layout.fontSize);
            if (glyph.width <= 0 || glyph.height <= 0 || quad.rect.height <= 0) {
                return;
            }
            if (element == nullptr) {
                element = Place(Element::Kind::Text, toScreen, quad.rect, clip, item.alpha);
                if (element == nullptr) {
                    return;
                }
                element->box = {};
                element->quadBegin = quads.size();
            }
            Quad& placed = quads.emplace_back();
            placed.glyph = &glyph;
            placed.rect = quad.rect;
            placed.box = Bounds(toScreen, quad.rect, clip);
            placed.color = quad.color;
            placed.bytes = SpanColor::Of(quad.color);
            placed.itemAlpha = item.alpha;
            placed.columns = columns.size();
            element->box = element->box.Union(placed.box);
            if (element->axisAligned && !placed.box.empty()) {
                // The glyph column under each pixel centre, as the quad stretches the glyph.
                const float toGlyphX = static_cast<float>(glyph.width) / quad.rect.width;
                const Affine& inv = element->toLocal;
                for (int x = placed.box.x0; x < placed.box.x1; ++x) {
                    const float cx = static_cast<float>(x) + 0.5f;
                    const float local = inv.a * cx + inv.tx;
                    columns.push_back(std::clamp(static_cast<int>((local - quad.rect.x) * toGlyphX),
                                                 0, glyph.width - 1));
                }
                // A glyph drawn 1 to 1, as characters are, reads its rows straight.
                const int first = columns[placed.columns];
                bool straight = true;
                for (std::size_t k = placed.columns; k < columns.size(); ++k) {
                    straight =
                        straight && columns[k] == first + static_cast<int>(k - placed.columns);
                }
                placed.straightFrom = straight ? first : -1;
                if (straight && glyph.width <= 0xFFFF) {
                    placed.alphas = &glyphAlphas.Get(glyph, quad.color.a, item.alpha);
                }
            }
        };
        for (const CharQuad& quad : layout.quads) {
            placeQuad(quad);
        }
        for (const CharQuad& quad : layout.decorations) {
            placeQuad(quad);
        }
        if (element != nullptr) {
            element->quadEnd = quads.size();
        }
    }

  private:
    // The rows [lo, hi) (y up) of every element, in order, then the background where none drew.
    void DrawRows(int lo, int hi) {
        bandLo = lo;
        std::fill(drawn.begin(), drawn.begin() + (hi - lo), Extent{});
        for (const Element& element : elements) {
            const PixelBox box = element.box.Rows(lo, hi);
            if (box.empty()) {
                continue;
            }
            switch (element.kind) {
                case Element::Kind::Flat:
                    for (int y = box.y0; y < box.y1; ++y) {
                        // Over the bare background the result is one colour.
                        const Extent over = Reach(y, box.x0, box.x1, element.flatOnBackground);
                        element.flat.Blend(Row(y) + static_cast<std::size_t>(over.lo) * 4,
                                           static_cast<std::size_t>(over.hi - over.lo));
                    }
                    break;
                case Element::Kind::Shaded:
                    for (int y = box.y0; y < box.y1; ++y) {
                        Reach(y, box.x0, box.x1, background);
                    }
                    DrawShaded(element, box);
                    break;
                case Element::Kind::Text:
                    for (std::size_t q = element.quadBegin; q < element.quadEnd; ++q) {
                        DrawQuad(element, quads[q], lo, hi);
                    }
                    break;
            }
        }
        for (int y = lo; y < hi; ++y) {
            Reach(y, 0, picture->width, background);
        }
    }

    // Makes pixels [x0, x1) of row y part of what is drawn: those that were not yet are set to
    // fresh, the gap between them and what is drawn to the background. Returns the pixels of
    // [x0, x1) that were drawn already.
    Extent Reach(int y, int x0, int x1, const PixelBlock& fresh) {
        Extent& done = drawn[static_cast<std::size_t>(y - bandLo)];
        if (x0 < x1 && done.lo <= x0 && x1 <= done.hi) {
            return {x0, x1};  // the usual case of what is drawn over others
        }
        return Widen(done, y, x0, x1, fresh);
    }

    Extent Widen(Extent& done, int y, int x0, int x1, const PixelBlock& fresh) {
        std::uint8_t* row = Row(y);
        auto set = [row](int from, int to, const PixelBlock& block) {
            if (from < to) {
                FillSpan(row + static_cast<std::size_t>(from) * 4,
                         static_cast<std::size_t>(to - from), block);
            }
        };
        if (x0 >= x1) {
            return {};
        }
        if (done.empty()) {
            set(x0, x1, fresh);
            done = {x0, x1};
            return {};
        }
        set(x0, std::min(x1, done.lo), fresh);
        set(x1, done.lo, background);
        set(std::max(x0, done.hi), x1, fresh);
        set(done.hi, x0, background);
        const Extent over{std::max(x0, done.lo), std::min(x1, done.hi)};
        done = {std::min(done.lo, x0), std::max(done.hi, x1)};
        return over.empty() ? Extent{} : over;
    }

    // Asks for picture rows [top, bottom) (from the top) to be brought into the caches for
    // writing while the band above them is drawn: elements write a band's rows piece by piece,
    // too scattered for the processor to see the stream by itself.
    void Prefetch(int top, int bottom) const {
        if (top >= bottom) {
            return;
        }
        const std::uint8_t* begin = picture->Texel(0, top);
        const std::size_t bytes =
            static_cast<std::size_t>(bottom - top) * static_cast<std::size_t>(picture->width) * 4;
        for (std::size_t i = 0; i < bytes; i += 64) {
            __builtin_prefetch(begin + i, 1);
        }
    }

    // Row y (up from the bottom of the screen) of the picture.
    std::uint8_t* Row(int y) const { return picture->Texel(0, picture->height - 1 - y); }

    // Shades every pixel of box whose centre falls inside area, in the element's local space.
    template <class Shade>
    void Fill(const Element& element, const Rect& area, const PixelBox& box, Shade&& shade) {
        const Affine& inv = element.toLocal;
        for (int y = box.y0; y < box.y1; ++y) {
            const float cy = static_cast<float>(y) + 0.5f;
            std::uint8_t* row = Row(y);
            for (int x = box.x0; x < box.x1; ++x) {
                const float cx = static_cast<float>(x) + 0.5f;
                if (element.axisAligned) {
                    // The bounds are the area itself: every pixel in them is inside.
                    BlendPixel(
                        row + static_cast<std::size_t>(x) * 4,
                        SpanColor::Of(shade(Vector2(inv.a * cx + inv.tx, inv.d * cy + inv.ty))));
                    continue;
                }
                const Vector2 local = inv(Vector2(cx, cy));
                if (area.Contains(local)) {
                    BlendPixel(row + static_cast<std::size_t>(x) * 4, SpanColor::Of(shade(local)));
                }
            }
        }
    }

    void DrawShaded(const Element& element, const PixelBox& box) {
        if (element.image == nullptr) {
            Fill(element, element.area, box, [&](const Vector2&) { return element.flatColor; });
            return;
        }
        const Image& image = *element.image;
        const Rect full = image.rectTransform().rect();
        const Color tint = image.color();
        const Sprite& sprite = *image.sprite();
        const PixelRect& source = sprite.rect();
        const SpriteAtlas& atlas = sprite.atlas();
        const std::vector<std::uint8_t>& pixels = atlas.pixels();
        const float itemAlpha = element.itemAlpha;
        Fill(element, element.area, box, [&](const Vector2& local) {
            const float u = (local.x - full.x) / full.width;
            const float v = (full.max().y - local.y) / full.height;  // from the top, as rows go
            const int sx =
                std::clamp(static_cast<int>(std::floor(u * static_cast<float>(source.width))), 0,
                           source.width - 1);
            const int sy =
                std::clamp(static_cast<int>(std::floor(v * static_cast<float>(source.height))), 0,
                           source.height - 1);
            const int tx = std::clamp(source.x + sx, 0, atlas.width() - 1);
            const int ty = std::clamp(source.y + sy, 0, atlas.height() - 1);
            const std::uint8_t* p =
                &pixels[(static_cast<std::size_t>(ty) * static_cast<std::size_t>(atlas.width()) +
                         static_cast<std::size_t>(tx)) *
                        4];
            const Color texel{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
            return Tint(texel, tint, itemAlpha);
        });
    }

    void DrawQuad(const Element& element, const Quad& quad, int lo, int hi) {
        const PixelBox box = quad.box.Rows(lo, hi);
        if (box.empty()) {
            return;
        }
        const GlyphImage& glyph = *quad.glyph;
        const float toGlyphY = static_cast<float>(glyph.height) / quad.rect.height;
        const float top = quad.rect.max().y;
        const Affine& inv = element.toLocal;
        if (!element.axisAligned) {
            for (int y = box.y0; y < box.y1; ++y) {
                Reach(y, box.x0, box.x1, background);
            }
            const float toGlyphX = static_cast<float>(glyph.width) / quad.rect.width;
            Fill(element, quad.rect, box, [&](const Vector2& local) {
                const int gx = std::clamp(static_cast<int>((local.x - quad.rect.x) * toGlyphX), 0,
                                          glyph.width - 1);
                const int gy =
                    std::clamp(static_cast<int>((top - local.y) * toGlyphY), 0, glyph.height - 1);
                Color c = quad.color;
                c.a *= CoverageAt(glyph, gx, gy) / 255.0f * element.itemAlpha;
                return c;
            });
            return;
        }
        const std::uint16_t* alphaOf = AlphaTable(quad);
        const std::uint8_t* rgba = quad.bytes.rgba;
        const int* columnsOf =
            &columns[quad.columns + static_cast<std::size_t>(box.x0 - quad.box.x0)];
        const int width = box.x1 - box.x0;
        for (int y = box.y0; y < box.y1; ++y) {
            const float local = inv.d * (static_cast<float>(y) + 0.5f) + inv.ty;
            const int gy =
                std::clamp(static_cast<int>((top - local) * toGlyphY), 0, glyph.height - 1);
            const std::uint8_t* coverage = &glyph.coverage[static_cast<std::size_t>(gy) *
                                                           static_cast<std::size_t>(glyph.width)];
            Reach(y, box.x0, box.x1, background);
            std::uint8_t* pixel = Row(y) + static_cast<std::size_t>(box.x0) * 4;
            if (quad.alphas != nullptr) {
                // The glyph's own columns from box.x0 on, less the row's blank ends.
                const GlyphAlphas::Image& image = *quad.alphas;
                const int offset = quad.straightFrom + (box.x0 - quad.box.x0);
                const auto row = static_cast<std::size_t>(gy);
                const int first = std::max<int>(image.first[row], offset);
                const int last = std::min<int>(image.last[row], offset + width);
                if (first < last) {
                    BlendPixels(pixel + static_cast<std::size_t>(first - offset) * 4,
                                &image.alphas[row * static_cast<std::size_t>(image.width) +
                                              static_cast<std::size_t>(first)],
                                static_cast<std::size_t>(last - first), rgba);
                }
                continue;
            }
            // A piece of the row at a time: its alphas gathered, then blended.
            constexpr int kPiece = 64;
            std::uint16_t alphas[kPiece];
            for (int from = 0; from < width; from += kPiece) {
                const int count = std::min(kPiece, width - from);
                if (quad.straightFrom >= 0) {
                    const std::uint8_t* run =
                        coverage + quad.straightFrom + (box.x0 - quad.box.x0) + from;
                    for (int i = 0; i < count; ++i) {
                        alphas[i] = alphaOf[run[i]];
                    }
                } else {
                    for (int i = 0; i < count; ++i) {
                        alphas[i] = alphaOf[coverage[columnsOf[from + i]]];
                    }
                }
                // A glyph's rows mostly begin and end blank, which draws nothing.
                int first = 0;
                int last = count;
                while (first < last && alphas[first] == 0) {
                    ++first;
                }
                while (last > first && alphas[last - 1] == 0) {
                    --last;
                }
                BlendPixels(pixel + static_cast<std::size_t>(from + first) * 4, alphas + first,
                            static_cast<std::size_t>(last - first), rgba);
            }
        }
    }

    static std::uint8_t CoverageAt(const GlyphImage& glyph, int gx, int gy) {
        return glyph.coverage[static_cast<std::size_t>(gy) * static_cast<std::size_t>(glyph.width) +
                              static_cast<std::size_t>(gx)];
    }

    // The fixed-point alpha of each coverage value under the quad's alpha.
    const std::uint16_t* AlphaTable(const Quad& quad) {
        if (tableFor != std::pair{quad.color.a, quad.itemAlpha}) {
            tableFor = {quad.color.a, quad.itemAlpha};
            CoverageAlphas(quad.color.a, quad.itemAlpha, alphaOfCoverage);
        }
        return alphaOfCoverage;
    }
};

UiRenderer::UiRenderer(Engine& engine) : engine_(&engine), frame_(std::make_unique<Frame>()) {}
UiRenderer::~UiRenderer() = default;
UiRenderer::UiRenderer(UiRenderer&&) noexcept = default;
UiRenderer& UiRenderer::operator=(UiRenderer&&) noexcept = default;

RgbaImage UiRenderer::Render() {
    RgbaImage picture;
    RenderInto(picture);
    return picture;
}

RgbaImage UiRenderer::Render(DrawRecord& record) {
    RgbaImage picture;
    RenderInto(picture, &record);
    return picture;
}

void UiRenderer::RenderInto(RgbaImage& picture, DrawRecord* record) {
    EventSystem& events = EventSystem::current();
    events.LayoutNow();
    const Vector2 size = events.screenSize();
    const int width = static_cast<int>(size.x);
    const int height = static_cast<int>(size.y);
    if (!picture.wellFormed() || picture.width != width || picture.height != height) {
        picture = RgbaImage(width, height, background_);
    }
    if (record != nullptr) {
        *record = DrawRecord{};
        record->screenWidth = width;
        record->screenHeight = height;
    }
    Frame& frame = *frame_;
    frame.Clear(picture);
    const Rect screen{0, 0, size.x, size.y};
    for (const DrawItem& item : CollectDrawList(*engine_)) {
        const Rect clip = item.clip ? item.clip->Intersect(screen) : screen;
        if (auto* image = dynamic_cast<Image*>(item.graphic)) {
            frame.PlaceImage(*image, item, clip, record);
        } else if (auto* text = dynamic_cast<Text*>(item.graphic)) {
            frame.PlaceText(*text, item, clip, record);
        }
    }
    frame.Draw(background_);
}

ScreenRecorder::ScreenRecorder(Engine& engine)
    : engine_(&engine),
      renderer_(engine),
      hook_(engine.AddFrameHook(FramePhase::Render, [this] { renderer_.RenderInto(lastFrame_); })) {
}

ScreenRecorder::~ScreenRecorder() = default;

}  // namespace engine
