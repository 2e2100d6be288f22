#pragma once
// A set of named tables of rows in the standard XML form of such a set:
//   <NewDataSet>
//     <Items><Id>1</Id><Name>sword</Name></Items>
//     <Items><Id>2</Id><Name>shield</Name></Items>
//   </NewDataSet>
// Each child of the root is one row of the table its element names; each child of a row is one
// column's value. An inline schema element is passed over. A plain value: any thread may use
// its own.

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class DataSetError : public std::runtime_error {
  public:
    explicit DataSetError(const std::string& what) : std::runtime_error(what) {}
};

struct DataTable {
    std::string TableName;
    // In the order they first appear.
    std::vector<std::string> Columns;
    // Column name to value; a column a row leaves out is missing from its map.
    std::vector<std::map<std::string, std::string>> Rows;
};

class DataSet {
  public:
    // The root element's name.
    std::string DataSetName = "NewDataSet";
    // In the order they first appear.
    std::vector<DataTable> Tables;

    // Throws DataSetError when xml is not well-formed, naming the offset. A column given twice
    // in one row keeps its last value; text and comments between rows are passed over.
    static DataSet ReadXml(const std::string& xml);
    // The set in the same form, indented by two blanks, without an XML declaration; each row's
    // values in the order of its table's Columns, the columns it leaves out left out.
    std::string GetXml() const;

    // nullptr when there is no table of that name.
    const DataTable* Table(const std::string& name) const;
};
