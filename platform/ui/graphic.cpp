/*
 * Makes sure each Graphic's object has a RectTransform, adding one in Awake or on access when its
 * transform is another kind.
 */
#include "platform/ui/graphic.h"

namespace engine {

RectTransform& RectTransformOf(GameObject& object) {
    if (auto* rect = dynamic_cast<RectTransform*>(&object.transform())) {
        return *rect;
    }
    return *object.AddComponent<RectTransform>();
}

RectTransform& Graphic::rectTransform() const {
    return RectTransformOf(gameObject());
}

void Graphic::Awake() {
    RectTransformOf(gameObject());
}

}  // namespace engine
