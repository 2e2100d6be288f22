/*
 * Turns a zip archive into a bundle of named assets. A load reads the manifest into a list of
 * items, fetches all their entries together, checks the total size, then decodes the items in
 * manifest order into a map shared with the asset resolvers. That map is filled only after the
 * last item has decoded, so a bad item fails the load before anything outside the bundle can see
 * it. The finished map then joins the process-wide list of loaded bundles, and the scenes are
 * registered with the scene manager. Unloading undoes those steps, and resolvers hold their map
 * weakly so that they cannot keep a bundle's assets alive.
 */
#include "platform/content.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

#include "platform/content/plain_manifest.h"
#include "platform/http.h"
#include "platform/http/address.h"
#include "platform/scene/scene_manager.h"
#include "platform/template/json_depth.h"

namespace engine {

namespace {

using AssetMap = std::map<std::string, std::unique_ptr<Asset>, std::less<>>;
using nlohmann::json;

// Throws json::exception for text that is not JSON, ContentError for JSON nested too deep.
json ParseBounded(std::string_view bytes, const std::string& where) {
    json parsed = json::parse(bytes);
    // The depth is checked before the value goes to a caller, because CheckComponentTypes walks
    // the tree by recursion and relies on this bound for its stack.
    if (NestsDeeperThan(parsed, kMostJsonNesting)) {
        throw ContentError(where + ": nested more than " + std::to_string(kMostJsonNesting) +
                           " levels deep");
    }
    return parsed;
}

// Every component type a template or scene names must be registered, so a bad one fails the
// bundle's load instead of a later Instantiate.
void CheckComponentTypes(const json& node, const std::string& where) {
    if (!node.is_object()) {
        throw ContentError(where + ": an object node must be a JSON object");
    }
    if (auto components = node.find("components"); components != node.end()) {
        // A component that is not an object, as in "components": [5], makes value() below throw a
        // json::exception, which DecodeAsset turns into a ContentError.
        for (const json& component : *components) {
            std::string type = component.value("type", std::string());
            if (TypeRegistry::Instance().Find(type) == nullptr) {
                throw ContentError(where + ": unknown component type \"" + type + "\"");
            }
        }
    }
    if (auto children = node.find("children"); children != node.end()) {
        // Children are whole nodes again, so the same rules hold at each level and the first bad
        // node ends the walk.
        for (const json& child : *children) {
            CheckComponentTypes(child, where);
        }
    }
}

// The string member key of an object, or null when it is absent or not a string.
const std::string* StringMember(const json& item, const char* key) {
    if (!item.is_object()) {
        return nullptr;
    }
    auto found = item.find(key);
    // The pointer leads into item itself, so it is good only while that JSON value lives
    // unchanged.
    return found != item.end() && found->is_string() ? &found->get_ref<const std::string&>()
                                                     : nullptr;
}

// The asset maps of the bundles loaded now, in loading order.
class LoadedBundles {
  public:
    static LoadedBundles& Instance() {
        static LoadedBundles bundles;
        return bundles;
    }
    void Add(const std::shared_ptr<AssetMap>& map) {
        std::lock_guard lock(mutex_);
        maps_.push_back(map);
    }
    // Also drops entries whose map is already gone, so the list does not gather dead ones.
    void Remove(const std::shared_ptr<AssetMap>& map) {
        std::lock_guard lock(mutex_);
        std::erase_if(maps_, [&](const std::weak_ptr<AssetMap>& held) {
            return held.expired() || held.lock() == map;
        });
    }
    // Takes strong references under the lock and returns them, so a caller can search the maps
    // without holding the mutex, and none of them is destroyed meanwhile.
    std::vector<std::shared_ptr<AssetMap>> Maps() const {
        std::lock_guard lock(mutex_);
        std::vector<std::shared_ptr<AssetMap>> maps;
        for (const auto& held : maps_) {
            if (auto map = held.lock()) {
                maps.push_back(std::move(map));
            }
        }
        return maps;
    }

