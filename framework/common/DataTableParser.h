#pragma once
// The key/value table text: section lines "[name]" followed by "key=value" lines, with an
// integer "ID" per section. Parsing stops at the first bad line with an error that names the
// file and the line number.

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

using DataTableSections =
    std::unordered_map<std::string, std::unordered_map<std::string, std::string>>;

struct DataTableContents {
    std::int32_t sectionCount = 0;
    DataTableSections sections;
    std::unordered_map<std::int32_t, std::string> idToSection;
};

// A table text that breaks a rule; what() is "<file>:<line>: <problem>".
class DataTableError : public std::runtime_error {
  public:
    DataTableError(const std::string& fileName, int line, const std::string& problem);
    const std::string& fileName() const { return fileName_; }
    int line() const { return line_; }

  private:
    std::string fileName_;
    int line_;
};

class DataTableParser {
  public:
    // A leading UTF-8 byte-order mark is not part of the text; lines end at line feeds and are
    // trimmed of white space (WhiteSpace, Unicode spaces included), so CR LF reads as LF.
    // fileName labels errors.
    static DataTableContents Parse(std::string_view text, std::string_view fileName);
};
