/*
 * Loads the table that ties file extensions to viewer programs and looks up the viewer for a file.
 * LoadViewerExtensions finds the file through SearchFileAlongPath and turns its lines into items
 * with ParseViewerExtLine; FindViewerForFile then walks the table in file order. ViewerSetup must
 * be loaded first, as it names both the extension file and the message viewer.
 */
#include "viewer/viewer_ext.h"

#include "common/masks.h"
#include "common/strings.h"
#include "platform/env.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/stream.h"
#include "viewer/viewer_setup.h"

// The viewer table of the configuration's extension file, loaded at start-up
// and again after the options change; peek reads it.
std::vector<std::unique_ptr<TViewerExtItem>> ViewerExtTable;

std::unique_ptr<TViewerExtItem> ParseViewerExtLine(const std::string& text) {
  std::string line = TrimBlanks(text);
  if (line.empty() || line[0] == ';') return nullptr;
  // A colon may close the extension: "zip: unzip -l" gives ZIP, unzip and "-l".
  std::string ext = Cut(UpperStr(GetWord(1, line, " \t:")), 3);
  std::string viewer = GetWord(2, line, " \t");
  std::string params;
  if (!viewer.empty()) {
    size_t at = line.find(viewer);
    params = TrimBlanks(std::string_view(line).substr(at + viewer.size()));
  }
  return std::make_unique<TViewerExtItem>(ext, viewer, params);
}

std::string SearchFileAlongPath(const std::string& name) {
  if (name.empty()) return "";
  if (platform::FileExists(name)) return name;
  return platform::FindFileAlongPath(name);
}

void LoadViewerExtensions() {
  std::string found = SearchFileAlongPath(ViewerSetup.ExtFile);
  if (found.empty()) return;
  platform::TextReader reader;
  if (reader.Open(found) != platform::kDosOk) return;
  // Cleared only once the file is open, so a failed reload keeps the old items. Clearing destroys
  // them, so plain pointers into the table must not be held across a reload.
  ViewerExtTable.clear();
  std::string line;
  while (reader.ReadLine(&line, 255)) {
    if (auto item = ParseViewerExtLine(line)) ViewerExtTable.push_back(std::move(item));
  }
}

void FindViewerForFile(const std::string& fileName, std::string* viewer, std::string* params) {
  *viewer = ViewerSetup.MsgViewer;
  params->clear();
  // Upper-cased to match the extensions, which are stored that way.
  std::string name = UpperStr(FileNamePart(fileName));
  std::string ext;
  size_t dot = 0;
  if (FindExtension(name, &dot)) {
    ext = name.substr(dot + 1);
    name.resize(dot);
  }
  for (const auto& item : ViewerExtTable) {
    if (MatchMaskList(name, ext, "*." + item->Ext)) {
      *viewer = item->Viewer;
      *params = item->Params;
      // The first matching line wins, so the order of lines in the file matters.
      return;
    }
  }
}
