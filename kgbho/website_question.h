// The add-on's question to the main program: it posts an address in
// "wadformdll" and waits for "wadmainfordll" to name it, with its web type in
// "webaddresstype" (HKCU\Software\Quillon\kstguard).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kst::kgbho {

// How long the add-on waits for an answer before it lets the navigation go,
// and how often it looks.
inline constexpr uint32_t kGiveUpMs = 1250;
inline constexpr uint32_t kPollMs = 10;
// How often it checks that checking is still on and posts its address again
// (the main program deletes the question after every answer tick).
inline constexpr uint32_t kRepostMs = 50;
// Posting the question: attempts and the pause between them.
inline constexpr int kPostAttempts = 20;
inline constexpr uint32_t kPostRetryMs = 50;

// Addresses the add-on asks about: at least four characters, beginning with
// "http" in any case (so secure addresses too).
bool IsCheckedAddress(std::string_view address);

// True while website checking is on ("iwdlstate" is a non-zero DWORD).
bool CheckingOn();

// How the answer values are read (the registry, or a test's sequence).
struct AnswerReaders {
  std::function<std::string()> answered_address;  // "wadmainfordll", "" when absent
  std::function<uint32_t()> type;                 // "webaddresstype", 0 when absent
};

// The type the main program gave `address`: its answer must name the address
// both before and after the type is read. The main program withdraws its
// last answer before it writes another type, so a type read between two
// such readings belongs to this address. Nullopt when it is not answered.
std::optional<int32_t> ReadOwnAnswer(std::string_view address, const AnswerReaders& read);

// The web type of `address` as the main program answers it; 0 (let the
// navigation go) when checking is off or goes off meanwhile, the address is
// not one that is checked, the question cannot be posted, or no answer names
// this address within kGiveUpMs.
int32_t AskWebType(std::string_view address);

}  // namespace kst::kgbho
