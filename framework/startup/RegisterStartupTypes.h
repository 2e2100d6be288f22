#pragma once

// Registers the start-up components that the first scene and the built-in templates carry.
void RegisterStartupTypes();
