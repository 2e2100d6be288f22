/*
 * Reads JSON values into typed component fields, and copies the same kinds of fields between live
 * components. FieldCodec is chosen by the field's type; a value it refuses goes to
 * FieldContext::Fail, which throws, so a Read that returns has set its output. References are
 * looked up in the id tables of FieldContext, so the objects and components they name must be
 * added before such fields are read. For copies, FieldCopy does the matching work, with CloneMap
 * deciding where each reference should point.
 */
#pragma once
// How a serialised field of a component reads its JSON value.

#include <concepts>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/asset.h"
#include "platform/math.h"
#include "platform/scene.h"

namespace engine {

// A template, scene description or object copy that cannot be built; the message names the
// template or object and, where there is one, the field.
class TemplateError : public std::runtime_error {
  public:
    explicit TemplateError(const std::string& what) : std::runtime_error(what) {}
};

// What a field reader may look up while a template is being built, and where errors point.
class FieldContext {
  public:
    FieldContext(std::string templateName, AssetResolver assets)
        : templateName_(std::move(templateName)), assets_(std::move(assets)) {}

    const std::string& templateName() const { return templateName_; }

    GameObject* FindObject(std::string_view id) const;
    Component* FindComponent(std::string_view id) const;
    // With no resolver set, every name gives null, which the Ref reader reports as a missing
    // asset.
    Asset* FindAsset(std::string_view name) const { return assets_ ? assets_(name) : nullptr; }

    // Throws TemplateError naming the template and the field being read.
    [[noreturn]] void Fail(const std::string& problem) const;

    // Set by the builder.
    void SetLocation(std::string location) { location_ = std::move(location); }
    void AddObject(std::string id, GameObject& object);
    void AddComponent(std::string id, Component& component);

  private:
    std::string templateName_;
    AssetResolver assets_;
    std::string location_;
    // Neither map owns what it points to. std::less<> lets a string_view be looked up without
    // building a string first.
    std::map<std::string, GameObject*, std::less<>> objects_;
    std::map<std::string, Component*, std::less<>> components_;
};

// Left undefined on purpose of dispatch: a field type that matches no specialisation fails to
// compile. Enable lets one specialisation cover a whole family, such as all integers.
template <class T, class Enable = void>
struct FieldCodec;

template <>
struct FieldCodec<bool> {
    static void Read(const nlohmann::json& value, bool& out, FieldContext& context) {
        if (!value.is_boolean()) {
            context.Fail("expected true or false, got " + value.dump());
        }
        out = value.get<bool>();
    }
};

// Bool is excluded because is_integral_v is true for it as well, which would make it accept
// numbers.
template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static void Read(const nlohmann::json& value, T& out, FieldContext& context) {
        // Must be tested first, since is_number_integer is also true for unsigned values, and one
        // above the int64 maximum would not survive the signed branch.
        if (value.is_number_unsigned()) {
            const auto n = value.get<std::uint64_t>();
            // Compared as 64-bit before narrowing. For a 32-bit int field, 3000000000 exceeds
            // 2147483647 and is refused instead of wrapping to a negative number.
            if (n > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
                context.Fail("integer " + value.dump() + " out of range");
            }
            out = static_cast<T>(n);
        } else if (value.is_number_integer()) {
            const auto n = value.get<std::int64_t>();
            // The upper bound is compared as unsigned only when n is positive, because -1 cast to
            // uint64 would become 18446744073709551615. For an unsigned T the minimum is 0, so -1
            // already fails the first test.
            if (n < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
                (n > 0 && static_cast<std::uint64_t>(n) >
                              static_cast<std::uint64_t>(std::numeric_limits<T>::max()))) {
                context.Fail("integer " + value.dump() + " out of range");
            }
            out = static_cast<T>(n);
        } else {
            context.Fail("expected an integer, got " + value.dump());
        }
    }
};

