// The main program's half of the website check: the browser add-on posts an
// address in "wadformdll" and waits for the answer in "wadmainfordll" and
// "webaddresstype" (HKCU\Software\Quillon\kstguard).
#pragma once

#include <cstdint>
#include <string_view>

#include "scan/web_database.h"

namespace kst::scan {

// The web type of an address; a listed hit (any type but 0) adds 1 to
// "numiwdl".
int32_t CheckWebAddress(const WebDatabase& database, std::string_view address);

// One tick of the answer timer (every 100 ms while website checking is on):
// answers a posted address, then deletes "wadformdll" whether or not one was
// posted, so an add-on that is still waiting posts its address again.
void AnswerWebQuestion(const WebDatabase& database);

}  // namespace kst::scan
