/*
 * Shows a window for a long operation and keeps it up for the life of the object. The window's
 * procedure copies the text carried by each file progress message into the file line. The
 * constructor opens it with the caption, the fixed lines and an empty file line. The destructor
 * closes the view and then destroys the window.
 */
#include "securefolder/secure_folder_dialogs.h"
#include "ui/private_messages.h"
#include "ui/view.h"

namespace kst::securefolder {

ProgressWindow::ProgressWindow(const std::string& caption, const std::vector<std::string>& lines) {
  ui::EventLoop& loop = ui::CurrentEventLoop();
  window_ = loop.CreateWindow(
      [](ui::WindowHandle window, uint32_t message, ui::WParam, ui::LParam lparam) -> ui::LResult {
        if (message == ui::kMsgFileProgress && lparam != 0)
          ui::CurrentView().SetItemText(window, kProgressFileText,
                                        reinterpret_cast<const char*>(lparam));
        return 0;
      });
  ui::DialogRequest request;
  request.dialog = kProgressDialog;
  request.caption = caption;
  for (const std::string& line : lines) request.Text(line);
  request.Text("", kProgressFileText);
  ui::CurrentView().OpenWindow(window_, request);
}

ProgressWindow::~ProgressWindow() {
  ui::CurrentView().CloseWindow(window_);
  ui::CurrentEventLoop().DestroyWindow(window_);
}

}  // namespace kst::securefolder
