/*
 * Cuts a posted word down to its upper-cased name, refuses empty names and "..", and leaves the
 * other checks to NamePasses.
 */
#include "repair/posted_name.h"

#include "base/file_names.h"
#include "common/console.h"
#include "common/log.h"
#include "common/strings.h"

std::string CheckedPostedName(const std::string& word) {
  const std::string name = UpperStr(FileNamePart(word));
  if (name.empty()) return "";
  // ".." passes the character test but names the directory above.
  if (name.find("..") != std::string::npos) {
    LogLine("Incorrect char(s) in file name: " + name, kLogPlain);
    WriteColored("Incorrect char(s) in file name: " + name + "\r\n", kColorNotice);
    return "";
  }
  if (DeviceList.empty()) LoadDeviceNames(DeviceList);
  return NamePasses(name, true) ? name : "";
}
