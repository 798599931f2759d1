/*
 * Asks the writer's Names for a bad name and moves the file there; an empty name fails before any
 * move is tried.
 */
#include "repair/bad_folder.h"

#include "base/section_writer.h"
#include "common/log.h"
#include "common/strings.h"
#include "platform/path.h"

bool MoveToBadFolder(TSectionWriter& writer, const std::string& path) {
  const std::string target = writer.Names.BadSectionName("");
  if (target.empty() || platform::MoveFile(path, target) != platform::kDosOk) {
    LogLine("Can't move " + FileNamePart(path), kLogError);
    return false;
  }
  return true;
}
