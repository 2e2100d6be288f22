#pragma once
// The gzip operations of CompressTool, and a compressed XML data set carried as base64 text.

#include <string>

#include "framework/common/CompressTool.h"
#include "framework/common/DataSet.h"

class GZipHelper : public CompressTool {
  public:
    // Decompresses Value and reads the text as a data set. Throws CompressError or DataSetError.
    static DataSet GetDatasetByString(const std::string& Value);
    // Compresses the data set's XML text.
    static std::string GetStringByDataset(const std::string& ds);
    static std::string GetStringByDataset(const DataSet& ds);
};
