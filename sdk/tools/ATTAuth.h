#pragma once
// The iPhone tracking-authorisation component: no fields and no operations.

#include "platform/scene.h"

class ATTAuth : public engine::Behaviour {};
