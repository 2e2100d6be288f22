#pragma once
// A set of named tables of rows in the standard XML form of such a set:
//   <NewDataSet>
//     <Items><Id>1</Id><Name>sword</Name></Items>
//     <Items><Id>2</Id><Name>shield</Name></Items>
//   </NewDataSet>
// Each child of the root is one row of the table its element names; each child of a row is one
// column's value. An inline schema element is passed over.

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
    std::string DataSetName = "NewDataSet";
    // In the order they first appear.
    std::vector<DataTable> Tables;

    // Throws DataSetError when xml is not well-formed.
    static DataSet ReadXml(const std::string& xml);
    std::string GetXml() const;

    // nullptr when there is no table of that name.
    const DataTable* Table(const std::string& name) const;
};
