/*
 * Scans a manifest once, left to right, and returns its items or gives up with nullopt, without a
 * partial result or an error text. The scanner's methods follow the nesting of the text, from Read
 * through Items and Item to String, and share one position that only moves forward. A failure is
 * passed straight up, so nothing has to be undone.
 */
#include "platform/content/plain_manifest.h"

namespace engine {

namespace {

// A scanner of the plain form over ASCII text whose strings hold no escapes: the common case, and
// one where every string's bytes are its value. Anything else makes it give up.
class PlainScanner {
  public:
    explicit PlainScanner(std::string_view text) : text_(text) {}

    std::optional<std::vector<PlainManifestItem>> Read() {
        std::vector<PlainManifestItem> items;
        bool sawAssets = false;
        if (!Take('{')) {
            return std::nullopt;
        }
        if (!Take('}')) {
            do {
                std::string_view key;
                // The tests run in text order, since each one moves the position the next starts
                // from. A second "assets" is refused, not merged.
                if (!String(key) || key != "assets" || sawAssets || !Take(':') || !Items(items)) {
                    return std::nullopt;
                }
                sawAssets = true;
            } while (Take(','));
            if (!Take('}')) {
                return std::nullopt;
            }
        }
        // Take skips blanks only before a token, so those after the last brace are skipped here.
        // Text left after them, or an object without "assets" such as {}, gives nullopt.
        SkipBlanks();
        if (at_ != text_.size() || !sawAssets) {
            return std::nullopt;
        }
        return items;
    }

  private:
    bool Items(std::vector<PlainManifestItem>& items) {
        if (!Take('[')) {
            return false;
        }
        if (Take(']')) {
            return true;
        }
        do {
            // The item is filled in place. After a comma another one must follow, so [{},] fails
            // at the bracket.
            if (!Item(items.emplace_back())) {
                return false;
            }
        } while (Take(','));
        return Take(']');
    }

    bool Item(PlainManifestItem& item) {
        if (!Take('{')) {
            return false;
        }
        if (Take('}')) {
            return true;
        }
        do {
            std::string_view key;
            std::string_view value;
            if (!String(key) || !Take(':') || !String(value)) {
                return false;
            }
            // A member given twice keeps its last value, and one not given stays nullopt, which
            // differs from an empty string.
            std::optional<std::string>* member = key == "name"    ? &item.name
                                                 : key == "type"  ? &item.type
                                                 : key == "entry" ? &item.entry
                                                                  : nullptr;
            if (member == nullptr) {
                return false;
            }
            *member = std::string(value);
        } while (Take(','));
        return Take('}');
    }

    // A string of printable ASCII without escapes.
    bool String(std::string_view& value) {
        if (!Take('"')) {
            return false;
        }
        const std::size_t start = at_;
        for (; at_ < text_.size(); ++at_) {
            const auto c = static_cast<unsigned char>(text_[at_]);
            if (c == '"') {
                // The value is a view into the text, without its quotes; Item copies it so that
                // the results can outlive the text.
                value = text_.substr(start, at_ - start);
                ++at_;
                return true;
            }
            if (c == '\\' || c < 0x20 || c >= 0x80) {
                return false;
            }
        }
        return false;
    }

    // On a mismatch only blanks are passed, so the caller can try another character at the same
    // place.
    bool Take(char expected) {
        SkipBlanks();
        if (at_ < text_.size() && text_[at_] == expected) {
            ++at_;
            return true;
        }
        return false;
    }

    void SkipBlanks() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n' ||
                                      text_[at_] == '\r' || text_[at_] == '\t')) {
            ++at_;
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace

std::optional<std::vector<PlainManifestItem>> ReadPlainManifest(std::string_view bytes) {
    return PlainScanner(bytes).Read();
}

}  // namespace engine
