// Moving a file Fettle gives up on into the bad folder.
#pragma once

#include <string>

class TSectionWriter;

// Moves the file to BAD_PATH under the next free BAD_n.UUE name. A failure
// is logged ("Can't move " + name, kind 4) and answered false.
bool MoveToBadFolder(TSectionWriter& writer, const std::string& path);
