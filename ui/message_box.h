// Message boxes with the flags and results of Windows.
#pragma once

#include <cstdint>
#include <string_view>

#include "ui/dialog.h"
#include "ui/event_loop.h"

namespace kst::ui {

// Buttons.
inline constexpr uint32_t MB_OK = 0x0;
inline constexpr uint32_t MB_OKCANCEL = 0x1;
inline constexpr uint32_t MB_ABORTRETRYIGNORE = 0x2;
inline constexpr uint32_t MB_YESNOCANCEL = 0x3;
inline constexpr uint32_t MB_YESNO = 0x4;
inline constexpr uint32_t MB_RETRYCANCEL = 0x5;
inline constexpr uint32_t MB_TYPEMASK = 0xF;
// Icons.
inline constexpr uint32_t MB_ICONHAND = 0x10;  // also "stop" and "error"
inline constexpr uint32_t MB_ICONSTOP = 0x10;
inline constexpr uint32_t MB_ICONERROR = 0x10;
inline constexpr uint32_t MB_ICONQUESTION = 0x20;
inline constexpr uint32_t MB_ICONEXCLAMATION = 0x30;  // also "warning"
inline constexpr uint32_t MB_ICONWARNING = 0x30;
inline constexpr uint32_t MB_ICONASTERISK = 0x40;  // also "information"
inline constexpr uint32_t MB_ICONINFORMATION = 0x40;
inline constexpr uint32_t MB_ICONMASK = 0xF0;
// Default button.
inline constexpr uint32_t MB_DEFBUTTON1 = 0x000;
inline constexpr uint32_t MB_DEFBUTTON2 = 0x100;
inline constexpr uint32_t MB_DEFBUTTON3 = 0x200;
inline constexpr uint32_t MB_DEFMASK = 0xF00;
// Modality and placement.
inline constexpr uint32_t MB_APPLMODAL = 0x0000;
inline constexpr uint32_t MB_SYSTEMMODAL = 0x1000;
inline constexpr uint32_t MB_TASKMODAL = 0x2000;
inline constexpr uint32_t MB_SETFOREGROUND = 0x10000;
inline constexpr uint32_t MB_TOPMOST = 0x40000;

// Name of the dialog that message boxes show as (DialogRequest::dialog).
inline constexpr char kMessageBoxDialog[] = "MessageBox";

// The request a message box makes: its text, buttons per the flags ("OK",
// "Cancel", "&Yes", "&No" ...), default button per MB_DEFBUTTONn, and the
// answer that closing it gives: IDCANCEL when it has Cancel, IDOK for a lone
// OK, IDNO for Yes/No.
DialogRequest MessageBoxRequest(std::string_view text, std::string_view caption, uint32_t flags);

// Shows a message box through the view in force and returns the button
// pressed (IDOK, IDCANCEL, IDYES, IDNO ...). Blocks like the Windows call:
// the event loop keeps running underneath while the view waits.
int MessageBox(ui::WindowHandle owner, std::string_view text, std::string_view caption,
               uint32_t flags);

}  // namespace kst::ui
