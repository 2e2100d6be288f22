/*
 * Converts between data sets and compressed text by chaining the inherited gzip routines with
 * DataSet's XML reading and writing.
 */
#include "framework/common/GZipHelper.h"

DataSet GZipHelper::GetDatasetByString(const std::string& Value) {
    return DataSet::ReadXml(GZipDecompressString(Value));
}

std::string GZipHelper::GetStringByDataset(const std::string& ds) {
    return GZipCompressString(ds);
}

std::string GZipHelper::GetStringByDataset(const DataSet& ds) {
    return GZipCompressString(ds.GetXml());
}
