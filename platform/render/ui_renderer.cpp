#include <algorithm>
#include <cmath>

#include "platform/render.h"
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

class Painter {
  public:
    explicit Painter(RgbaImage& target) : target_(target) {}

    // Shades every pixel whose centre falls inside area (local space) and the clip (screen).
    template <class Shade>
    void Fill(const Affine& toScreen, const Rect& area, const Rect& clip, Shade&& shade) {
        if (area.width <= 0 || area.height <= 0) {
            return;
        }
        const auto toLocal = toScreen.Inverse();
        if (!toLocal) {
            return;
        }
        const Rect bounds = ScreenBounds(toScreen, area).Intersect(clip);
        // Pixels whose centre lies in [lo, hi): from ceil(lo - 0.5) up to, not including, ceil(hi -
        // 0.5).
        const int x0 = std::max(static_cast<int>(std::ceil(bounds.x - 0.5f)), 0);
        const int x1 = std::min(static_cast<int>(std::ceil(bounds.max().x - 0.5f)), target_.width);
        const int y0 = std::max(static_cast<int>(std::ceil(bounds.y - 0.5f)), 0);
        const int y1 = std::min(static_cast<int>(std::ceil(bounds.max().y - 0.5f)), target_.height);
        const Affine& inv = *toLocal;
        const bool axisAligned = toScreen.b == 0 && toScreen.c == 0;
        for (int y = y0; y < y1; ++y) {
            const float cy = static_cast<float>(y) + 0.5f;
            for (int x = x0; x < x1; ++x) {
                const float cx = static_cast<float>(x) + 0.5f;
                if (axisAligned) {
                    // The bounds are the area itself: every pixel in them is inside.
                    Blend(x, y, shade(Vector2(inv.a * cx + inv.tx, inv.d * cy + inv.ty)));
                    continue;
                }
                const Vector2 local = inv(Vector2(cx, cy));
                if (area.Contains(local)) {
                    Blend(x, y, shade(local));
                }
            }
        }
    }

  private:
    // Straight-alpha source over the target; y counts up from the bottom of the screen.
    void Blend(int x, int y, const Color& src) {
        if (src.a <= 0) {
            return;
        }
        const std::size_t row = static_cast<std::size_t>(target_.height - 1 - y);
        std::uint8_t* p = &target_.pixels[(row * static_cast<std::size_t>(target_.width) +
                                           static_cast<std::size_t>(x)) *
                                          4];
        const float a = std::min(src.a, 1.0f);
        const float keep = 1 - a;
        const float channels[3] = {src.r, src.g, src.b};
        for (int i = 0; i < 3; ++i) {
            const float out =
                std::clamp(channels[i], 0.0f, 1.0f) * 255.0f * a + static_cast<float>(p[i]) * keep;
            p[i] = static_cast<std::uint8_t>(out + 0.5f);
        }
        p[3] = static_cast<std::uint8_t>(a * 255.0f + static_cast<float>(p[3]) * keep + 0.5f);
    }

    RgbaImage& target_;
};

Color Tint(Color c, const Color& by, float alpha) {
    return {c.r * by.r, c.g * by.g, c.b * by.b, c.a * by.a * alpha};
}

// Adds what it draws to record, when given.
void DrawImage(Painter& painter, Image& image, const DrawItem& item, const Rect& clip,
               DrawRecord* record) {
    const RectTransform& rect = image.rectTransform();
    const Affine toScreen = Affine::From(rect.localToWorldMatrix());
    const Rect full = rect.rect();
    Rect area = full;
    area.width *= image.fillAmount();
    const Color tint = image.color();
    if (record != nullptr) {
        DrawnElement& drawn =
            record->elements.emplace_back(Describe(DrawnElement::Kind::Image, image, item, tint.a));
        drawn.rect = ScreenBounds(toScreen, area);
    }
    const Sprite* sprite = image.sprite().get();
    if (sprite == nullptr || sprite->rect().width <= 0 || sprite->rect().height <= 0 ||
        sprite->atlas().pixels().empty()) {
        const Color flat = Tint({1, 1, 1, 1}, tint, item.alpha);
        painter.Fill(toScreen, area, clip, [&](const Vector2&) { return flat; });
        return;
    }
    const PixelRect& source = sprite->rect();
    const SpriteAtlas& atlas = sprite->atlas();
    const std::vector<std::uint8_t>& pixels = atlas.pixels();
    painter.Fill(toScreen, area, clip, [&](const Vector2& local) {
        const float u = (local.x - full.x) / full.width;
        const float v = (full.max().y - local.y) / full.height;  // from the top, as atlas rows go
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
        return Tint(texel, tint, item.alpha);
    });
}

