/*
 * Builds the external decoder's argument list from the configured template and names the merged
 * temporary file.
 */
#include "viewer/decoder_params.h"

#include "common/template.h"
#include "platform/path.h"
#include "viewer/viewer_config.h"

// Nothing is put between the two parts, so TempPath has to end with its own separator.
std::string MergedTempFile() { return ViewerConfig.TempPath + "$$TEMP$$.UUE"; }

std::vector<std::string> ExpandDecoderParams(const std::string& s, const std::string& f,
                                             const std::string& a) {
  TemplateMacros macros;
  macros.Set('S', s).Set('F', f).Set('A', a);
  macros.Set('M', platform::ResolveHostPath(MergedTempFile()));
  return ExpandCommandTemplate(ViewerConfig.DecoderParams, macros);
}
