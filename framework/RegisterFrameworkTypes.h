#pragma once

// Registers every component type of the framework with the engine's type registry, so scenes,
// templates and bundles can carry them. The player calls it once at start, before any content
// loads; calling it again is harmless.
void RegisterFrameworkTypes();

// Everything the engine and the framework register (RegisterEngineTypes, then
// RegisterFrameworkTypes): the one call a host makes before any content loads. Calling it again
// registers the same types again and changes nothing.
void RegisterAllTypes();
