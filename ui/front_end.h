// The front end on a display: its event loop, its view of dialogs, and the
// panel and tray views of the main program.
//
// The Qt front end lives in its own library, kst_qt.dll, beside kst_ui.dll.
// It is loaded at run time only when a display is wanted, so programs that
// run headless never load the toolkit, and every program of the suite (and
// every library loaded into one) shows its dialogs on the display without
// linking the toolkit itself.
#pragma once

#include "ui/event_loop.h"
#include "ui/panel_view.h"
#include "ui/tray_view.h"
#include "ui/view.h"

namespace kst::ui {

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  // The front end's event loop, serving the thread that loaded the front
  // end. Programs with a panel install it (SetEventLoop) before making windows.
  virtual EventLoop& Loop() = 0;
  // Dialogs and message boxes; callable from any thread.
  virtual View& Dialogs() = 0;
  virtual PanelView& Panel() = 0;
  virtual TrayView& Tray() = 0;
};

// The name under which the front end library exports its instance:
// `FrontEnd* KstFrontEnd()`.
inline constexpr char kFrontEndEntry[] = "KstFrontEnd";
inline constexpr char kFrontEndLibrary[] = "kst_qt.dll";

// True when the environment asks for a display: KESTREL_UI=qt, or neither
// KESTREL_UI nor KESTREL_UI_SCRIPT set while DISPLAY or WAYLAND_DISPLAY is.
bool DisplayWanted();

// The front end, loaded on the first call (on the program's UI thread) when
// DisplayWanted(); nullptr when no display is wanted or the front end cannot
// start (reported once on stderr). Lives for the rest of the process.
FrontEnd* DisplayFrontEnd();

}  // namespace kst::ui
