// Listing the files of a base folder: the one directory search the decoder,
// Glimmer and Fettle each take their index, queue and dupe files from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/env.h"

// The files of dir matching the DOS mask that wanted accepts (all when it is
// null), in directory order, each with realName as spelled on disk. A DOS
// mask lets PHOTO.JPG through "*.J??": wanted is what keeps it out. Read-only
// files are listed whatever attr says; attr admits hidden, system or
// directory entries.
std::vector<platform::FindEntry> ListBaseFiles(const std::string& dir, const std::string& mask,
                                               bool (*wanted)(const std::string& name) = nullptr,
                                               uint8_t attr = platform::kAttrArchive);
