#pragma once
// The scene graph: objects, components, behaviours, transforms and scenes.

#include "platform/math.h"
#include "platform/scene/camera.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/scene/object.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/transform.h"
