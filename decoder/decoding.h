// Decoding one complete index: the description scan of its first section
// file, the internal decoder over all section files, and the erasure of the
// files a posting replaces.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/index_record.h"
#include "base/section_join.h"
#include "decoder/file_choices.h"

// A section file's whole text, read once for the description scan and
// handed on to the internal decoder, which then doesn't read the file again.
struct TSectionText {
  std::string Path;
  std::string Text;
};

// What the description scan hands back.
struct TPreparedSections {
  std::vector<std::string> Description;  // never empty
  // The names of the REPLACES lines, in order: the caller erases them with
  // EraseReplacedFile once the new file is in place.
  std::vector<std::string> Replaces;
  // The scanned file's text, when it was read whole and left as it was.
  std::optional<TSectionText> FirstText;
};

// Scans the first section file (sectionPath) for the description block,
// COMMENT and REPLACES lines, and drops uu-code of other files from it; the
// description falls back to the index fields the choices ask for, then to a
// fixed line.
TPreparedSections PrepareSections(const std::string& sectionPath, const TIndexRecord& index,
                                  const TFileChoices& choices);

// Erases dest + name, a file a posting said it replaces; keep is the file
// just placed (a name or a path in dest), which is never erased, nor are
// FILES.BBS, DESCRIPT.ION, wildcards or anything but a regular file.
// Prints "Replacing files: " and logs "Replaced: " or "Can't erase: ";
// nothing is logged when no such file exists.
void EraseReplacedFile(const std::string& dest, const std::string& name,
                       const std::string& keep);

// Decodes every section file of the index (found in uuePath) into tempOut
// with the internal uudecoder. Ok when the whole file decoded and its check
// passed; on failure no tempOut is left. Bytes is what was written, Crc
// their CRC-32 (as TDupeBase::FileCrc gives it) when Ok. A section file
// whose path is known's is decoded from known's text.
TSectionDecode DecodeWithInternal(const TIndexRecord& index, const std::string& tempOut,
                        const std::string& uuePath, const TSectionText* known = nullptr);
