/*
 * Registers the engine's UI, media and camera component types, so that templates can create them
 * by name and object copies can find them by C++ type. Each camera field key is tied either to a
 * member or to a pair of functions for reading and copying.
 */
#include <vector>

#include "platform/media.h"
#include "platform/scene/camera.h"
#include "platform/template.h"
#include "platform/ui.h"

namespace engine {

namespace {

void RegisterCamera(TypeRegistry& registry) {
    registry.Register<Camera>("Camera")
        .Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("orthographic", &Camera::orthographic)
        .Field("orthographicSize", &Camera::orthographicSize)
        .Field("pixelSize",
               CustomField<Camera>{
                   [](Camera& camera, const nlohmann::json& json, FieldContext& context) {
                       // The vector codec accepts any length, so the count is checked separately
                       // before the two elements are used.
                       std::vector<int> size;  // width, height
                       FieldCodec<std::vector<int>>::Read(json, size, context);
                       if (size.size() != 2) {
                           context.Fail("pixelSize needs 2 numbers (width, height), got " +
                                        json.dump());
                       }
                       try {
                           camera.SetPixelSize(size[0], size[1]);
                       } catch (const std::invalid_argument& error) {
                           // Turns a size refused by SetPixelSize into an error that names the
                           // template and field.
                           context.Fail(error.what());
                       }
                   },
                   [](const Camera& original, Camera& copy, const CloneMap&) {
                       // Goes through the setter as reading does. The size holds no references, so
                       // the map is not needed.
                       copy.SetPixelSize(original.pixelWidth(), original.pixelHeight());
                   }});
}

}  // namespace

// Must run before these types are used in a template or copied, since a failed registry lookup is
// an error in both cases.
void RegisterEngineTypes() {
    RegisterUiTypes();
    RegisterMediaTypes();
    RegisterCamera(TypeRegistry::Instance());
}

}  // namespace engine
