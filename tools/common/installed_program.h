// Tools that work for the suite installed in the prefix: the product finds
// its files beside its executable, so such a tool takes the place of the
// installed KstApp.exe.
#pragma once

#include <string>

namespace kst::tools {

// The installation folder that HKLM names (without a backslash at its end),
// made the folder of this process's program; "" and nothing changed when the
// suite is not installed in the prefix in force.
std::string ActAsInstalledProgram();

}  // namespace kst::tools
