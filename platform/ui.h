#pragma once
// The UI toolkit: rectangles, canvases, drawn elements, controls, layout and the event system.

#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/draw_list.h"
#include "platform/ui/event_system.h"
#include "platform/ui/font.h"
#include "platform/ui/graphic.h"
#include "platform/ui/grid_layout_group.h"
#include "platform/ui/html_color.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/text.h"
#include "platform/ui/text_layout.h"
#include "platform/ui/ui_event.h"

namespace engine {

// Registers the toolkit's component types and their serialised fields (list view included), so
// templates can hold panels. Safe to call again.
void RegisterUiTypes();

}  // namespace engine
