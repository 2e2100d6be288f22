#include "platform/content/plain_manifest.h"

#include <nlohmann/json.hpp>

namespace engine {

namespace {

using nlohmann::json;

// Takes the events of the plain form and stops at the first that leaves it.
class PlainManifestReader final : public nlohmann::json_sax<json> {
  public:
    std::vector<PlainManifestItem> items;

    bool null() override { return false; }
    bool boolean(bool) override { return false; }
    bool number_integer(number_integer_t) override { return false; }
    bool number_unsigned(number_unsigned_t) override { return false; }
    bool number_float(number_float_t, const string_t&) override { return false; }
    bool binary(binary_t&) override { return false; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

    bool string(string_t& value) override {
        if (place_ != Place::InItem) {
            return false;
        }
        std::optional<std::string>* member = key_ == "name"    ? &items.back().name
                                             : key_ == "type"  ? &items.back().type
                                             : key_ == "entry" ? &items.back().entry
                                                               : nullptr;
        if (member == nullptr) {
            return false;
        }
        *member = std::move(value);
        return true;
    }

    bool key(string_t& value) override {
        if (place_ == Place::InManifest) {
            if (value != "assets" || sawAssets_) {
                return false;
            }
            sawAssets_ = true;
            return true;
        }
        key_ = std::move(value);
        return place_ == Place::InItem;
    }

    bool start_object(std::size_t) override {
        if (place_ == Place::Outside) {
            place_ = Place::InManifest;
        } else if (place_ == Place::InAssets) {
            items.emplace_back();
            place_ = Place::InItem;
        } else {
            return false;
        }
        return true;
    }

    bool end_object() override {
        place_ = place_ == Place::InItem ? Place::InAssets : Place::Done;
        return true;
    }

    bool start_array(std::size_t) override {
        if (place_ != Place::InManifest || !sawAssets_ || assetsRead_) {
            return false;
        }
        place_ = Place::InAssets;
        return true;
    }

    bool end_array() override {
        place_ = Place::InManifest;
        assetsRead_ = true;
        return true;
    }

    bool complete() const { return place_ == Place::Done && assetsRead_; }

  private:
    enum class Place { Outside, InManifest, InAssets, InItem, Done };
    Place place_ = Place::Outside;
    bool sawAssets_ = false;
    bool assetsRead_ = false;
    std::string key_;
};

}  // namespace

std::optional<std::vector<PlainManifestItem>> ReadPlainManifest(std::string_view bytes) {
    PlainManifestReader reader;
    if (!json::sax_parse(bytes, &reader) || !reader.complete()) {
        return std::nullopt;
    }
    return std::move(reader.items);
}

}  // namespace engine
