// The start and end screens as standard output carries them into a pipe,
// byte for byte, for the tests that check a whole console.
#pragma once

#include <string>

namespace screens {

inline const std::string START = "\n\n\t\tTALMERUNE  - Call/ Message Ratio Checker - vers.: 1.21\n";
inline const std::string END =
    "\n\n\t\t        Thanks for using TALMERUNE..    "
    "\n\n\t\t Do not hesitate to send me your comments\xc4\xc4\xc5\xc4\xc4\n\n";

}  // namespace screens
