// The program's own feature set: the entry points whose modules are built
// override the "not available" defaults of Features.
#pragma once

#include "app/application.h"
#include "app/features.h"
#include "scan/threat_database.h"
#include "scan/web_database.h"

namespace kst::app {

class KstAppFeatures : public Features {
 public:
  explicit KstAppFeatures(Application& app) : app_(app) {}

  void LoadThreatDatabase() override;
  void LoadWebsiteDatabase() override;
  void WebsiteAnswerTick() override;
  void SecurelyDelete(WindowHandle panel, const PathList& paths) override;

 private:
  Application& app_;
  scan::ThreatDatabase threats_;
  scan::WebDatabase websites_;
};

}  // namespace kst::app
