// A library that shows a message box through the UI port, as qsscan.dll's
// detection dialog does inside the main program.
#include "ui/message_box.h"

extern "C" __attribute__((visibility("default"))) int AskFromLibrary(const char* text) {
  return kst::ui::MessageBox(0, text, "Question", kst::ui::MB_YESNO);
}
