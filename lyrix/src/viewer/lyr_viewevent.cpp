#include "viewer/lyr_viewevent.h"

namespace LYR {

// Out of line, so each class has one home for its virtual table.
Event::~Event() = default;
OInputEvent::~OInputEvent() = default;
OKeyEvent::~OKeyEvent() = default;
OMouseEvent::~OMouseEvent() = default;
ContextEvent::~ContextEvent() = default;

} // namespace LYR