  private:
    mutable std::mutex mutex_;
    // Weak, so that being listed here does not keep a map alive once its bundle is gone.
    std::vector<std::weak_ptr<AssetMap>> maps_;
};

// An asset of map by name, or "atlas/sprite" for a sprite of an atlas of map.
Asset* FindIn(const AssetMap& map, std::string_view name) {
    // The whole name is tried first, so an asset whose own name contains a slash wins over a
    // sprite of the same spelling.
    if (auto found = map.find(name); found != map.end()) {
        return found->second.get();
    }
    // The split is at the first slash: "ui/icons/ok" asks the atlas "ui" for the sprite
    // "icons/ok". An asset named "ui" that is not an atlas gives null.
    const std::size_t slash = name.find('/');
    if (slash == std::string_view::npos) {
        return nullptr;
    }
    auto atlas = map.find(name.substr(0, slash));
    const auto* sprites =
        atlas == map.end() ? nullptr : dynamic_cast<const SpriteAtlas*>(atlas->second.get());
    return sprites != nullptr ? sprites->GetSprite(name.substr(slash + 1)).get() : nullptr;
}

// A template's or scene's assets: those of its own bundle first, then those of the other bundles
// loaded at the time (a shared atlas), earliest loaded first.
AssetResolver ResolverOf(const std::shared_ptr<AssetMap>& assets) {
    // Weak, because the map owns the templates that are handed this resolver; a strong reference
    // could make the map keep itself alive. Names are looked up at each call, so the resolver may
    // be made while the map is still empty, as it is during a load.
    return [weak = std::weak_ptr<AssetMap>(assets)](std::string_view name) -> Asset* {
        auto own = weak.lock();
        // Once the bundle's own map is destroyed the answer is null, without a search of the other
        // bundles.
        if (!own) {
            return nullptr;
        }
        if (Asset* found = FindIn(*own, name)) {
            return found;
        }
        // The list is fetched anew at each call, so bundles loaded after this resolver was made
        // are searched too.
        for (const auto& other : LoadedBundles::Instance().Maps()) {
            if (other != own) {
                if (Asset* found = FindIn(*other, name)) {
                    return found;
                }
            }
        }
        return nullptr;
    };
}

// One asset of the manifest: its string members (null when absent or not strings) and, when
// the whole document was read, its object.
struct ManifestItem {
    // These pointers lead into the manifest that Load has read, in either of its two forms, so
    // that manifest must outlive the items and stay unchanged.
    const std::string* name;
    const std::string* type;
    const std::string* entry;
    const json* item;
};

// Picks the decoder by the type string and reports content it cannot use as ContentError. Load
// calls this only after checking that name, type and entry are present and that the entry was read
// without error. The map is still empty here; it is passed on for the resolver alone and must not
// be searched yet.
std::unique_ptr<Asset> DecodeAsset(const ManifestItem& item, const std::string& name,
                                   const SharedBytes& shared, const std::shared_ptr<AssetMap>& map,
                                   const std::string& file) {
    const std::string& type = *item.type;
    // Opaque assets are served in place; the others are decoded, naming their asset in errors.
    if (type == "text" || type == "bytes") {
        return std::make_unique<TextAsset>(name, shared);
    }
    const std::string where = file + " asset " + name;
    const std::string_view bytes = shared.bytes;
    if (type == "template") {
        try {
            json root = ParseBounded(bytes, where);
            CheckComponentTypes(root, where);
            return std::make_unique<Template>(name, std::move(root), ResolverOf(map));
        } catch (const json::exception& error) {
            // Covers both text that does not parse and members of the wrong kind met while the
            // component types were checked.
            throw ContentError(where + ": not a JSON template: " + error.what());
        }
    }
    if (type == "scene") {
        try {
            json description = ParseBounded(bytes, where);
            // Anything but an object becomes null here and fails the array check below, while an
            // object without "roots" counts as a scene with no roots.
            const json roots =
                description.is_object() ? description.value("roots", json::array()) : json();
            if (!roots.is_array()) {
                throw ContentError(where + ": a scene is {\"name\": ..., \"roots\": [...]}");
            }
            for (const json& root : roots) {
                CheckComponentTypes(root, where);
            }
            // No resolver is given here, unlike for a template; AdmitScenes supplies it when the
            // scene is registered.
            return std::make_unique<SceneAsset>(name, std::move(description));
        } catch (const json::exception& error) {
            throw ContentError(where + ": not a JSON scene: " + error.what());
        }
    }
    if (type == "sound") {
        return AudioClip::Decode(name, bytes);
    }
    if (type == "atlas") {
        std::map<std::string, PixelRect> sprites;
        // An item that has a type was read from an object, so value() may be called on it. Without
        // the object, or without the member, the atlas is decoded with no named sprites.
        const json listed =
            item.item != nullptr ? item.item->value("sprites", json::object()) : json::object();
        if (!listed.is_object()) {
            throw ContentError(where + ": \"sprites\" maps names to rectangles");
        }
        for (const auto& [sprite, rect] : listed.items()) {
            sprites[sprite] = ReadPixelRect(rect, where + " sprite " + sprite);
        }
        return SpriteAtlas::Decode(name, bytes, sprites);
    }
    if (type == "font") {
        return FontAsset::Decode(name, bytes);
    }
    // Reached when no branch above matched, so a new asset type needs its branch before this line.
    throw ContentError(where + ": unknown asset type \"" + type + "\"");
}

// Running out of memory anywhere in a load is one more way for content to be unloadable.
template <class Loading>
std::unique_ptr<AssetBundle> OutOfMemoryIsContentError(const std::string& label,
                                                       Loading&& loading) {
    try {
        // A ContentError from the load passes through unchanged; only std::bad_alloc is
        // translated.
        return loading();
    } catch (const std::bad_alloc&) {
        throw ContentError(label + ": not enough memory to load it");
    }
}

}  // namespace

TextAsset::TextAsset(std::string name, std::string bytes) : Asset(std::move(name)) {
    auto owned = std::make_shared<const std::string>(std::move(bytes));
    // The view is taken from the string in its final place. A short string keeps its characters
    // inside the string object, so a view taken before the move would point at the wrong storage.
    bytes_ = SharedBytes{owned, *owned};
}

std::unique_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::filesystem::path& path) {
    // The archive is a temporary that ends with this call. Assets may outlive it because the bytes
    // they are handed carry a share of their owner.
    return OutOfMemoryIsContentError(path.string(), [&] { return Load(MappedZip::Open(path)); });
}

