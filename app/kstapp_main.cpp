// KstApp.exe: the suite's main program. On a display it runs on the display
// front end's event loop with its dialogs, panel and tray icon; headless it
// runs a plain event loop, and the UI port's scripted or console view answers
// its dialogs. Either way the panel and the icon print their changes.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/command_line.h"
#include "app/features_kstapp.h"
#include "app/panel_view.h"
#include "app/startup.h"
#include "app/tray.h"
#include "core/paths.h"
#include "tools/common/tool_command_line.h"
#include "ui/front_end.h"
#include "ui/plain_event_loop.h"

namespace {

constexpr kst::tools::ToolHelp kHelp = {
    .name = "KstApp.exe",
    .synopsis = "[WORD | FILE]",
    .purpose = "Runs Kestrel, or hands a command to the Kestrel already running.",
    .body =
        "Without a word Kestrel starts: tray icon, protection and panel, until it\n"
        "is told to quit. When Kestrel already runs in the prefix, the word is\n"
        "handed over to it and this process ends at once. The words:\n"
        "  login      show the login, or the panel when logged in\n"
        "  securefolder  log in to the Secure Folder (set it up the first time)\n"
        "             and open it\n"
        "  logout     log out of the Secure Folder: its files are encrypted and\n"
        "             it is hidden\n"
        "  password   change the Secure Folder's password\n"
        "  move       move the Secure Folder to another drive\n"
        "  autologout set after how many idle minutes the Secure Folder logs out\n"
        "  update     fetch and install new databases and definitions now\n"
        "  quit, stop end the running Kestrel\n"
        "  uninstall  remove Kestrel from the prefix (administrators only)\n"
        "  FILE       open FILE (a Windows path): a .vxf file is decrypted and\n"
        "             shown with its program\n"
        "\n"
        "Dialogs go to the view chosen by KESTREL_UI: qt (the default on a\n"
        "display) shows windows, console (the default otherwise) asks on the\n"
        "terminal, scripted answers from KESTREL_UI_SCRIPT. The program keeps\n"
        "working while a question waits.\n"
        "\n"
        "Not built yet: the tutorial, the help file and the About box; their\n"
        "buttons on the information page open nothing.\n"
        "\n"
        "Ctrl+C (SIGINT), SIGTERM and SIGHUP end Kestrel as quit does; a second one\n"
        "while it is ending ends it at once.\n"};

}  // namespace

int main(int argc, char** argv) {
  using namespace kst::app;
  std::vector<std::string> args;
  // When the helper returns a value (help shown or bad operands), main ends with it; otherwise
  // args holds the operands.
  if (auto done = kst::tools::StartToolOperands(kHelp, argc, argv, &args)) return *done;
  // All operands become one command line, which is parsed both here and by StartUp.
  const std::string command_line = JoinArguments(args);
  // Said here, where the user sees it: the program would only log it.
  if (ParseCommandWord(command_line) == CommandWord::kPath &&
      kst::core::PathKind(TrimQuotes(command_line)) != 0) {
    // A word that is neither a command nor an existing path ends the run with a usage error before
    // any loop or window exists.
    return kst::tools::UsageError("\"" + TrimQuotes(command_line) +
                                  "\" is neither a command word nor an existing file");
  }
  // A null front end means headless: the plain loop and the console views are used instead.
  kst::ui::FrontEnd* display = kst::ui::DisplayFrontEnd();
  // Declared in main's scope so that the plain loop outlives the program and is only destroyed
  // after the loop is reset to null.
  std::unique_ptr<kst::ui::PlainEventLoop> plain_loop;
  if (display) {
    kst::ui::SetEventLoop(&display->Loop());
  } else {
    plain_loop = std::make_unique<kst::ui::PlainEventLoop>();
    kst::ui::SetEventLoop(plain_loop.get());
  }
  // The order of declaration matters: program, declared last, is destroyed first, while the views
  // and features it holds by reference are still alive.
  Application app;
  KstAppFeatures features(app);
  ConsoleTrayView console_tray;
  ConsolePanelView console_panel;
  std::unique_ptr<EchoTrayView> display_tray;
  std::unique_ptr<EchoPanelView> display_panel;
  // The console views are the default; with a display they are replaced by echo views that wrap
  // the display's tray and panel.
  TrayView* tray_view = &console_tray;
  PanelView* panel_view = &console_panel;
  if (display) {
    display_tray = std::make_unique<EchoTrayView>(display->Tray());
    display_panel = std::make_unique<EchoPanelView>(display->Panel());
    tray_view = display_tray.get();
    panel_view = display_panel.get();
  }
  // The tray view goes in as a pointer and the panel view as a reference.
  KstApp program(app, features, tray_view, *panel_view);
  // A false StartUp means that this process does not run the panel, for example when the word was
  // handed to a Kestrel already running; a notice is printed only in that case and only when there
  // was a word.
  if (!program.StartUp(command_line)) {
    if (program.handed_over() && !command_line.empty())
      std::printf("Kestrel is already running; it takes over \"%s\"\n",
                  TrimQuotes(command_line).c_str());
    program.Exit();
    // The loop is cleared before the plain loop it points to is destroyed on return.
    kst::ui::SetEventLoop(nullptr);
    return 0;
  }
  // Runs until the program is told to quit; the exit steps follow in both branches.
  program.RunPanel();
  program.Exit();
  kst::ui::SetEventLoop(nullptr);
  return 0;
}
