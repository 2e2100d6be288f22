/*
 * Turns XML text into tables of strings and back, using pugixml for the parsing and the writing.
 * Reading makes one pass over the root's children, files each row under the table its element
 * names and adds column names as they turn up. Writing walks tables, rows and columns in stored
 * order, so rows of two tables that alternate in the input come out grouped by table.
 */
#include "framework/common/DataSet.h"

#include <algorithm>
#include <sstream>

#include <pugixml.hpp>

namespace {

// The reference points into the vector and is good only until the next push_back, so ReadXml looks
// the table up again for each row.
DataTable& TableNamed(std::vector<DataTable>& tables, const std::string& name) {
    auto found = std::find_if(tables.begin(), tables.end(),
                              [&](const DataTable& table) { return table.TableName == name; });
    if (found != tables.end()) {
        return *found;
    }
    tables.push_back(DataTable{name, {}, {}});
    return tables.back();
}

}  // namespace

DataSet DataSet::ReadXml(const std::string& xml) {
    pugi::xml_document document;
    pugi::xml_parse_result parsed = document.load_buffer(xml.data(), xml.size());
    if (!parsed) {
        throw DataSetError(std::string("The data set is not well-formed XML: ") +
                           parsed.description() + " at offset " + std::to_string(parsed.offset));
    }
    pugi::xml_node root = document.document_element();
    DataSet set;
    set.DataSetName = root.name();
    for (pugi::xml_node row : root.children()) {
        // The suffix test takes whatever prefix the schema has, such as "xs:schema"; an element
        // named plain "schema" is read as a row.
        if (row.type() != pugi::node_element || std::string(row.name()).ends_with(":schema")) {
            continue;
        }
        DataTable& table = TableNamed(set.Tables, row.name());
        // The row is added before its columns are read, so an element without children still
        // counts as a row, with an empty map.
        auto& values = table.Rows.emplace_back();
        for (pugi::xml_node column : row.children()) {
            if (column.type() != pugi::node_element) {
                continue;
            }
            std::string name = column.name();
            if (std::find(table.Columns.begin(), table.Columns.end(), name) ==
                table.Columns.end()) {
                table.Columns.push_back(name);
            }
            // A column element without text is stored as an empty string, which keeps it distinct
            // from a column the row leaves out; GetXml writes an element for the first and nothing
            // for the second.
            values[name] = column.text().get();
        }
    }
    return set;
}

std::string DataSet::GetXml() const {
    pugi::xml_document document;
    pugi::xml_node root = document.append_child(DataSetName.c_str());
    for (const DataTable& table : Tables) {
        for (const auto& values : table.Rows) {
            pugi::xml_node row = root.append_child(table.TableName.c_str());
            for (const std::string& column : table.Columns) {
                if (auto value = values.find(column); value != values.end()) {
                    row.append_child(column.c_str()).text().set(value->second.c_str());
                }
            }
        }
    }
    std::ostringstream out;
    document.save(out, "  ", pugi::format_indent | pugi::format_no_declaration);
    return std::move(out).str();
}

const DataTable* DataSet::Table(const std::string& name) const {
    for (const DataTable& table : Tables) {
        if (table.TableName == name) {
            // The pointer refers to an element of Tables and is lost when that vector grows or is
            // replaced.
            return &table;
        }
    }
    return nullptr;
}
