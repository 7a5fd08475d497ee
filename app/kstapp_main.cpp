// KstApp.exe: the suite's main program, headless (plain event loop; the UI
// port's scripted or console view answers its dialogs).
#include <cstdio>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/command_line.h"
#include "app/features_kstapp.h"
#include "app/panel_view.h"
#include "app/plain_event_loop.h"
#include "app/startup.h"
#include "app/tray.h"

int main(int argc, char** argv) {
  using namespace kst::app;
  const std::string command_line = JoinArguments(std::vector<std::string>(argv + 1, argv + argc));
  PlainEventLoop loop;
  SetEventLoop(&loop);
  Application app;
  KstAppFeatures features(app);
  ConsoleTrayView tray_view;
  ConsolePanelView panel_view;
  KstApp program(app, features, &tray_view, panel_view);
  if (!program.StartUp(command_line)) {
    if (program.handed_over() && !command_line.empty())
      std::printf("Kestrel is already running; it takes over \"%s\"\n", command_line.c_str());
    program.Exit();
    SetEventLoop(nullptr);
    return 0;
  }
  program.RunPanel();
  program.Exit();
  SetEventLoop(nullptr);
  return 0;
}
