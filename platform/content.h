#pragma once
// Content: the app package and asset bundles, and the assets they hold.
//
// An asset bundle is a zip container (".bytes") with "manifest.json":
//   {"assets": [
//     {"name": "loginprefab", "type": "template", "entry": "loginprefab.json"},
//     {"name": "click", "type": "sound", "entry": "click.wav"},
//     {"name": "Common", "type": "atlas", "entry": "Common.png",
//      "sprites": {"icon": [x, y, width, height], ...}},
//     {"name": "world", "type": "scene", "entry": "world.json"},
//     {"name": "notes", "type": "text", "entry": "notes.txt"},
//     {"name": "blob", "type": "bytes", "entry": "blob.bin"}]}
// Loading decodes and checks every asset, so a bundle either loads whole or not at all. A
// template's asset references resolve to the assets of its own bundle. The scenes of a loaded
// bundle are loadable by name through SceneManager until it is unloaded.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/asset.h"
#include "platform/audio/audio_clip.h"
#include "platform/content/mapped_zip.h"
#include "platform/content/zip_archive.h"
#include "platform/content/zip_writer.h"
#include "platform/render/texture.h"
#include "platform/template.h"

namespace engine {

// A text file or raw bytes; a bundle's are read in place, without a copy.
class TextAsset final : public Asset {
  public:
    TextAsset(std::string name, std::string bytes);
    TextAsset(std::string name, SharedBytes bytes)
        : Asset(std::move(name)), bytes_(std::move(bytes)) {}
    std::string_view text() const { return bytes_.bytes; }
    std::vector<std::uint8_t> bytes() const { return {text().begin(), text().end()}; }

  private:
    SharedBytes bytes_;
};

// A font file of a bundle. Texts use it by its fontName(); the font library keeps a copy of the
// file, so texts still draw after the bundle is unloaded.
class FontAsset final : public Asset {
  public:
    // Throws ContentError when bytes are not a font file.
    static std::unique_ptr<FontAsset> Decode(std::string name, std::string_view bytes);
    // Unique to the name and the file's bytes.
    const std::string& fontName() const { return fontName_; }

  private:
    FontAsset(std::string name, std::string fontName)
        : Asset(std::move(name)), fontName_(std::move(fontName)) {}
    std::string fontName_;
};

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PixelRect&) const = default;
    // True when the rectangle is non-empty and wholly inside a picture of that size.
    bool LiesInside(int pictureWidth, int pictureHeight) const;
};

// Reads [x, y, width, height] in whole pixels that fit an int. Throws ContentError naming where.
PixelRect ReadPixelRect(const nlohmann::json& value, const std::string& where);

class SpriteAtlas;

// A named rectangle of an atlas's pixels.
class Sprite final : public Asset {
  public:
    Sprite(std::string name, const SpriteAtlas& atlas, PixelRect rect)
        : Asset(std::move(name)), atlas_(&atlas), rect_(rect) {}
    const SpriteAtlas& atlas() const { return *atlas_; }
    const PixelRect& rect() const { return rect_; }

  private:
    const SpriteAtlas* atlas_;
    PixelRect rect_;
};

// One RGBA picture (decoded from PNG) with named sprites on it.
class SpriteAtlas final : public Texture {
  public:
    // The largest picture an atlas may declare, checked before its pixels are allocated.
    static constexpr std::uint32_t kMostSide = 16384;
    static constexpr std::uint64_t kMostPixels = std::uint64_t{8192} * 8192;
    // The bytes the RGBA picture a PNG's header declares takes, from the header alone; 0 when it
    // is no PNG header or declares a side over the limit (Decode refuses those).
    static std::uint64_t DeclaredBytes(std::string_view png);

    // Throws ContentError for a PNG that cannot be decoded, declares a larger picture than allowed
    // or than its data can fill, or for a sprite outside the picture.
    static std::unique_ptr<SpriteAtlas> Decode(std::string name, std::string_view png,
                                               const std::map<std::string, PixelRect>& sprites);

    Ref<Sprite> GetSprite(std::string_view name) const;
    std::size_t spriteCount() const { return sprites_.size(); }
    std::vector<std::string> spriteNames() const;

  private:
    explicit SpriteAtlas(std::string name) : Texture(std::move(name)) {}
    std::map<std::string, std::unique_ptr<Sprite>, std::less<>> sprites_;
};

// A scene description (see platform/scene/scene_manager.h).
class SceneAsset final : public Asset {
  public:
    SceneAsset(std::string name, nlohmann::json description)
        : Asset(std::move(name)), description_(std::move(description)) {}
    const nlohmann::json& description() const { return description_; }

  private:
    nlohmann::json description_;
};

class AssetBundle {
  public:
    // Reads and decodes the whole bundle. Throws ContentError naming the file and the asset when
    // anything in it is bad; nothing is loaded then.
    static std::unique_ptr<AssetBundle> LoadFromFile(const std::filesystem::path& path);
    // The same from a container held in memory; label names it in errors.
    static std::unique_ptr<AssetBundle> LoadFromMemory(std::string bytes, const std::string& label);
    // A plain path loads from the file; any other address a WebRequest reads ("jar:file://...",
    // "file://...") is read whole first.
    static std::unique_ptr<AssetBundle> LoadFromAddress(const std::string& address);
    ~AssetBundle();
    AssetBundle(const AssetBundle&) = delete;
    AssetBundle& operator=(const AssetBundle&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Absent when the bundle holds no asset of that name (or the bundle is unloaded).
    Ref<Asset> LoadAsset(std::string_view name) const;
    template <class T>
    Ref<T> LoadAsset(std::string_view name) const {
        return LoadAsset(name).As<T>();
    }
    std::vector<std::string> GetAllAssetNames() const;
    std::vector<std::string> GetAllScenePaths() const;
    bool isStreamedSceneAssetBundle() const { return !sceneNames_.empty(); }

    // Ends the life of every asset of the bundle (every Ref to one reads absent) and withdraws
    // its scenes. Also done when the bundle is destroyed.
    void Unload();
    bool loaded() const { return loaded_; }

  private:
    AssetBundle() = default;
    static std::unique_ptr<AssetBundle> Load(const MappedZip& archive);
    void AdmitScenes();

    std::filesystem::path path_;
    // Asset resolvers of templates and scenes hold this weakly, so they outlive nothing.
    std::shared_ptr<std::map<std::string, std::unique_ptr<Asset>, std::less<>>> assets_;
    std::vector<std::string> sceneNames_;
    bool loaded_ = false;
};

}  // namespace engine
