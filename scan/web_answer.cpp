#include "scan/web_answer.h"

#include <string>

#include "app/setting_names.h"
#include "app/settings_store.h"
#include "app/statistics.h"

namespace kst::scan {

int32_t CheckWebAddress(const WebDatabase& database, std::string_view address) {
  const int32_t type = database.Lookup(address);
  if (type != kWebNotListed) app::AddStatistic(app::setting::kNumIwdl, 1);
  return type;
}

void AnswerWebQuestion(const WebDatabase& database) {
  using platform::RegRoot;
  // Read and delete in one step, so an address posted meanwhile is not lost.
  const std::string address = app::TakeRegString(app::setting::kWebAddressForDll);
  if (address.empty()) {
    // An empty value is not a question, but it goes all the same.
    app::DeleteRegValue(RegRoot::kCurrentUser, app::kSettingsKey, app::setting::kWebAddressForDll);
    return;
  }
  const int32_t type = CheckWebAddress(database, address);
  // The type goes first: an add-on reads it as soon as it sees its address
  // answered, and must not find the type missing (read as not listed).
  app::WriteRegDword(RegRoot::kCurrentUser, app::kSettingsKey, app::setting::kWebAddressType,
                     static_cast<uint32_t>(type));
  app::WriteRegString(RegRoot::kCurrentUser, app::kSettingsKey, app::setting::kWebAnswerForDll,
                      address);
}

}  // namespace kst::scan
