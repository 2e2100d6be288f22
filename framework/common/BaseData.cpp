/*
 * Loads a data table as text, has it parsed into sections, and turns raw strings into numbers,
 * lists and vectors on demand. InitData picks the source and passes the text to InitDataFromText,
 * which replaces the whole state. Lookups by ID take two steps, from the number to a section name
 * and from there to the entries in m_dictData. Returned references point into these maps, so they
 * must not be used after another load.
 */
#include "framework/common/BaseData.h"

#include <stdexcept>

#include "framework/common/NumberText.h"
#include "framework/common/TableText.h"
#include "platform/log.h"

namespace {

constexpr std::string_view kPackageTable = "LocalLanguage.txt";

// The pieces are views into text and must not outlive it. There is one more piece than there are
// commas: "1,,2" gives "1", "" and "2", and empty text gives one empty piece.
std::vector<std::string_view> Pieces(std::string_view text) {
    std::vector<std::string_view> pieces;
    while (true) {
        const std::size_t comma = text.find(',');
        // Without a comma left, comma is npos and substr takes the whole remainder.
        pieces.push_back(text.substr(0, comma));
        if (comma == std::string_view::npos) {
            return pieces;
        }
        text.remove_prefix(comma + 1);
    }
}

// Builds the exception for the caller to throw. The whole text is added only when it differs from
// the piece: "'x' is not an integer (in '1,x')".
std::invalid_argument NotANumber(std::string_view piece, std::string_view whole, const char* kind) {
    std::string message = "'" + std::string(piece) + "' is not " + kind;
    if (piece != whole) {
        message += " (in '" + std::string(whole) + "')";
    }
    return std::invalid_argument(message);
}

}  // namespace

void BaseData::InitData(const std::string& fileName) {
    const bool fromPackage = fileName == kPackageTable;
    const std::optional<std::string> text =
        fromPackage ? TableText::ReadPackage(fileName) : TableText::ReadWritable(fileName);
    if (!text) {
        // An empty table is the rule; this line says why, before a lookup fails on it.
        engine::Log::Warning("Data table " + fileName + " not found at " +
                             (fromPackage ? TableText::PackageAddress(fileName)
                                          : TableText::WritablePath(fileName)) +
                             "; the table is empty");
    }
    // A missing file goes on as empty text, so a reload replaces the old entries instead of
    // keeping them.
    InitDataFromText(text.value_or(std::string()), fileName);
}

void BaseData::InitDataFromText(std::string_view text, const std::string& fileName) {
    // Parse may throw, so its result goes into a local before the members change; they then stay
    // consistent with each other.
    DataTableContents contents = DataTableParser::Parse(text, fileName);
    m_Num = contents.sectionCount;
    m_dictData = std::move(contents.sections);
    m_ID_KEY = std::move(contents.idToSection);
    m_FileName = fileName;
}

std::int32_t BaseData::GetID(const std::string& key) const {
    const auto section = m_dictData.find(key);
    if (section == m_dictData.end()) {
        throw std::out_of_range(m_FileName + ": no section '" + key + "'");
    }
    const auto id = section->second.find("ID");
    if (id == section->second.end()) {
        throw std::out_of_range(m_FileName + ": section '" + key + "' has no ID");
    }
    // An "ID" entry with an empty value gives 0, because GetInt accepts empty text.
    return GetInt(id->second);
}

std::int32_t BaseData::GetInt(std::string_view arg) const {
    if (arg.empty()) {
        return 0;
    }
    if (const auto value = NumberText::ToInt32(arg)) {
        return *value;
    }
    throw NotANumber(arg, arg, "an integer");
}

std::optional<std::vector<std::int32_t>> BaseData::GetIntArray(std::string_view arg) const {
    if (arg.empty()) {
        return std::nullopt;
    }
    std::vector<std::int32_t> values;
    for (const std::string_view piece : Pieces(arg)) {
        const auto value = NumberText::ToInt32(piece);
        if (!value) {
            throw NotANumber(piece, arg, "an integer");
        }
        values.push_back(*value);
    }
    return values;
}

// Has no default for empty text, unlike GetInt; whole serves only the error message.
float BaseData::GetFloat(std::string_view piece, std::string_view whole) const {
    if (const auto value = NumberText::ToFloat(piece)) {
        return *value;
    }
    throw NotANumber(piece, whole, "a number");
}

std::optional<std::vector<float>> BaseData::GetFloatArray(std::string_view arg) const {
    if (arg.empty()) {
        return std::nullopt;
    }
    std::vector<float> values;
    for (const std::string_view piece : Pieces(arg)) {
        values.push_back(GetFloat(piece, arg));
    }
    return values;
}

std::optional<std::vector<std::string>> BaseData::GetStringArray(std::string_view arg) const {
    if (arg.empty()) {
        return std::nullopt;
    }
    const std::vector<std::string_view> pieces = Pieces(arg);
    // Copies the views into strings that own their bytes, so the result may outlive arg.
    return std::vector<std::string>(pieces.begin(), pieces.end());
}

engine::Vector3 BaseData::GetVector(std::string_view arg) const {
    const std::vector<std::string_view> pieces = Pieces(arg);
    // The count is checked before a piece is converted, so "a,b" gives the zero vector without an
    // error, while "1,b,3" throws.
    if (arg.empty() || pieces.size() != 3) {
        return {0, 0, 0};
    }
    return {GetFloat(pieces[0], arg), GetFloat(pieces[1], arg), GetFloat(pieces[2], arg)};
}

const std::string& BaseData::GetKeyByID(std::int32_t id) const {
    const auto found = m_ID_KEY.find(id);
    if (found == m_ID_KEY.end()) {
        throw std::out_of_range(m_FileName + ": no section has the ID " + std::to_string(id));
    }
    return found->second;
}

const std::string& BaseData::GetValueByID(std::int32_t id, const std::string& key) const {
    const std::string& section = GetKeyByID(id);
    // The ID map and the sections come from the same parse, so a registered name is expected here;
    // at would throw std::out_of_range without it.
    const auto& entries = m_dictData.at(section);
    const auto value = entries.find(key);
    if (value == entries.end()) {
        throw std::out_of_range(m_FileName + ": section '" + section + "' has no '" + key + "'");
    }
    return value->second;
}
