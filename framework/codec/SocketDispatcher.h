#pragma once
// The bus on which the game code publishes what arrives from the game server, keyed by message
// code; the download panel listens on it for "OffLineLogin".

#include "framework/codec/SocketDispatcherBase.h"

class SocketDispatcher : public SocketDispatcherBase<SocketDispatcher> {};
