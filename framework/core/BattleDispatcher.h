#pragma once
// Battle events of the game code; a battle's end can drop them all at once.

#include <any>
#include <string>

#include "framework/core/BattleDispatcherBase.h"

class BattleDispatcher : public BattleDispatcherBase<BattleDispatcher, std::any, std::string> {};
