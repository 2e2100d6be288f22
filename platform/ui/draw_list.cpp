/*
 * Turns the scene's canvases into one ordered list of graphics, and separately lays canvases out
 * for a screen size. CollectDrawList walks the roots depth first and gathers graphics into
 * batches, then sorts the batches by canvas order and joins them. LayoutCanvases sizes and places
 * each root canvas before anything below it. Clip rectangles are read from the transforms during
 * collection, so a layout counts for a list only if it ran before.
 */
#include "platform/ui/draw_list.h"

#include <algorithm>

#include "platform/ui/grid_layout_group.h"

namespace engine {

namespace {

// Goes on past dead or disabled matches, so a later enabled one is still found. The cast also
// accepts derived types, so asking for Graphic finds any kind of graphic.
template <class T>
T* EnabledComponent(const GameObject& object) {
    for (const auto& component : object.components()) {
        auto* match = dynamic_cast<T*>(component.get());
        if (match != nullptr && match->alive() && match->enabled()) {
            return match;
        }
    }
    return nullptr;
}

// What the objects above impose on a subtree; an empty clip means no clipping.
struct Inherited {
    float alpha = 1;
    bool blocksRaycasts = true;
    std::optional<Rect> clip;
};

struct Batch {
    const Canvas* canvas;
    std::vector<DrawItem> items;
};

class Collector {
  public:
    std::vector<Batch> batches;

    // An object outside every canvas: a canvas here starts a batch, anything else is not drawn.
    void VisitTree(const GameObject& object) {
        if (!object.activeInHierarchy()) {
            return;
        }
        if (const Canvas* canvas = EnabledComponent<Canvas>(object)) {
            batches.push_back({canvas, {}});
            // Begins with the default state, so groups and masks above this canvas have no effect
            // on it.
            VisitInBatch(object, {}, batches.size() - 1);
            return;
        }
        for (const auto& child : object.children()) {
            VisitTree(*child);
        }
    }

  private:
    // The state is passed by value, so changes reach the children but not the siblings. The batch
    // is passed as an index because a nested canvas may grow batches, which can move its elements
    // and would leave a reference dangling.
    void VisitInBatch(const GameObject& object, Inherited state, std::size_t batchIndex) {
        if (const CanvasGroup* group = EnabledComponent<CanvasGroup>(object)) {
            // A group of alpha 0.5 under another of 0.5 gives 0.25, or 0.5 if it ignores its
            // parents.
            state.alpha =
                group->ignoreParentGroups() ? group->alpha() : state.alpha * group->alpha();
            state.blocksRaycasts =
                (group->ignoreParentGroups() || state.blocksRaycasts) && group->blocksRaycasts();
        }
        if (Graphic* graphic = EnabledComponent<Graphic>(object)) {
            batches[batchIndex].items.push_back({graphic, batches[batchIndex].canvas, state.alpha,
                                                 state.blocksRaycasts, state.clip});
        }
        // Comes after the object's own graphic was added, so a mask clips its children but not
        // itself. Nested masks narrow the clip to their common area.
        if (EnabledComponent<RectMask2D>(object) != nullptr) {
            if (auto* rect = dynamic_cast<const RectTransform*>(&object.transform())) {
                const Rect own = rect->worldRect();
                state.clip = state.clip ? state.clip->Intersect(own) : own;
            }
        }
        for (const auto& child : object.children()) {
            if (!child->activeInHierarchy()) {
                continue;
            }
            const Canvas* nested = EnabledComponent<Canvas>(*child);
            // A canvas that overrides sorting gets its own batch but keeps the alpha, ray blocking
            // and clip from above. Any other nested canvas draws into the surrounding batch, under
            // that batch's canvas.
            if (nested != nullptr && nested->overrideSorting()) {
                batches.push_back({nested, {}});
                VisitInBatch(*child, state, batches.size() - 1);
            } else {
                VisitInBatch(*child, state, batchIndex);
            }
        }
    }
};

// Works from the top down: the grid runs before its children's positions are applied, and each
// child is placed before its own children. An inactive child is still placed, but nothing below it
// is.
void LayoutSubtree(GameObject& object) {
    if (GridLayoutGroup* grid = EnabledComponent<GridLayoutGroup>(object)) {
        grid->SetLayout();
    }
    for (const auto& child : object.children()) {
        if (auto* rect = dynamic_cast<RectTransform*>(&child->transform())) {
            rect->ApplyAnchoredPosition();
        }
        if (child->activeInHierarchy()) {
            LayoutSubtree(*child);
        }
    }
}

}  // namespace

std::vector<DrawItem> CollectDrawList(const Engine& engine) {
    Collector collector;
    engine.ForEachRoot([&](const GameObject& root) {
        collector.VisitTree(root);
        return true;
    });
    // Stable, so canvases of equal order stay in hierarchy order: orders 1, 0, 0 come out as
    // second, third, first.
    std::stable_sort(collector.batches.begin(), collector.batches.end(),
                     [](const Batch& a, const Batch& b) {
                         return a.canvas->sortingOrder() < b.canvas->sortingOrder();
                     });
    std::vector<DrawItem> items;
    for (Batch& batch : collector.batches) {
        items.insert(items.end(), batch.items.begin(), batch.items.end());
    }
    return items;
}

void LayoutCanvases(const Engine& engine, const Vector2& screenSize) {
    // Gathered first, so that no transform changes while the hierarchy is being walked.
    std::vector<Canvas*> roots;
    engine.ForEachRoot([&](const GameObject& root) {
        root.VisitHierarchy(false, [&](const GameObject& object) {
            Canvas* canvas = EnabledComponent<Canvas>(object);
            if (canvas != nullptr && canvas->isRootCanvas()) {
                roots.push_back(canvas);
            }
            return true;
        });
        return true;
    });
    for (Canvas* canvas : roots) {
        auto& rect = RectTransformOf(canvas->gameObject());
        float scale = 1;
        if (Ref<CanvasScaler> scaler = canvas->GetComponent<CanvasScaler>();
            scaler && scaler->enabled()) {
            scale = scaler->ScaleFor(screenSize);
            // Stored for Canvas::scaleFactor to read. In constant pixel size mode ScaleFor
            // returned this same value, so nothing changes.
            scaler->m_scaleFactor = scale;
        }
        rect.SetPivot({0.5f, 0.5f});
        // The size is in canvas units: a 1600x1200 screen at scale 2 gives 800x600, which the
        // local scale below brings back to the full screen.
        rect.SetSizeDelta(screenSize / scale);
        rect.SetPosition({screenSize.x * 0.5f, screenSize.y * 0.5f, 0});
        rect.SetRotation(Quaternion(1, 0, 0, 0));
        const Transform* up = rect.parent();
        const Vector3 parentScale = up != nullptr ? up->lossyScale() : Vector3(1);
        // Dividing by the parent's scale cancels it: under a parent scaled 0.5, a scale of 2 needs
        // a local scale of 4.
        rect.SetLocalScale(Vector3(scale) / parentScale);
        LayoutSubtree(canvas->gameObject());
    }
}

}  // namespace engine
