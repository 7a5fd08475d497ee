// The program's life: start-up in its order, the panel, and the exit steps
// (with the uninstall when the user confirmed one).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "app/application.h"
#include "app/features.h"
#include "app/panel_view.h"
#include "app/switchboard.h"
#include "app/tray.h"

namespace kst::app {

inline constexpr char kInstanceMutexName[] = "Quillon Kestrel";

class KstApp {
 public:
  // Nothing is owned; all must outlive the object.
  KstApp(Application& app, Features& features, TrayView* tray_view, PanelView& view);

  // Start-up, the panel, the exit steps. Returns the process exit code.
  int Run(std::string_view command_line);

  // The start-up steps up to the panel; false when the program ends early
  // (a failed access test, or another instance is running).
  bool StartUp(std::string_view command_line);
  // Runs the panel modally; when it ends with "cancel" the panel's uninstall
  // flag becomes the application's.
  void RunPanel();
  // The exit steps; after a confirmed uninstall, the uninstall.
  void Exit();

  // True when StartUp ended because another instance runs (it takes the
  // command line over).
  bool handed_over() const { return handed_over_; }

  // The panel while it runs (null otherwise).
  Switchboard* switchboard() { return switchboard_.get(); }
  Tray& tray() { return tray_; }

 private:
  bool CheckBrowserKeyAccess();
  bool CheckUninstallRight(std::string_view command_line);
  void LoadLanguage();
  void ReadSwitches();

  Application& app_;
  Features& features_;
  PanelView& view_;
  Tray tray_;
  std::unique_ptr<Switchboard> switchboard_;
  bool holds_instance_ = false;
  bool handed_over_ = false;
};

// The translated caption values that a loaded language library supplies to
// the companions: value name and string number.
struct CaptionValue {
  const char* value;
  uint32_t string_id;
};
extern const CaptionValue kCaptionValues[16];

}  // namespace kst::app
