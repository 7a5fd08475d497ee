/*
 * Maps Windows message box flags to a dialog request. The type bits choose the buttons and the
 * answer for closing, and the default-button bits choose the default. MessageBox shows the request
 * through ShowDialog and turns any result that is not one of its buttons into that closing answer.
 */
#include "ui/message_box.h"

#include <vector>

#include "ui/view.h"

namespace kst::ui {

namespace {

struct ButtonSpec {
  int id;
  const char* label;
};

// Type values without a case, 6 to 15, get a lone OK.
std::vector<ButtonSpec> ButtonsFor(uint32_t type) {
  switch (type) {
    case MB_OKCANCEL:
      return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE:
      return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
    case MB_YESNOCANCEL:
      return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO:
      return {{IDYES, "&Yes"}, {IDNO, "&No"}};
    case MB_RETRYCANCEL:
      return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
    default:
      return {{IDOK, "OK"}};
  }
}

// What Esc or the close box gives. Boxes without Cancel cannot be closed that
// way on Windows; a script without an answer still needs one, so it takes the
// choice that does nothing (No, Abort).
int CancelAnswerFor(uint32_t type) {
  switch (type) {
    case MB_OK:
      return IDOK;
    case MB_YESNO:
      return IDNO;
    case MB_ABORTRETRYIGNORE:
      return IDABORT;
    default:
      return IDCANCEL;
  }
}

}  // namespace

DialogRequest MessageBoxRequest(std::string_view text, std::string_view caption, uint32_t flags) {
  DialogRequest request;
  request.dialog = kMessageBoxDialog;
  request.caption = caption;
  request.flags = flags;
  request.Text(std::string(text), 0xFFFF);
  const uint32_t type = flags & MB_TYPEMASK;
  const std::vector<ButtonSpec> buttons = ButtonsFor(type);
  for (const ButtonSpec& button : buttons) request.Button(button.id, button.label);
  // MB_DEFBUTTONn gives index n-1, so MB_DEFBUTTON2 selects the second button. An index past the
  // buttons, as with MB_YESNO|MB_DEFBUTTON3, falls back to the first, Yes.
  const size_t default_index = (flags & MB_DEFMASK) >> 8;
  request.default_button = buttons[default_index < buttons.size() ? default_index : 0].id;
  request.cancel_button = CancelAnswerFor(type);
  return request;
}

int MessageBox(ui::WindowHandle owner, std::string_view text, std::string_view caption,
               uint32_t flags) {
  const DialogRequest request = MessageBoxRequest(text, caption, flags);
  const DialogResult result = ShowDialog(owner, request);
  // A result that names no button of this box gives the closing answer, e.g. IDNO for MB_YESNO.
  return request.HasButton(result.button) ? result.button : request.cancel_button;
}

}  // namespace kst::ui
