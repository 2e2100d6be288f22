/*
 * Turns text with inline link tags into coloured rich text, underlines each link and reports taps
 * on it. GetOutputText runs BuildOutputText on the source text, which yields the string to lay out
 * and, per link, a range of vertex indices. When a layout is ready, OnLayoutBuilt turns those
 * ranges into boxes in local space and adds the underlines, and OnPointerClick tests a tap against
 * the same boxes. The ranges fit only the output text they were built with, so a text change has
 * to rebuild the output before the layout is marked dirty.
 */
#include "framework/ui/UIText.h"

// pcre2.h needs the code unit width defined before it is included; 8 selects the functions that
// work on UTF-8 bytes.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>
#include <stdexcept>

#include "platform/log.h"
#include "platform/ui/type_fields.h"
#include "platform/ui/utf8.h"

namespace {

// Markup is outside input: a match limit keeps any text from making matching run away.
constexpr std::uint32_t kMatchLimit = 100000;

struct CodeDeleter {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataDeleter {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
struct MatchContextDeleter {
    void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};

// The compiled pattern, made once, with the single-line option.
const pcre2_code* LinkPattern() {
    // Compiled on the first call, not at program start, because m_RegexTag is itself a static that
    // must be constructed first. If the lambda throws, the static stays uninitialised and the next
    // call tries again.
    static const std::unique_ptr<pcre2_code, CodeDeleter> code = [] {
        int error = 0;
        PCRE2_SIZE offset = 0;
        // PCRE2_DOTALL lets a link's parts span line breaks. With PCRE2_UTF a dot takes a whole
        // character, and malformed UTF-8 makes the match return an error, which BuildOutputText
        // handles.
        pcre2_code* compiled = pcre2_compile(
            reinterpret_cast<PCRE2_SPTR>(UIText::m_RegexTag.data()), UIText::m_RegexTag.size(),
            PCRE2_DOTALL | PCRE2_UTF, &error, &offset, nullptr);
        if (compiled == nullptr) {
            throw std::logic_error("The link pattern does not compile at " +
                                   std::to_string(offset));
        }
        return std::unique_ptr<pcre2_code, CodeDeleter>(compiled);
    }();
    return code.get();
}

// Characters that the layout gives a quad: all but blanks and colour tags.
int LaidOutCharacters(std::string_view text) {
    int count = 0;
    for (const engine::RichChar& c : engine::ParseRichText(text, {}, true)) {
        count += engine::IsBlank(c.code) ? 0 : 1;
    }
    return count;
}

// pcre2_match returns one more than the highest group that took part, so an optional group can be
// missing in two ways: numbered at or past that count, or below it but unset. Both give an empty
// string.
std::string Group(std::string_view subject, const PCRE2_SIZE* ovector, int group, int groups) {
    if (group >= groups || ovector[2 * group] == PCRE2_UNSET) {
        return {};
    }
    return std::string(
        subject.substr(ovector[2 * group], ovector[2 * group + 1] - ovector[2 * group]));
}

}  // namespace

std::string UIText::m_TextBuilder;

// BuildOutputText reads groups by number: 2 is the method, 4 the argument, 8 the shown text and 10
// the colour values. Another pair of parentheses before any of these shifts the numbers. The tag
// name (1) and the numeric values (5) are matched but not read.
const std::string UIText::m_RegexTag =
    R"(\<([0-9A-Za-z]+)=(.+?)(#(.+?))?((\|[0-9]+){0,2})(&(.+?))?(#color((\|[0-9A-Za-z]+){0,2}))?\/>)";

void UIText::RegisterType() {
    auto type = engine::TypeRegistry::Instance().Register<UIText>("UIText");
    engine::TextFields(type);
    type.Field("m_HrefLineOffset", &UIText::m_HrefLineOffset)
        .Field("m_HrefLineHeight", &UIText::m_HrefLineHeight)
        .Field("m_HrefLineLength", &UIText::m_HrefLineLength)
        .Field("m_HrefLineRario", &UIText::m_HrefLineRario);
}

engine::Color UIText::LinkColor(std::string_view value) {
    if (!value.empty()) {
        if (auto color = engine::ParseHtmlColor(value)) {
            return *color;
        }
        // The pattern admits only letters and digits in a colour value, so a hex colour from
        // markup arrives without its '#': "FF0000" is tried here as "#FF0000".
        if (auto color = engine::ParseHtmlColor("#" + std::string(value))) {
            return *color;
        }
    }
    return {0, 0, 1, 1};
}

std::string UIText::BuildOutputText(std::string_view text, std::vector<HrefInfo>& links) {
    links.clear();
    m_TextBuilder.clear();
    if (text.empty()) {
        return {};
    }
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> match(
        pcre2_match_data_create_from_pattern(LinkPattern(), nullptr));
    std::unique_ptr<pcre2_match_context, MatchContextDeleter> context(
        pcre2_match_context_create(nullptr));
    pcre2_set_match_limit(context.get(), kMatchLimit);
    const auto* subject = reinterpret_cast<PCRE2_SPTR>(text.data());
    PCRE2_SIZE previousEnd = 0;
    int vertex = 0;
    for (;;) {
        // The whole text is passed with a start offset, not a shortened view, so the offsets in
        // ovector count from the start of text.
        const int groups = pcre2_match(LinkPattern(), subject, text.size(), previousEnd, 0,
                                       match.get(), context.get());
        if (groups < 0) {
            if (groups != PCRE2_ERROR_NOMATCH) {
                // A runaway or malformed text: what was matched so far stands, the rest is plain.
                engine::Log::Warning("UIText: link markup left as text (PCRE2 error " +
                                     std::to_string(groups) + ")");
            }
            break;
        }
        // This points into match, which the next pcre2_match overwrites; the groups are therefore
        // copied into strings.
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(match.get());
        const std::string_view plain = text.substr(previousEnd, ovector[0] - previousEnd);
        m_TextBuilder += plain;

        HrefInfo link;
        link.methodName = Group(text, ovector, 2, groups);
        link.arg = Group(text, ovector, 4, groups);
        link.content = Group(text, ovector, 8, groups);
        const std::string colorValues = Group(text, ovector, 10, groups);  // "|first|second"
        std::string first;
        if (colorValues.size() > 1) {
            // For "|FF0000|00FF00" the second bar is at 7, so six characters from 1 give "FF0000".
            // With one value find returns npos, and substr stops at the end of the string.
            first = colorValues.substr(1, colorValues.find('|', 1) - 1);
        }
        link.color = LinkColor(first);
        m_TextBuilder +=
            "<color=#" + engine::ToHtmlRgb(link.color) + ">" + link.content + "</color>";
        // For "Hi <a=Open#7&go/>" the plain part has two laid-out characters, so the link starts
        // at 8 and "go" ends it at 16, exclusive. The next link counts on from there.
        link.startIndex = vertex + 4 * LaidOutCharacters(plain);
        link.endIndex = link.startIndex + 4 * LaidOutCharacters(link.content);
        vertex = link.endIndex;
        links.push_back(std::move(link));

        // An empty match cannot happen ("/>" closes every one), so this always moves on.
        previousEnd = ovector[1];
    }
    m_TextBuilder += text.substr(previousEnd);
    // Returning the static member makes a copy, so the caller's string survives the next build,
    // which clears the builder.
    return m_TextBuilder;
}

// The underline fields are copied here once; changing them later does not reach m_HrefLineInfo.
void UIText::Awake() {
    engine::Text::Awake();
    m_HrefLineInfo = LineInfo{};
    m_HrefLineInfo.m_LineOffset = m_HrefLineOffset;
    m_HrefLineInfo.m_LineHeight = m_HrefLineHeight;
    m_HrefLineInfo.m_SingleLineLength = m_HrefLineLength;
    m_HrefLineInfo.m_BrokenLineRario = m_HrefLineRario;
    m_HrefLineInfo.m_SingleLineRatio = 1.2f;
    m_HrefLineInfo.m_LineRatio = 0.1f;
    m_HrefLineInfo.m_OffsetRatio = 0;
    m_HrefLineInfo.m_LineType = LineType::straight;
    GetOutputText();
    // The element is passed as a parameter, not captured: the closure is gone after this
    // statement, while the coroutine keeps its parameters across the wait.
    StartCoroutine([](UIText* self) -> engine::Routine {
        co_await engine::WaitForSeconds{0.2};
        self->SetLayoutDirty();
    }(this));
}

void UIText::OnEnable() {
    // The vertex ranges assume that colour tags take no quads, which holds only while tags are
    // read as markup.
    m_supportRichText = true;
}

void UIText::SetText(std::string text) {
    if (!text.empty() && text != m_text) {
        m_text = std::move(text);
        GetOutputText();
        SetLayoutDirty();
    } else if (text.empty() && !m_text.empty()) {
        m_text.clear();
        GetOutputText();
        SetLayoutDirty();
    }
}

// Leaves the output text, the links and isHaveHref in step with m_text; empty text clears the
// links too, so no old range meets a new layout.
void UIText::GetOutputText() {
    isHaveHref = false;
    if (m_text.empty()) {
        m_HrefInfos.clear();
        m_OutputText.clear();
        return;
    }
    // Measured on the author's text: the first character's width and the first line's height.
    engine::TextSettings settings = this->settings();
    const engine::TextLayout measured = engine::LayoutText(m_text, settings);
    CharWidth = measured.quads.empty() ? measured.naturalSize.x : measured.quads.front().rect.width;
    CharHeight = measured.lines.empty() ? measured.naturalSize.y : measured.lines.front().height;
    m_OutputText = BuildOutputText(m_text, m_HrefInfos);
    isHaveHref = !m_HrefInfos.empty();
}

void UIText::OnLayoutBuilt(engine::TextLayout& layout) {
    const std::vector<engine::Vector2>& vertices = layout.vertices;
    const auto count = static_cast<int>(vertices.size());
    for (HrefInfo& link : m_HrefInfos) {
        link.boxes.clear();
        // A layout may hold fewer vertices than the ranges expect. A link wholly past the end gets
        // no box and cannot be tapped; one cut short is bounded by count below.
        if (link.startIndex >= count) {
            continue;
        }
        engine::Vector2 lo = vertices[static_cast<std::size_t>(link.startIndex)];
        engine::Vector2 hi = lo;
        for (int i = link.startIndex + 1; i < std::min(link.endIndex, count); ++i) {
            const engine::Vector2& previous = vertices[static_cast<std::size_t>(i - 1)];
            const engine::Vector2& current = vertices[static_cast<std::size_t>(i)];
            // Both coordinates must fall: going from (90, -4) to (0, -20) starts a new box, while
            // a drop in y alone just extends the current one.
            if (previous.x > current.x && previous.y > current.y) {  // wrapped onto the next line
                link.boxes.push_back(engine::Rect::MinMax(lo, hi));
                lo = hi = current;
            } else {
                lo = glm::min(lo, current);
                hi = glm::max(hi, current);
            }
        }
        link.boxes.push_back(engine::Rect::MinMax(lo, hi));
        for (const engine::Rect& box : link.boxes) {
            AddUnderline(layout, box, link.color);
        }
    }
}

void UIText::AddUnderline(engine::TextLayout& layout, const engine::Rect& box,
                          const engine::Color& color) {
    // The underscore's own glyph, stretched along the box under its bottom edge.
    const auto shaped = engine::FontLibrary::Instance().Shape(m_font, U"_", layout.fontSize);
    // A link without shown text yields a box of zero width, which gets no line.
    if (shaped.empty() || shaped.front().face < 0 || box.width <= 0) {
        return;
    }
    currentLineLength = box.width;
    const float height = std::max(1.0f, m_HrefLineInfo.m_LineHeight);
    engine::CharQuad line;
    // With offset 1 and height 4, a box whose bottom is at 10 gets a line from 5 to 9.
    line.rect = {box.x, box.y - m_HrefLineInfo.m_LineOffset - height, box.width, height};
    line.color = color;
    line.code = U'_';
    line.face = shaped.front().face;
    line.glyph = shaped.front().glyph;
    layout.decorations.push_back(line);
}

// The natural width is capped at the set width unless overflow is allowed: natural 120 with 100
// set gives 100 when wrapping and 120 when overflowing, while natural 80 gives 80.
float UIText::preferredWidth() {
    const float natural = engine::Text::preferredWidth();
    const float set = rectTransform().sizeDelta().x;
    return natural < set || m_horizontalOverflow == engine::HorizontalWrapMode::Overflow ? natural
                                                                                         : set;
}

float UIText::preferredHeight() {
    const float natural = engine::Text::preferredHeight();
    const float set = rectTransform().sizeDelta().y;
    return natural < set || m_verticalOverflow == engine::VerticalWrapMode::Overflow ? natural
                                                                                     : set;
}

void UIText::OnPointerClick(engine::PointerEventData& eventData) {
    if (!isHaveHref) {
        return;
    }
    layout();  // the boxes belong to the current layout
    const engine::Vector3 local =
        rectTransform().InverseTransformPoint({eventData.position.x, eventData.position.y, 0});
    for (const HrefInfo& link : m_HrefInfos) {
        for (const engine::Rect& box : link.boxes) {
            const engine::Vector2 p(local);
            // Boxes are closed: a tap on the edge of a glyph counts.
            if (p.x >= box.x && p.y >= box.y && p.x <= box.max().x && p.y <= box.max().y) {
                if (OnClickAction) {
                    // "Open", "7" and "go" become "Open_7_go"; a missing argument leaves its place
                    // empty, as in "Open__go".
                    OnClickAction(link.methodName + "_" + link.arg + "_" + link.content);
                }
                // The first box hit ends the search. Leaving at once also matters because the
                // callback may call SetText, which rebuilds the list being looped over.
                return;
            }
        }
    }
}
