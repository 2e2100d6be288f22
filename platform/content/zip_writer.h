#pragma once
// Writes zip containers deterministically: entries sorted by name, one fixed timestamp, fixed
// compression, so the same entries always give the same bytes. The content builder and tests use
// it to make packages and bundles.

#include <filesystem>
#include <map>
#include <string>

namespace engine {

class ZipWriter {
  public:
    // Adds or replaces an entry. Throws ContentError for a name that would leave its folder.
    void Add(const std::string& name, std::string bytes, bool compress = true);
    bool Has(const std::string& name) const { return entries_.count(name) != 0; }

    // Writes the container through a temporary name beside path, then renames it into place.
    // Throws ContentError on failure, leaving no file under path's name.
    void Write(const std::filesystem::path& path) const;

  private:
    struct Entry {
        std::string bytes;
        bool compress;
    };
    std::map<std::string, Entry> entries_;
};

}  // namespace engine
