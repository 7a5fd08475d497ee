/*
 * Asks the main program for an address's web type through values under the current user's settings
 * key. AskWebType posts the address as a string value, retrying if the write fails. It then polls
 * every kPollMs until ReadOwnAnswer sees an answer naming this address. On an answer it deletes
 * the answer values and returns the type. On timeout, or once checking is switched off, it returns
 * 0. RegistryReaders binds ReadOwnAnswer to the registry, so callers such as tests can supply
 * other readers.
 */
#include "kgbho/website_question.h"

#include <string>

#include "core/setting_names.h"
#include "core/settings_store.h"
#include "platform/clock.h"
#include "platform/name_case.h"

namespace kst::kgbho {
namespace {

using platform::RegRoot;
namespace setting = core::setting;

bool Post(std::string_view address) {
  return core::WriteRegString(RegRoot::kCurrentUser, core::kSettingsKey, setting::kWebAddressForDll,
                             address);
}

std::string Read(const char* value) {
  return core::ReadRegString(RegRoot::kCurrentUser, core::kSettingsKey, value);
}

AnswerReaders RegistryReaders() {
  return {[] { return Read(setting::kWebAnswerForDll); },
          [] {
            // An absent or unreadable DWORD reads as 0, the same value as letting the navigation
            // go.
            uint32_t value = 0;
            return core::ReadRegDword(RegRoot::kCurrentUser, core::kSettingsKey,
                                      setting::kWebAddressType, &value)
                       ? value
                       : 0u;
          }};
}

}  // namespace

std::optional<int32_t> ReadOwnAnswer(std::string_view address, const AnswerReaders& read) {
  if (!platform::NamesEqualNoCase(read.answered_address(), address)) return std::nullopt;
  const auto type = static_cast<int32_t>(read.type());
  // The second comparison drops a type written for another address between the two reads.
  if (!platform::NamesEqualNoCase(read.answered_address(), address)) return std::nullopt;
  return type;
}

bool IsCheckedAddress(std::string_view address) {
  return address.size() >= 4 && platform::EqualNoCaseAscii(address.substr(0, 4), "http");
}

bool CheckingOn() {
  uint32_t state = 0;
  return core::ReadRegDword(RegRoot::kCurrentUser, core::kSettingsKey, setting::kIwdlState,
                           &state) &&
         state != 0;
}

int32_t AskWebType(std::string_view address) {
  if (!CheckingOn() || !IsCheckedAddress(address)) return 0;
  platform::Clock& clock = platform::CurrentClock();
  bool posted = false;
  // With 20 attempts and 50 ms pauses, posting gives up after about a second.
  for (int attempt = 0; attempt < kPostAttempts && !posted; ++attempt) {
    if (attempt > 0) clock.SleepMs(kPostRetryMs);
    posted = Post(address);
  }
  if (!posted) return 0;

  const AnswerReaders readers = RegistryReaders();
  const int64_t start = clock.NowMs();
  int64_t last_post = start;
  for (;;) {
    clock.SleepMs(kPollMs);
    if (const auto type = ReadOwnAnswer(address, readers)) {
      // Both answer values are deleted so a later question does not read this answer as its own.
      core::DeleteRegValue(RegRoot::kCurrentUser, core::kSettingsKey, setting::kWebAnswerForDll);
      core::DeleteRegValue(RegRoot::kCurrentUser, core::kSettingsKey, setting::kWebAddressType);
      return *type;
    }
    const int64_t now = clock.NowMs();
    // With kGiveUpMs 1250 and kPollMs 10, that is about 125 polls before returning 0.
    if (now - start >= kGiveUpMs) return 0;
    if (now - last_post >= kRepostMs) {
      if (!CheckingOn()) return 0;
      // Another window's question may have taken the value's place.
      if (!platform::NamesEqualNoCase(Read(setting::kWebAddressForDll), address)) Post(address);
      // last_post advances even when no repost was needed, so the check runs once every kRepostMs.
      last_post = now;
    }
  }
}

}  // namespace kst::kgbho
