// Code page 866: upper case as DOS knew it (Latin and Cyrillic letters),
// and the conversion to UTF-8 for the console.
#pragma once

#include <string>

namespace platform {

// The two foldings of code page 866 the system uses:
//  kText   a-z and the 64 basic Cyrillic letters (A0h-AFh, E0h-EFh). The
//          programs' own text routines (UpperStr and the masks) fold this
//          way and leave F0h-F7h (Yo and the Ukrainian and Belarusian
//          letters) alone, so configured words keep matching as they did.
//  kNames  the same plus the F0h-F7h pairs: the file system view compares
//          names component by component, and a name written with a lower
//          Yo must find the file written with the upper one.
enum class Cp866Fold { kText, kNames };

char Cp866Upper(char c, Cp866Fold fold = Cp866Fold::kNames);
// Path look-ups: the kNames folding of every byte.
std::string Cp866UpperString(const std::string& s);

// Code page 866 byte to UTF-8, control bytes as their glyphs (except CR, LF, TAB).
std::string Cp866ToUtf8(const std::string& cp866);

}  // namespace platform
