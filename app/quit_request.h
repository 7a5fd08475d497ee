// Requests to end the program from outside its loop: Ctrl+C and the host's
// requests to end (SIGINT, SIGHUP, SIGTERM, as console control events). The
// first is taken like the "quit" word: the panel window gets kMsgQuitRequest
// and the exit steps run as usual. A second one, while the first is still
// under way, ends the process at once.
#pragma once

#include "ui/event_loop.h"

namespace kst::app {

// Starts taking console control events (idempotent); Stop... gives them
// back to their default handling.
void StartTakingQuitRequests();
void StopTakingQuitRequests();

// The window that takes a request, on `loop` (0: none now). A request that
// came while there was none is posted as soon as there is one.
void SetQuitRequestTarget(ui::EventLoop* loop, ui::WindowHandle window);

// True once a request came.
bool QuitRequested();

}  // namespace kst::app
