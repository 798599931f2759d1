// The per-file choices of the decoder: where the file goes and what is done
// with it there. The destination choice fills one record before each
// decode; the description scan and the followers (file lists, descriptor,
// archives, TIC files) read it.
#pragma once

#include <cstdint>
#include <string>

struct TFileChoices {
  std::string Dest;             // destination directory, ending in a separator
  uint8_t NoFilesBbs = 0;       // FILES.BBS is not updated for this file
  uint8_t NoDescriptIon = 0;    // DESCRIPT.ION is not updated for this file
  // Which index fields make description lines, indexed by UseField
  // (common/settings.h): From, To, Subj, Area, Info.
  uint8_t UseFields[5] = {0, 0, 1, 0, 0};
  uint8_t ResultExist = 1;      // as RESULTEXIST: OVERWRITE 0, RENAME 1, SKIP 2
  uint8_t DescriptorMode = 1;   // as DESCRIPTORMODE: NO 1, NORM 2, COPY 3, MOVE 4
  std::string DescriptorName;   // the descriptor's name inside an archive
  uint8_t TicFlag = 0;          // the matching rule had $T
  std::string TicArea;          // the word after $T, empty when none
  std::string ArchiveType;      // the value after $A, empty when none (at most 3)
  uint8_t ArchivePlus = 0;      // the '+' mark of the $A value
  // Dest differs from RESULT_PATH and the matching rule's area mask holds no
  // '*': the area is the directory, so the description leaves out "Area: ".
  uint8_t AreaDirDest = 0;
  uint8_t Redirected = 0;       // Dest differs from RESULT_PATH
};
