#pragma once
// The names in the writable data folder that belong to the updater itself: its version records
// and their journals, the content store's temporaries and partial downloads, the request body
// folder; and the name of the server version file's signature, which sits beside the content. A
// version-file entry must never name one of them, or a server could overwrite the updater's own
// records.

#include <string_view>

// Whether fullName (a safe entry name, "/"-separated) names one of the updater's own files or
// folders, or a file inside such a folder. Names compare ignoring ASCII case, as on a
// case-insensitive disk they would reach the same file.
bool IsReservedContentName(std::string_view fullName);
