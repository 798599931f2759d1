#include "viewer/decoder_params.h"

#include "common/strings.h"
#include "platform/path.h"
#include "platform/process.h"
#include "viewer/viewer_config.h"

std::string MergedTempFile() { return ViewerConfig.TempPath + "$$TEMP$$.UUE"; }

std::vector<std::string> ExpandDecoderParams(const std::string& s, const std::string& f,
                                             const std::string& a) {
  std::vector<std::string> args;
  for (const std::string& word : platform::SplitCommandLine(ViewerConfig.DecoderParams)) {
    std::string out;
    for (size_t i = 0; i < word.size(); ++i) {
      if (word[i] != '%') {
        out.push_back(word[i]);
        continue;
      }
      if (++i == word.size()) break;
      switch (UpCharCP866(word[i])) {
        case 'S': out += s; break;
        case 'F': out += f; break;
        case 'A': out += a; break;
        case 'M': out += platform::ResolveHostPath(MergedTempFile()); break;
        case '%': out.push_back('%'); break;
        default: break;  // an unknown macro gives nothing
      }
    }
    if (!out.empty()) args.push_back(out);
  }
  return args;
}
