#pragma once
// A text element with clickable links written inline as self-closing tags:
//   <tag=Method#arg|1|2&shown text#color|FF0000/>
// The link shows its text in its colour, underlined; a tap on it hands the game
// "Method_arg_shown text".

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui.h"

enum class LineType : int { straight = 0, wavy = 1 };

struct LineInfo {
    float m_LineOffset = 0;
    float m_LineHeight = 4;
    float m_SingleLineLength = 20;
    float m_BrokenLineRario = 1;
    float m_SingleLineRatio = 1.2f;
    float m_LineRatio = 0.1f;
    float m_OffsetRatio = 0.1f;
    LineType m_LineType = LineType::straight;
};

struct BoxInfo {
    std::string methodName;
    int startIndex = 0;  // vertex indices into the laid-out text
    int endIndex = 0;
    std::string arg;
    engine::Color color;
    std::vector<engine::Rect> boxes;  // the element's local space
};

struct HrefInfo : BoxInfo {
    std::string content;
};

class UIText : public engine::Text, public engine::IPointerClickHandler {
  public:
    static const std::string m_RegexTag;

    // Registers "UIText" with the text element's fields and the underline settings.
    static void RegisterType();

    // The links of text, in order, and the text to lay out: each link replaced by its coloured
    // link text. Vertex indices count four for every laid-out character, blanks and colour tags
    // excluded.
    static std::string BuildOutputText(std::string_view text, std::vector<HrefInfo>& links);
    // A link colour value: an HTML colour, else the same with '#' in front, else opaque blue.
    static engine::Color LinkColor(std::string_view value);

    void SetText(std::string text) override;

    const std::string& outputText() const { return m_OutputText; }
    // The links with their boxes for the current layout.
    const std::vector<HrefInfo>& hrefInfos() {
        layout();
        return m_HrefInfos;
    }
    bool IsHaveHref() const { return isHaveHref; }
    float charWidth() const { return CharWidth; }
    float charHeight() const { return CharHeight; }
    const LineInfo& hrefLineInfo() const { return m_HrefLineInfo; }

    float preferredWidth() override;
    float preferredHeight() override;

    void OnPointerClick(engine::PointerEventData& eventData) override;

    std::function<void(const std::string&)> OnClickAction;

    // Underline settings from the content, copied into the line info at creation.
    float m_HrefLineOffset = 1;
    float m_HrefLineHeight = 4;
    float m_HrefLineLength = 10;
    float m_HrefLineRario = 1;

  protected:
    void Awake() override;
    void OnEnable() override;
    const std::string& layoutSource() const override { return m_OutputText; }
    void OnLayoutBuilt(engine::TextLayout& layout) override;

  private:
    void GetOutputText();
    void AddUnderline(engine::TextLayout& layout, const engine::Rect& box,
                      const engine::Color& color);

    // Shared by every element while it builds its output text.
    static std::string m_TextBuilder;

    std::string m_OutputText;
    bool isHaveHref = false;
    std::vector<HrefInfo> m_HrefInfos;
    LineInfo m_HrefLineInfo;
    float CharWidth = 0;
    float CharHeight = 0;
    float currentLineLength = 0;
};
