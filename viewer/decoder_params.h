// The external decoder's command from its parameter template.
#pragma once

#include <string>
#include <vector>

// DecoderParams split into words first, then in each word "%S", "%F", "%A"
// (either case) become s, f and a, "%M" the merged temporary file, "%%" one
// "%", and "%" with any other character (or at the end) nothing. A value
// stays one argument whatever it holds; words left empty are dropped.
std::vector<std::string> ExpandDecoderParams(const std::string& s, const std::string& f,
                                             const std::string& a);

// The merged file that "%M" names.
std::string MergedTempFile();
