#include "app/features_kstapp.h"

#include "clean/securely_delete.h"
#include "scan/web_answer.h"

namespace kst::app {

void KstAppFeatures::LoadThreatDatabase() { threats_.Load(); }

void KstAppFeatures::LoadWebsiteDatabase() { websites_.Load(); }

void KstAppFeatures::WebsiteAnswerTick() { scan::AnswerWebQuestion(websites_); }

void KstAppFeatures::SecurelyDelete(WindowHandle panel, const PathList& paths) {
  clean::SecurelyDelete(paths, panel);
}

}  // namespace kst::app
