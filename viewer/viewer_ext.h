// The viewers-per-extension table: which program shows a decoded file of a
// given extension, and with which parameter template.
#pragma once

#include <memory>
#include <string>
#include <vector>

struct TViewerExtItem {
  TViewerExtItem(std::string ext, std::string viewer, std::string params)
      : Ext(std::move(ext)), Viewer(std::move(viewer)), Params(std::move(params)) {}
  std::string Ext;     // upper case, no dot, at most 3 characters
  std::string Viewer;  // the program, as written
  std::string Params;  // its parameter template, as written
};

// The table in file order.
extern std::vector<std::unique_ptr<TViewerExtItem>> ViewerExtTable;

// One line of the extension file as an item; nullptr for comments and
// empty lines.
std::unique_ptr<TViewerExtItem> ParseViewerExtLine(const std::string& line);

// Fills ViewerExtTable from the file named by ViewerSetup.ExtFile, looked
// for in the current directory and along PATH; when it is not found or
// can't be read the table keeps what it holds.
void LoadViewerExtensions();

// The viewer and parameter template for a file by its extension; the
// message viewer with no parameters when no line matches.
void FindViewerForFile(const std::string& fileName, std::string* viewer, std::string* params);

// A file looked for in the current directory, then in the directories of
// PATH; empty when not found.
std::string SearchFileAlongPath(const std::string& name);
