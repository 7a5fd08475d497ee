// Animated GIF files (looping, one delay per frame) through giflib.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ui/qt/skin_art/pictures.h"

namespace kst::ui::qt::skin_art {

// The frames (all of one size) as a looping GIF with one palette for all;
// nullopt when giflib refuses.
std::optional<std::string> EncodeGif(const std::vector<Frame>& frames);

}  // namespace kst::ui::qt::skin_art
