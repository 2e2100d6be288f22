/*
 * Reads sectioned key/value text line by line into nested hash maps and an index from ID to
 * section name. Parse cuts the text into lines and hands each to one Parser, which holds the line
 * number, the contents built so far and the section now open. A section line changes the open
 * section, and the entry lines after it write into that one. The first bad line throws, so a
 * caller gets either the whole table or none of it.
 */
#include "framework/common/DataTableParser.h"

#include <algorithm>

#include "framework/common/NumberText.h"
#include "framework/common/WhiteSpace.h"
#include "platform/ui/utf8.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

class Parser {
  public:
    Parser(std::string_view fileName) : fileName_(fileName) {}

    void Line(std::string_view line) {
        // Counted before the blank test, so empty lines keep the numbers in errors in step with
        // the text; the first line is 1.
        ++lineNumber_;
        line = WhiteSpace::Trim(line);
        if (line.empty()) {
            return;
        }
        if (line.front() == '[') {
            Section(line);
        } else {
            Entry(line);
        }
    }

    // The caller's count is an upper limit: a '[' inside a value only reserves some room too many.
    void Reserve(std::size_t sections) {
        contents_.sections.reserve(sections);
        contents_.idToSection.reserve(sections);
    }

    DataTableContents Take() { return std::move(contents_); }

  private:
    [[noreturn]] void Fail(const std::string& problem) const {
        throw DataTableError(std::string(fileName_), lineNumber_, problem);
    }

    void Section(std::string_view line) {
        // A lone '[' has no last character to drop for the name below. "[]" passes and names the
        // section with the empty name.
        if (line.size() < 2) {
            Fail("'[' opens a section without a name");
        }
        // The last character (a whole UTF-8 one) is dropped whatever it is: "[Hero" names "Her".
        const std::string_view inner = line.substr(1);
        // For "[ Hero ]" the inner text is " Hero ]"; dropping the last character and trimming
        // leaves "Hero".
        std::string name(
            WhiteSpace::Trim(engine::utf8::Prefix(inner, engine::utf8::Length(inner) - 1)));
        const auto [where, added] = contents_.sections.try_emplace(std::move(name));
        if (!added) {
            Fail("section '" + where->first + "' appears twice");
        }
        // Elements of an unordered_map stay in place when it rehashes, so both pointers hold while
        // further sections are added.
        open_ = &where->second;
        openName_ = &where->first;
        ++contents_.sectionCount;
    }

    void Entry(std::string_view line) {
        // The first '=' splits the line, so "a=b=c" has the key "a" and the value "b=c". Only the
        // outer ends were trimmed: "a = b" gives the key "a " and the value " b".
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            Fail("'" + std::string(line) + "' has no '='");
        }
        if (open_ == nullptr) {
            const auto unnamed = contents_.sections.find("");
            if (unnamed == contents_.sections.end()) {
                Fail("entry '" + std::string(line) + "' comes before any section");
            }
            open_ = &unnamed->second;
            openName_ = &unnamed->first;
        }
        std::string key(line.substr(0, equals));
        std::string_view value = line.substr(equals + 1);
        // Worked out before the key is moved into the map. An "ID" whose value holds another '='
        // is stored like other entries and not registered.
        const bool registersId = key == "ID" && value.find('=') == std::string_view::npos;
        const auto [where, added] = open_->try_emplace(std::move(key), value);
        if (!added) {
            Fail("key '" + where->first + "' appears twice in section '" + *openName_ + "'");
        }
        // Registering comes after the duplicate test, so a second "ID" in a section is reported as
        // a repeated key.
        if (registersId) {
            RegisterId(value);
        }
    }

    void RegisterId(std::string_view value) {
        const std::optional<std::int32_t> id = NumberText::ToInt32(value);
        if (!id) {
            Fail("ID '" + std::string(value) + "' of section '" + *openName_ +
                 "' is not an integer");
        }
        // With "ID=7" in section "Hero", 7 maps to a copy of "Hero"; another section with ID 7
        // fails, and the message names both sections.
        const auto [where, added] = contents_.idToSection.try_emplace(*id, *openName_);
        if (!added) {
            Fail("ID " + std::to_string(*id) + " of section '" + *openName_ +
                 "' is already section '" + where->second + "'");
        }
    }

    std::string_view fileName_;
    int lineNumber_ = 0;
    DataTableContents contents_;
    std::unordered_map<std::string, std::string>* open_ = nullptr;
    const std::string* openName_ = nullptr;
};

}  // namespace

DataTableError::DataTableError(const std::string& fileName, int line, const std::string& problem)
    : std::runtime_error(fileName + ":" + std::to_string(line) + ": " + problem),
      fileName_(fileName),
      line_(line) {}

DataTableContents DataTableParser::Parse(std::string_view text, std::string_view fileName) {
    if (text.starts_with(kByteOrderMark)) {
        text.remove_prefix(kByteOrderMark.size());
    }
    Parser parser(fileName);
    // Sections open at line starts; counting those first sizes the table once.
    parser.Reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '[')));
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // Without a further line feed, end is npos and substr takes the rest. A line feed at the
        // very end leaves the text empty, so no extra line is counted.
        parser.Line(text.substr(0, end));
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
    return parser.Take();
}
