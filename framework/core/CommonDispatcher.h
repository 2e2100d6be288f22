#pragma once
// General events of the game code.

#include <any>
#include <string>

#include "framework/core/DispatcherBase.h"

class CommonDispatcher : public DispatcherBase<CommonDispatcher, std::any, std::string> {};
