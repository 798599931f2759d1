// What the fuzz targets share: a scratch node in /tmp with the settings
// pointing into it, and a way to run code that may end in Fatal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace fuzz {

// The scratch node: <root>/base/, <root>/bad/, <root>/in/, <root>/prog/.
// Created once; VELDRIM_DIR points at prog/.
const std::string& Root();
// Default settings aimed at the scratch node, quiet, no log.
void ResetSettings();
// Removes every file below the scratch node's directories.
void CleanNode();
void WriteFile(const std::string& path, const uint8_t* data, size_t size);
// Runs body; a Fatal (the documented answer to bad input) is swallowed.
void Guarded(const std::function<void()>& body);

}  // namespace fuzz
