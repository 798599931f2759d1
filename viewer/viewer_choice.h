// The viewer chosen for a file from the extension table, and its command
// line with the file name put in.
#pragma once

#include <string>
#include <vector>

// The viewer picked from the extension table in a list; both empty when the
// table is empty or the list was cancelled.
void SelectViewer(const std::string& fileName, std::string* viewer, std::string* params);

// "!.!" the file, "!\" its directory, "!!" one "!", "!:" its drive, "!" its
// name without extension; an empty template counts as "!.!". Never cut.
std::string ExpandViewerMacros(const std::string& tmpl, const std::string& fileName);

// The viewer's command: program first, then the template's words with the
// macros expanded inside each word, so a file name stays one argument.
std::vector<std::string> ViewerCommandArgs(const std::string& tmpl, const std::string& fileName);
