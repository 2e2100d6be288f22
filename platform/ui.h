#pragma once
// The UI toolkit: rectangles, canvases, drawn elements, controls, layout and the event system.

#include "platform/ui/graphic.h"
#include "platform/ui/input_field.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_event.h"
