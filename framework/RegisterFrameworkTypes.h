#pragma once

// Registers every component type of the framework with the engine's type registry, so scenes,
// templates and bundles can carry them. The player calls it once at start, before any content
// loads; calling it again is harmless.
void RegisterFrameworkTypes();
