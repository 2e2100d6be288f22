// Feeds arbitrary bytes to the data-table parser: it must either build a table whose invariants
// hold or reject the text with a DataTableError naming a line inside it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "framework/common/DataTableParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const DataTableContents table = DataTableParser::Parse(text, "Fuzz.txt");
        if (table.sectionCount != static_cast<std::int32_t>(table.sections.size())) {
            std::abort();
        }
        for (const auto& [id, section] : table.idToSection) {
            const auto found = table.sections.find(section);
            if (found == table.sections.end() || !found->second.contains("ID")) {
                std::abort();
            }
        }
    } catch (const DataTableError& error) {
        const std::size_t lines =
            static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
        if (error.line() < 1 || static_cast<std::size_t>(error.line()) > lines) {
            std::abort();
        }
    }
    return 0;
}
