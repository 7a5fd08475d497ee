// Private window messages that several modules send to the main panel's
// window, so they live below every sender.
#pragma once

#include <cstdint>

namespace kst::ui {

inline constexpr uint32_t kMsgShowRequest = 0x464;
inline constexpr uint32_t kMsgUpdateRequest = 0x469;
inline constexpr uint32_t kMsgJobHandOver = 0x46A;
inline constexpr uint32_t kMsgAnalysisStart = 0x46B;
inline constexpr uint32_t kMsgAnalysisDone = 0x46C;
inline constexpr uint32_t kMsgFileProgress = 0x467;
inline constexpr uint32_t kMsgCleaningDone = 0x478;
// The registered message "TaskbarCreated" (registered messages take numbers
// from 0xC000): a notification area appeared, so the tray icon is added again.
inline constexpr uint32_t kMsgTaskbarCreated = 0xC0DE;

}  // namespace kst::ui