// Enums are written as their underlying value, so the type and range checks are those of the
// underlying type's codec.
template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_enum_v<T>>> {
    static void Read(const nlohmann::json& value, T& out, FieldContext& context) {
        std::underlying_type_t<T> raw{};
        FieldCodec<std::underlying_type_t<T>>::Read(value, raw, context);
        out = static_cast<T>(raw);
    }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static void Read(const nlohmann::json& value, T& out, FieldContext& context) {
        // Integers count as numbers too, so 60 is accepted for a float field and reads as 60.0.
        if (!value.is_number()) {
            context.Fail("expected a number, got " + value.dump());
        }
        out = value.get<T>();
    }
};

template <>
struct FieldCodec<std::string> {
    static void Read(const nlohmann::json& value, std::string& out, FieldContext& context) {
        if (!value.is_string()) {
            context.Fail("expected a string, got " + value.dump());
        }
        out = value.get<std::string>();
    }
};

namespace field_codec_detail {

// Reads an array of minCount to count numbers into out (room for 4); out is untouched on error.
void ReadFloats(const nlohmann::json& value, float* out, std::size_t minCount, std::size_t count,
                FieldContext& context);

}  // namespace field_codec_detail

template <>
struct FieldCodec<Vector2> {
    static void Read(const nlohmann::json& v, Vector2& out, FieldContext& c) {
        // Can stay uninitialised: with equal minimum and maximum counts, ReadFloats either fills
        // every element used below or throws.
        float f[4];
        field_codec_detail::ReadFloats(v, f, 2, 2, c);
        out = Vector2(f[0], f[1]);
    }
};
template <>
struct FieldCodec<Vector3> {
    static void Read(const nlohmann::json& v, Vector3& out, FieldContext& c) {
        float f[4];
        field_codec_detail::ReadFloats(v, f, 3, 3, c);
        out = Vector3(f[0], f[1], f[2]);
    }
};
template <>
struct FieldCodec<Vector4> {
    static void Read(const nlohmann::json& v, Vector4& out, FieldContext& c) {
        float f[4];
        field_codec_detail::ReadFloats(v, f, 4, 4, c);
        out = Vector4(f[0], f[1], f[2], f[3]);
    }
};
template <>
struct FieldCodec<Color> {
    // [r, g, b] or [r, g, b, a], channels 0 to 1.
    static void Read(const nlohmann::json& v, Color& out, FieldContext& c) {
        // The preset alpha survives when three numbers are given, because ReadFloats writes just
        // as many as it read. [1, 0.5, 0] becomes (1, 0.5, 0, 1).
        float f[4] = {0, 0, 0, 1};
        field_codec_detail::ReadFloats(v, f, 3, 4, c);
        out = Color{f[0], f[1], f[2], f[3]};
    }
};
template <>
struct FieldCodec<Quaternion> {
    // [x, y, z, w].
    static void Read(const nlohmann::json& v, Quaternion& out, FieldContext& c) {
        float f[4];
        field_codec_detail::ReadFloats(v, f, 4, 4, c);
        // The constructor takes w first while the JSON has it last, so [0, 0, 0, 1] becomes
        // Quaternion(1, 0, 0, 0).
        out = Quaternion(f[3], f[0], f[1], f[2]);
    }
};