void DrawText(Painter& painter, Text& text, const DrawItem& item, const Rect& clip,
              DrawRecord* record) {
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
    auto drawQuad = [&](const CharQuad& quad) {
        if (quad.rect.width <= 0 || quad.face < 0) {
            return;
        }
        if (drawn != nullptr) {
            const Rect bounds = ScreenBounds(toScreen, quad.rect);
            drawn->glyphBounds = drawn->glyphBounds ? Union(*drawn->glyphBounds, bounds) : bounds;
        }
        const GlyphImage& glyph = fonts.Glyph(quad.face, quad.glyph, layout.fontSize);
        if (glyph.width <= 0 || glyph.height <= 0) {
            return;
        }
        // The glyph image stretched over the quad: 1 to 1 for characters, wider for underlines.
        const float toGlyphX = static_cast<float>(glyph.width) / quad.rect.width;
        const float toGlyphY = static_cast<float>(glyph.height) / quad.rect.height;
        const float top = quad.rect.max().y;
        painter.Fill(toScreen, quad.rect, clip, [&](const Vector2& local) {
            const int gx = std::clamp(static_cast<int>((local.x - quad.rect.x) * toGlyphX), 0,
                                      glyph.width - 1);
            const int gy =
                std::clamp(static_cast<int>((top - local.y) * toGlyphY), 0, glyph.height - 1);
            const float coverage =
                glyph
                    .coverage[static_cast<std::size_t>(gy) * static_cast<std::size_t>(glyph.width) +
                              static_cast<std::size_t>(gx)] /
                255.0f;
            Color c = quad.color;
            c.a *= coverage * item.alpha;
            return c;
        });
    };
    for (const CharQuad& quad : layout.quads) {
        drawQuad(quad);
    }
    for (const CharQuad& quad : layout.decorations) {
        drawQuad(quad);
    }
}

}  // namespace

RgbaImage UiRenderer::Render() const {
    return Draw(nullptr);
}

RgbaImage UiRenderer::Render(DrawRecord& record) const {
    record = DrawRecord{};
    return Draw(&record);
}

RgbaImage UiRenderer::Draw(DrawRecord* record) const {
    EventSystem& events = EventSystem::current();
    events.LayoutNow();
    const Vector2 size = events.screenSize();
    RgbaImage picture(static_cast<int>(size.x), static_cast<int>(size.y), background_);
    if (record != nullptr) {
        record->screenWidth = picture.width;
        record->screenHeight = picture.height;
    }
    Painter painter(picture);
    const Rect screen{0, 0, size.x, size.y};
    for (const DrawItem& item : CollectDrawList(*engine_)) {
        const Rect clip = item.clip ? item.clip->Intersect(screen) : screen;
        if (auto* image = dynamic_cast<Image*>(item.graphic)) {
            DrawImage(painter, *image, item, clip, record);
        } else if (auto* text = dynamic_cast<Text*>(item.graphic)) {
            DrawText(painter, *text, item, clip, record);
        }
    }
    return picture;
}

ScreenRecorder::ScreenRecorder(Engine& engine)
    : engine_(&engine),
      renderer_(engine),
      hook_(engine.AddFrameHook(FramePhase::Render, [this] { lastFrame_ = renderer_.Render(); })) {}

ScreenRecorder::~ScreenRecorder() = default;

}  // namespace engine
