// What a link control says when its target cannot be opened.
#pragma once

#include <cstdint>
#include <string>

namespace kst::ui {

// "Unable to open hyperlink:\n\n" and the words for ShellExecute's result.
std::string HyperlinkErrorText(uint32_t shell_result);

}  // namespace kst::ui
