// CHECKBAD: sections of the bad folder taken back into the UUE base. A bad
// file with a begin line becomes section 1 of the file it names; the parts
// that followed it in other messages, without section lines, are found
// among the bad files of the same area, sender and addressee (by MSGID
// serial, then by date), checked by decoding, and added behind it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "repair/repair_run.h"

// One candidate bad file for the missing parts of an index.
struct TBadFileEntry {
  std::string Name;         // name part of the file in BAD_PATH
  std::string Date;         // its "* Date: " text
  std::string MsgIdSerial;  // word 3 of its MSGID line, at most 8 characters
  bool HasUuCode = false;   // it holds an end marker (entire-file sum or backquote line)
  bool NoEnd = false;       // an end marker but no entire-file sum line
  uint32_t DateValue = 0;   // Date as a DOS date/time: the date order of pass 3
};

// The order of the candidate list: pass 2 by serial (byte-wise), pass 3 by
// date value, equal values by the date text. <0, 0, >0.
int CompareBadEntries(const TBadFileEntry& a, const TBadFileEntry& b, int pass);

// The sender an index was posted by, as its candidates must carry it.
struct TBadSender {
  std::string Area, From, To;  // compared upper-cased
  int32_t Zone = 0, Net = 0, Node = 0, Point = 0;
};

// The CHECKBAD command: refuses to run without a bad folder of its own.
void BadRecoverMode(TRepairRun& run);
// The three passes over BAD_PATH and UUE_PATH.
void RecoverBadFolder(TSectionWriter& writer);

// Reads a bad file from its header line on. The file's own name part when
// it holds a begin line ("begin" and a number), else empty; beginName is
// the name on the last such line, hasEnd whether a backquote line was seen.
std::string ReadBadFileHeader(const std::string& path, bool& hasEnd, std::string& beginName);

// The bad files of BAD_PATH that may continue an index posted by sender:
// same area, sender name and address and addressee, and in pass 2 a serial
// above serial; sorted by CompareBadEntries, equal keys kept once (the first
// found). endMarkers counts the end markers seen in the whole scan.
std::vector<TBadFileEntry> CollectLinkedBadFiles(const TBadSender& sender, const std::string& serial,
                                                 int pass, int* endMarkers);

// Word 3 of the first line holding "MSGID" at column 1 or 2; "0000000"
// when the file has none.
std::string GetMsgIdSerial(const std::string& path);

// Registers the bad file at path as section sectionNo of fileName (last
// when isLast or the file holds an end marker), with the message fields of
// its own header. False when it has no header or the registration failed
// (the file then stays where it was). With intoIndex (an index file's name
// part) it joins that index or none.
bool ReindexBadFile(TSectionWriter& writer, const std::string& path, const std::string& fileName,
                    uint16_t sectionNo, bool isLast, const std::string& intoIndex = "");
