// The program's version texts, as the banner, the usage text and the information file
// give them, and the number of the kit it was written for, which names its files.
#pragma once

namespace kavlo {

inline constexpr char PROGRAM_VERSION[] = "2.27";
inline constexpr char RULES_VERSION[] = "1.4";
inline constexpr char DATE_WRITTEN[] = "2009-03-26 15:13:48";
inline constexpr char KIT_NUMBER[] = "05046";

}  // namespace kavlo
