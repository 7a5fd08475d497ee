// The one application object of a process that shows windows.
#pragma once

class QApplication;

namespace kst::ui::qt {

// The application object, made on the first call with the suite's look; null
// when no display can be opened (the toolkit would otherwise end the
// process). Call on the thread that is to own the widgets.
QApplication* EnsureApplication();

}  // namespace kst::ui::qt