std::unique_ptr<AssetBundle> AssetBundle::LoadFromMemory(std::string bytes,
                                                         const std::string& label) {
    // The bytes are moved on inside the callable, so it can be run once only.
    return OutOfMemoryIsContentError(
        label, [&] { return Load(MappedZip::FromMemory(std::move(bytes), label)); });
}

std::unique_ptr<AssetBundle> AssetBundle::LoadFromAddress(const std::string& address) {
    // A plain path is opened as a file directly; an address with a scheme goes through a web
    // request, even when it names a file.
    if (ParseAddress(address).kind == ParsedAddress::Kind::File &&
        address.find("://") == std::string::npos) {
        return LoadFromFile(address);
    }
    return OutOfMemoryIsContentError(address, [&] {
        auto request = WebRequest::Fetch(address);
        if (!request->succeeded()) {
            throw ContentError("Cannot read " + address + ": " + request->error());
        }
        return LoadFromMemory(request->text(), address);
    });
}

std::unique_ptr<AssetBundle> AssetBundle::Load(const MappedZip& archive) {
    const std::string& file = archive.label();
    // The check covers all entries of the archive, including those the manifest does not mention.
    if (const std::optional<std::string> unsafe = archive.FirstUnsafeEntryName()) {
        throw ContentError(file + ": entry name \"" + *unsafe + "\" leaves its folder");
    }
    if (!archive.Has("manifest.json")) {
        throw ContentError(file + ": no manifest.json");
    }
    const SharedBytes manifestBytes = archive.Read("manifest.json");
    // The common form is read without a document; any other goes through the full reader.
    std::optional<std::vector<PlainManifestItem>> plain = ReadPlainManifest(manifestBytes.bytes);
    // Declared outside the branch because the items built in it point into this document until the
    // end of the load.
    json manifest;
    std::vector<ManifestItem> items;
    if (plain) {
        items.reserve(plain->size());
        for (const PlainManifestItem& item : *plain) {
            // Takes the optional by reference and returns a pointer into it; a parameter by value
            // would leave the pointer dangling.
            auto member = [](const std::optional<std::string>& value) {
                return value ? &*value : nullptr;
            };
            items.push_back({member(item.name), member(item.type), member(item.entry), nullptr});
        }
    } else {
        try {
            manifest = ParseBounded(manifestBytes.bytes, file + ": manifest.json");
        } catch (const json::exception& error) {
            throw ContentError(file + ": manifest.json is not JSON: " + error.what());
        }
        // contains() is tested before the lookup because operator[] on a changeable object would
        // insert a missing key.
        if (!manifest.is_object() || !manifest.contains("assets") ||
            !manifest["assets"].is_array()) {
            throw ContentError(file + ": manifest.json has no \"assets\" list");
        }
        // An element that is not an object yields three null members here and is refused in the
        // decoding loop.
        for (const json& item : manifest["assets"]) {
            items.push_back({StringMember(item, "name"), StringMember(item, "type"),
                             StringMember(item, "entry"), &item});
        }
    }

    // Checksums and inflation, the bulk of the work, run for all entries at once; the checks
    // below still meet them, and fail, in manifest order.
    std::vector<std::string> entries;
    entries.reserve(items.size());
    for (const ManifestItem& item : items) {
        // An empty name stands in for a missing entry so that entries, taken and items keep the
        // same indices; the decoding loop refuses such an item before it looks at what was taken.
        entries.push_back(item.entry != nullptr ? *item.entry : std::string());
    }
    const std::vector<MappedZip::Taken> taken = archive.ReadEach(entries);
    // An atlas decodes to far more than its entry holds; its picture counts with the entries
    // against what one bundle may hold, before anything is decoded.
    std::uint64_t held = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (taken[i].found && !taken[i].error) {
            const std::string* type = items[i].type;
            // An atlas entry of 1,000 bytes that declares a picture of 4,000,000 adds 4,001,000.
            // An entry used by two items counts twice, since each item decodes it separately.
            held += taken[i].bytes.bytes.size() +
                    (type != nullptr && *type == "atlas"
                         ? SpriteAtlas::DeclaredBytes(taken[i].bytes.bytes)
                         : 0);
        }
    }
    if (held > MappedZip::kMostTotalBytes) {
        throw ContentError(file + ": its assets decode to " + std::to_string(held) +
                           " bytes, more than the " + std::to_string(MappedZip::kMostTotalBytes) +
                           " a bundle may hold");
    }

    // The names in order, so that the map is built in one pass and a name given again is known
    // before the checks below meet it; among equal names the first given comes first.
    std::vector<std::size_t> byName;
    byName.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].name != nullptr) {
            byName.push_back(i);
        }
    }
    // For the names b, a, b the order becomes 1, 0, 2: equal names lie side by side with the
    // earlier item first, so the pass below marks item 2 as given before.
    std::sort(byName.begin(), byName.end(), [&](std::size_t left, std::size_t right) {
        const int order = items[left].name->compare(*items[right].name);
        return order != 0 ? order < 0 : left < right;
    });
    std::vector<bool> givenBefore(items.size(), false);
    for (std::size_t k = 1; k < byName.size(); ++k) {
        givenBefore[byName[k]] = *items[byName[k]].name == *items[byName[k - 1]].name;
    }

    std::unique_ptr<AssetBundle> bundle(new AssetBundle());
    bundle->path_ = file;
    bundle->assets_ = std::make_shared<AssetMap>();
    // Held by manifest index until all have decoded, because decoding runs in manifest order while
    // the map is filled in name order.
    std::vector<std::unique_ptr<Asset>> decoded(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const ManifestItem& item = items[i];
        const std::string* name = item.name;
        // This comes first in the loop because the checks below dereference these pointers.
        if (name == nullptr || item.type == nullptr || item.entry == nullptr) {
            throw ContentError(file + ": every asset needs a \"name\", \"type\" and \"entry\"");
        }
        const std::string& entry = entries[i];
        auto where = [&] { return file + " asset " + *name; };
        if (name->empty() || givenBefore[i]) {
            throw ContentError(where() + ": an asset name must be given once");
        }
        if (!IsSafeEntryName(entry)) {
            throw ContentError(where() + ": entry name \"" + entry + "\" leaves its folder");
        }
        if (!taken[i].found) {
            throw ContentError(where() + ": missing entry " + entry);
        }
        if (taken[i].error) {
            // Errors were kept per entry while reading, so the one reported is the first in
            // manifest order, whichever thread finished first.
            std::rethrow_exception(taken[i].error);
        }
        decoded[i] = DecodeAsset(item, *name, taken[i].bytes, bundle->assets_, file);
        if (dynamic_cast<SceneAsset*>(decoded[i].get()) != nullptr) {
            bundle->sceneNames_.push_back(*name);
        }
    }
    // By now each item is known to have a name of its own, so byName covers them all. It is sorted
    // as the map sorts, which makes the end the right hint for each insertion.
    for (const std::size_t i : byName) {
        bundle->assets_->emplace_hint(bundle->assets_->end(), *items[i].name,
                                      std::move(decoded[i]));
    }
    // Set once the map is complete. From here on the destructor runs Unload in full, should a step
    // below throw.
    bundle->loaded_ = true;
    LoadedBundles::Instance().Add(bundle->assets_);
    bundle->AdmitScenes();
    return bundle;
}

