// The message box styles and answers, as the sums of flag values that the
// window system's message box takes.
#pragma once

namespace platform::message_box {

inline constexpr int kOkOnly = 0;
inline constexpr int kYesNo = 4;
inline constexpr int kQuestion = 32;
inline constexpr int kExclamation = 48;
inline constexpr int kInformation = 64;
inline constexpr int kDefaultButton2 = 256;

inline constexpr int kButtonsMask = 0x0F;
inline constexpr int kIconMask = 0xF0;

inline constexpr int kAnswerOk = 1;
inline constexpr int kAnswerYes = 6;
inline constexpr int kAnswerNo = 7;

// The title a message box gets when the caller gives none.
inline constexpr const char* kApplicationTitle = "detagger";

}  // namespace platform::message_box
