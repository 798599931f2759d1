// The archivers the decoder knows from COMPRESS.LST: FILE_ID.DIZ out of a
// decoded archive, the descriptor into an archive (or a plain file into a
// new one), and the repack of other archive types into the default one.
// Archivers are outside programs; an update is judged by its effect.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "decoder/file_lists.h"

// One ARCHIVER block.
struct TArchiver {
  std::string Ext;          // upper case, at most 3 characters
  std::string PackProgram;  // full host paths, found along PATH
  std::string UnpackProgram;
  std::string UnpackArgs;  // templates
  std::string PackArgs;
};

// The archivers of COMPRESS.LST.
struct TArchiverTable {
  std::vector<TArchiver> Archivers;  // in file order
  int16_t DefaultIndex = -1;         // the DEFAULT block, -1 when none
  // The repacker, from the DEFAULT block only.
  bool RepackerDefined = false;
  std::string RepackerProgram, RepackerArgs, RepackerExt;
};

// Reads Settings.CompressFile when DIZINFO is on (an empty table when it is
// off); every syntax error and every program missing from PATH is fatal.
TArchiverTable ReadCompressList();

// The pack (pack true) or unpack program and template of the first archiver
// whose "*." + Ext matches name.ext; both empty when none does.
void FindArchiverCommands(const TArchiverTable& table, const std::string& name,
                          const std::string& ext, std::string& program, std::string& args,
                          bool pack);

// The argument vector of a template: split into words first, then inside
// each word %S is the archive, %D the directory or the files (a word holding
// %D is repeated for each file), %Z "FILE_ID.DIZ", %% a '%'; any other
// "%x" is dropped. Paths go in as host paths; a value never splits a word.
std::vector<std::string> BuildArchiverCommand(const std::string& templ, const std::string& archive,
                                              const std::vector<std::string>& dirOrFiles);
// The repacker's arguments: %D the file to repack; %S and %Z dropped.
std::vector<std::string> BuildRepackCommand(const TArchiverTable& table,
                                            const std::string& path);

// Some archiver has this extension (case ignored).
bool IsKnownArchiveExt(const TArchiverTable& table, const std::string& ext);

// Reads FILE_ID.DIZ of the archive at path (fileName's extension picks the
// archiver) into lines through TEMP_PATH; lines stays as it was when there
// is none.
void GetFileIdDiz(const TArchiverTable& table, const std::string& path,
                  const std::string& fileName, TLineList& lines);

// What the file's result rule says about archives.
struct TArchiveChoice {
  std::string ArchiveType;     // $A, empty when none
  bool ArchivePlus = false;    // $A+: also for files of a known archive type
  std::string DescriptorName;  // the descriptor's name inside the archive, empty: its own
};
// Adds the descriptor to the archive at path, or packs a plain file with
// the descriptor into a new archive of the default (or $A) type. Returns
// the file's path afterwards: the new archive's, or path when nothing
// changed.
std::string AddDescriptorToArchive(const TArchiverTable& table, const std::string& path,
                                   const std::string& descriptorPath, bool repacked,
                                   const TArchiveChoice& choice);

// Repacks the archive at path into the default type; on success path
// becomes the repacked archive's path and the result is true.
bool RepackArchive(const TArchiverTable& table, std::string& path);