// Ref fields: {"ref": id} inside the template, {"asset": name} for assets, null for none.
template <class T>
struct FieldCodec<Ref<T>> {
    static void Read(const nlohmann::json& value, Ref<T>& out, FieldContext& context) {
        if (value.is_null()) {
            out = {};
            return;
        }
        // Chosen at compile time from the field's type, so an asset field accepts no "ref" and an
        // object or component field no "asset".
        if constexpr (std::is_base_of_v<Asset, T>) {
            if (!value.is_object() || !value.contains("asset") || !value["asset"].is_string()) {
                context.Fail("expected {\"asset\": name}, got " + value.dump());
            }
            const std::string name = value["asset"].get<std::string>();
            Asset* asset = context.FindAsset(name);
            // dynamic_cast of null is null, so the one check below catches both a missing asset
            // and one of the wrong type. The message then tells them apart.
            T* typed = dynamic_cast<T*>(asset);
            if (typed == nullptr) {
                context.Fail(asset == nullptr
                                 ? "no asset named '" + name + "'"
                                 : "asset '" + name + "' is not a " + DescribeType(typeid(T)));
            }
            out = Ref<T>(typed);
        } else {
            if (!value.is_object() || !value.contains("ref") || !value["ref"].is_string()) {
                context.Fail("expected {\"ref\": id}, got " + value.dump());
            }
            const std::string id = value["ref"].get<std::string>();
            if constexpr (std::is_same_v<T, GameObject>) {
                GameObject* object = context.FindObject(id);
                if (object == nullptr) {
                    context.Fail("dangling reference to object '" + id + "'");
                }
                out = Ref<T>(object);
            } else {
                // A component field may name the component itself or the object that carries it.
                // With a Ref<Camera> field and {"ref": "eye"}, where "eye" is an object's id, the
                // Camera on that object is used. Ids are unique across both tables, so a component
                // id of the wrong type finds no object and fails.
                T* typed = dynamic_cast<T*>(context.FindComponent(id));
                if (typed == nullptr) {
                    if (GameObject* object = context.FindObject(id)) {
                        typed = object->GetComponent<T>().get();
                    }
                }
                if (typed == nullptr) {
                    context.Fail("dangling reference '" + id + "': no " + DescribeType(typeid(T)) +
                                 " there");
                }
                out = Ref<T>(typed);
            }
        }
    }
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static void Read(const nlohmann::json& value, std::vector<T>& out, FieldContext& context) {
        if (!value.is_array()) {
            context.Fail("expected an array, got " + value.dump());
        }
        // Elements are read into a separate vector, so a bad element throws before out has
        // changed. An empty array gives an empty vector.
        std::vector<T> items(value.size());
        for (std::size_t i = 0; i < value.size(); ++i) {
            FieldCodec<T>::Read(value[i], items[i], context);
        }
        out = std::move(items);
    }
};

// The objects and components of a tree being copied, each with its copy: references into the
// tree are turned into references to the copies, and every other reference stays as it is.
class CloneMap {
  public:
    // Keys are Object base pointers, and Remap converts to the same base before it searches, so
    // both sides compare the same address. Adding an original twice keeps the first copy.
    void Add(const Object& original, Object& copy) { copies_.emplace(&original, &copy); }

    // Null stays null, a target inside the copied tree becomes its copy, and a target outside it
    // is returned unchanged. The map must be complete before this is used, or a reference into the
    // tree would still point at the original.
    template <class T>
    Ref<T> Remap(const Ref<T>& target) const {
        T* original = target.get();
        if (original == nullptr) {
            return {};
        }
        auto found = copies_.find(static_cast<const Object*>(original));
        return found != copies_.end() ? Ref<T>(dynamic_cast<T*>(found->second)) : target;
    }

  private:
    std::unordered_map<const Object*, Object*> copies_;
};

// How a serialised field's value is copied onto the same field of a copied component.
template <class T>
struct FieldCopy {
    // Plain values hold no references to remap, so ordinary assignment is enough.
    static void Copy(const T& from, T& to, const CloneMap& /*map*/) { to = from; }
};

template <class T>
struct FieldCopy<Ref<T>> {
    static void Copy(const Ref<T>& from, Ref<T>& to, const CloneMap& map) { to = map.Remap(from); }
};

// Goes element by element because assigning a vector of Refs whole would leave them pointing into
// the original tree. Nested vectors are handled by the same recursion.
template <class T>
struct FieldCopy<std::vector<T>> {
    static void Copy(const std::vector<T>& from, std::vector<T>& to, const CloneMap& map) {
        std::vector<T> items(from.size());
        for (std::size_t i = 0; i < from.size(); ++i) {
            FieldCopy<T>::Copy(from[i], items[i], map);
        }
        to = std::move(items);
    }
};

}  // namespace engine
