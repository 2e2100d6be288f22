#pragma once
// Registers the UI framework's component types, so the UI root and pagers can be templates.
// Panel types register themselves, with UIPanelBase::RegisterPanelFields. Safe to call again.

void RegisterUiFrameworkTypes();
