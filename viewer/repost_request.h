// Repost requests: the netmail that asks the sender of an incomplete file
// for its absent sections, the AKA match file that picks the address and
// template to send from, the absent ranges of a record, and the erasing of a
// record's section files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/index_record.h"
#include "common/text_stream.h"

// One line of the AKA match file: sender mask, own address, template.
struct TAkaMatchEntry {
  std::string Mask, Aka, Template;
};

// The lines of the AKA match file in file order; empty when it can't be opened.
std::vector<TAkaMatchEntry> LoadAkaMatch(const std::string& akaMatchPath);
// The first entry whose mask matches the address text, or nullptr.
const TAkaMatchEntry* FindAkaMatch(const std::vector<TAkaMatchEntry>& list,
                                   const std::string& addressText);

// Ranges of absent section numbers in ascending order: "3-4", "7", and
// "6-???" for a gap that runs to the last number. Empty for a complete
// record.
std::vector<std::string> AbsentRanges(TIndexRecord& record);

// Writes all but the last line of the range list (absent must not be
// empty); the last line is left in *line for the caller to finish.
void WriteAbsentList(TTextStream& out, const std::vector<std::string>& absent, std::string* line);

// A template line with its tokens replaced; tokens are looked for only in
// the template's own text, never in a value inserted before. Values go in
// as plain text: their control bytes become blanks.
struct TTemplateValues {
  std::string OrigDate, Echo, File, SysopName, SenderName, SysopAddress;
};
std::string ReplaceTemplateTokens(const std::string& line, const TTemplateValues& values,
                                  bool lineIsList);

// Writes the request into the netmail directory of the setup; true when
// the message is there whole. Errors are shown in message boxes.
bool WriteRepostMessage(const std::string& toName, const std::string& fromName,
                        const std::string& fromAddr, const std::string& toAddr,
                        const std::string& origDate, const std::string& area,
                        const std::string& fileName, const std::string& subj,
                        const std::string& templatePath, const std::vector<std::string>& absent,
                        uint16_t flags, uint16_t otherFlags);

// Removes the request temporaries a killed Glimmer left in the netmail
// directory: VLDQnnn.$$$ that nobody holds and that begin as a stored
// message (or are empty).
void RemoveStaleRepostTemps(const std::string& netmailDir);

// Erases every section file of the list and every dupe file of theirs.
void EraseSectionList(const std::vector<std::unique_ptr<TSectionRecord>>& sections);

// A name without a directory is taken from the program's directory.
std::string InProgramDir(const std::string& name);

// The setup dialog; on Save the setup fields and the AKA match file are
// rewritten.
void RepostSetup(const std::string& akaMatchPath);
// The request flow for a record with its absent ranges: the checks, the
// request dialog when the confirmation asks for it, the message.
void RepostRequest(const std::string& akaMatchPath, const TIndexRecord& record,
                   const std::vector<std::string>& absent);
