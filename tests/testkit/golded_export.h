// Builds message exports of the GoldEd editor as the repair tool's IMPORT
// reads them: per message a start line (C4h and a blank, the area as its
// fifth word), the From, To and Subj lines in their columns, a rule, the
// text lines and, unless left out, an Origin line. Messages after the
// first begin with a form feed, as printed exports do.
#pragma once

#include <string>
#include <vector>

namespace testkit {

struct GoldEdMessage {
  std::string area = "FILES.UUE";
  std::string from = "Ann Poster";
  std::string address = "2:5020/1";
  std::string date = "30 Nov 26  11:00:00";
  std::string to = "All";
  std::string subject = "files";
  std::vector<std::string> lines;  // the message text
  bool origin = true;              // netmail has no Origin line
};

// The export, lines ended by CR LF.
std::string GoldEdExport(const std::vector<GoldEdMessage>& messages);

}  // namespace testkit
