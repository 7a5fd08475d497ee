#include "scan/web_answer.h"

#include <string>

#include "core/setting_names.h"
#include "core/settings_store.h"
#include "core/statistics.h"

namespace kst::scan {

int32_t CheckWebAddress(const WebDatabase& database, std::string_view address) {
  const int32_t type = database.Lookup(address);
  if (type != kWebNotListed) core::AddStatistic(core::setting::kNumIwdl, 1);
  return type;
}

void AnswerWebQuestion(const WebDatabase& database) {
  using platform::RegRoot;
  // Read and delete in one step, so an address posted meanwhile is not lost.
  const std::string address = core::TakeRegString(core::setting::kWebAddressForDll);
  if (address.empty()) {
    // An empty value is not a question, but it goes all the same.
    core::DeleteRegValue(RegRoot::kCurrentUser, core::kSettingsKey,
                         core::setting::kWebAddressForDll);
    return;
  }
  const int32_t type = CheckWebAddress(database, address);
  // The last answer is withdrawn, then the type goes first: an add-on reads
  // the type once it sees its address answered and checks that the answer
  // still names its address afterwards, so a type written meanwhile for
  // another address is never taken for its own, nor a missing one.
  core::DeleteRegValue(RegRoot::kCurrentUser, core::kSettingsKey, core::setting::kWebAnswerForDll);
  core::WriteRegDword(RegRoot::kCurrentUser, core::kSettingsKey, core::setting::kWebAddressType,
                      static_cast<uint32_t>(type));
  core::WriteRegString(RegRoot::kCurrentUser, core::kSettingsKey, core::setting::kWebAnswerForDll,
                       address);
}

}  // namespace kst::scan