AssetBundle::~AssetBundle() {
    Unload();
}

void AssetBundle::AdmitScenes() {
    for (const std::string& name : sceneNames_) {
        // The cast holds because Load lists a name only after a dynamic_cast has shown its asset
        // to be a SceneAsset. The map must be filled before this runs, or at() throws.
        const auto& scene = static_cast<const SceneAsset&>(*assets_->at(name));
        SceneManager::RegisterScene(name, scene.description(), ResolverOf(assets_));
    }
}

// Finds whole asset names of this bundle only; the "atlas/sprite" form and the other bundles are
// left to the resolvers. An unknown name or an unloaded bundle gives an empty reference.
Ref<Asset> AssetBundle::LoadAsset(std::string_view name) const {
    if (!loaded_) {
        return {};
    }
    auto found = assets_->find(name);
    return found == assets_->end() ? Ref<Asset>() : Ref<Asset>(found->second.get());
}

// The names come in the map's sorted order, whereas GetAllScenePaths keeps the manifest's order.
std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    std::vector<std::string> names;
    if (loaded_) {
        for (const auto& [name, asset] : *assets_) {
            names.push_back(name);
        }
    }
    return names;
}

std::vector<std::string> AssetBundle::GetAllScenePaths() const {
    return loaded_ ? sceneNames_ : std::vector<std::string>();
}

// May be called more than once: the flag makes later calls, including the destructor's, return at
// once.
void AssetBundle::Unload() {
    if (!loaded_) {
        return;
    }
    loaded_ = false;
    // The map leaves the shared list first, so new searches from other bundles no longer reach
    // assets that are about to be released.
    LoadedBundles::Instance().Remove(assets_);
    for (const std::string& name : sceneNames_) {
        SceneManager::UnregisterScene(name);
    }
    for (auto& [name, asset] : *assets_) {
        asset->Release();
    }
    // The map object itself stays until the bundle is destroyed, so a resolver can still lock it,
    // finds it empty and goes on to the other bundles.
    assets_->clear();
}

}  // namespace engine
