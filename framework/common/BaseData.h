#pragma once
// The loader and container of a key/value data table. A game table derives from it, calls
// InitData with its file name when it is constructed, and converts the raw values it reads from
// m_dictData with the protected converters. Made and read on the main thread (the package
// table's read blocks it until done); nothing is shared between tables.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "framework/common/DataTableParser.h"
#include "platform/math.h"

class BaseData {
  public:
    // The number of sections read.
    std::int32_t GetDataNum() const { return m_Num; }
    // The integer of section key's "ID" entry; std::out_of_range for an unknown section or one
    // without an "ID" entry, std::invalid_argument when it is not an integer.
    std::int32_t GetID(const std::string& key) const;
    // Whether a section registered id with its "ID" entry.
    bool HasID(std::int32_t id) const { return m_ID_KEY.contains(id); }

  protected:
    // "LocalLanguage.txt" comes from the package data folder, every other table from the
    // writable data folder's "DownLoad/Datas/". A missing file, or a package table that cannot
    // be fetched, gives an empty table and a warning that says where it was looked for; a
    // writable file that exists but cannot be read throws std::runtime_error naming it, and a
    // device profile without a writable data folder DeviceProfileError. A bad line throws
    // DataTableError naming the file and the line, and the table keeps what it held before.
    void InitData(const std::string& fileName);
    // Parses a table text directly (fileName labels errors), with the same rules.
    void InitDataFromText(std::string_view text, const std::string& fileName);

    // 0 for the empty text, else a decimal integer (optional sign, white space around it);
    // std::invalid_argument otherwise.
    std::int32_t GetInt(std::string_view arg) const;
    // No array for the empty text; otherwise every ","-separated piece converted, empty pieces
    // being errors for numbers and kept for strings.
    std::optional<std::vector<std::int32_t>> GetIntArray(std::string_view arg) const;
    std::optional<std::vector<float>> GetFloatArray(std::string_view arg) const;
    std::optional<std::vector<std::string>> GetStringArray(std::string_view arg) const;
    // Exactly three pieces give (x, y, z), any other count (0, 0, 0); a bad number is an error.
    engine::Vector3 GetVector(std::string_view arg) const;
    // std::out_of_range for an ID no section registered.
    const std::string& GetKeyByID(std::int32_t id) const;

    // The value under key in the section registered for id; std::out_of_range naming what is
    // missing.
    const std::string& GetValueByID(std::int32_t id, const std::string& key) const;

    // Every entry: section name to key to value, as written (nothing trimmed).
    DataTableSections m_dictData;

  private:
    float GetFloat(std::string_view piece, std::string_view whole) const;

    std::int32_t m_Num = 0;
    std::unordered_map<std::int32_t, std::string> m_ID_KEY;
    std::string m_FileName;
};
