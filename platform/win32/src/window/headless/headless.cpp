/*
 * Hands input injected into display-less windows on to the queue's postInputMessage.
 */
#include "window/headless/headless.h"

#include "queue/queue.h"

namespace w32::detail {

BOOL injectHeadlessInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, POINT pt)
{
    return postInputMessage(hwnd, message, wParam, lParam, pt);
}

} // namespace w32::detail
