#pragma once
// Makes the common services' component types known to the type registry, so that scenes and
// templates can hold them. The framework calls it when it is loaded.

void RegisterCommonTypes();
