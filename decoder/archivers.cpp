#include "decoder/archivers.h"

#include <memory>

#include "common/console.h"
#include "common/copy_move.h"
#include "common/log.h"
#include "common/masks.h"
#include "common/program.h"
#include "common/settings.h"
#include "common/strings.h"
#include "common/template.h"
#include "decoder/comspec.h"
#include "decoder/file_crc.h"
#include "platform/env.h"
#include "platform/path.h"
#include "platform/private_dir.h"
#include "platform/process.h"
#include "platform/stream.h"


namespace {

using platform::Env;

constexpr const char* kDizName = "FILE_ID.DIZ";
// The unpacker extracts into this directory of TEMP_PATH, made afresh and
// removed whole afterwards: whatever it drops besides FILE_ID.DIZ (other
// members, directories, links) goes with it.
constexpr const char* kDizDir = "FILE_ID.$$$";
constexpr int kLastTemplateWord = 25;

// ---- COMPRESS.LST ---------------------------------------------------------

// The block being read.
struct Block {
  bool open = false;
  std::string ext;
  std::string unpackProgram, unpackArgs;
  std::string packProgram, packArgs;
  std::string repackProgram, repackArgs;
};

// Words 3 to 25 of line, each followed by a blank, trimmed.
std::string TemplateOf(const std::string& line) {
  std::string out;
  for (int i = 3; i <= kLastTemplateWord; ++i) out += GetWord(i, line, " ") + " ";
  return TrimBlanks(out);
}

// The program and template of an UNPACK, PACK or REPACK line; an unpacker's
// program also ends at a comma.
void ReadCommand(const std::string& line, bool commaEnds, const char* what, std::string& program,
                 std::string& args) {
  program = GetWord(2, line, " ");
  if (commaEnds) program = program.substr(0, program.find(','));
  args = TemplateOf(line);
  if (args.empty()) Fatal(std::string("empty command line for ") + what);
}

std::string FindOrFail(const std::string& program, const char* what) {
  std::string found = platform::FindProgram(program);
  if (found.empty()) Fatal(std::string(what) + " not found: " + program);
  return found;
}

void CloseBlock(TArchiverTable& t, Block& block) {
  TArchiver archiver;
  archiver.Ext = block.ext;
  archiver.PackProgram = FindOrFail(block.packProgram, "Packer");
  archiver.UnpackProgram = FindOrFail(block.unpackProgram, "Unpacker");
  archiver.UnpackArgs = block.unpackArgs;
  archiver.PackArgs = block.packArgs;
  if (!block.repackProgram.empty()) {
    if (t.RepackerDefined) Fatal("Repacker already defined: " + block.repackProgram);
    t.RepackerProgram = FindOrFail(block.repackProgram, "Repacker");
    t.RepackerArgs = block.repackArgs;
    t.RepackerExt = block.ext;
    t.RepackerDefined = true;
    if (t.DefaultIndex != static_cast<int>(t.Archivers.size()))
      Fatal("REPACK keyword must be in default section!");
  }
  t.Archivers.push_back(std::move(archiver));
  block = Block{};
}

// The line as the list is read: tabs as blanks, trimmed, a "%DOS%" prefix
// taken off; empty when the line is to be skipped.
std::string CleanLine(std::string line) {
  for (char& c : line)
    if (c == '\t') c = ' ';
  line = TrimBlanks(line);
  while (!line.empty() && line[0] == '%') {
    if (UpperStr(line.substr(0, 5)) != "%DOS%") return "";
    line = TrimBlanks(line.substr(5));
  }
  if (!line.empty() && line[0] == ';') return "";
  return line;
}

// ---- command templates ----------------------------------------------------

// The template's words with the macros in place; a word holding %D
// becomes one argument for each of dValues.
std::vector<std::string> Expand(const std::string& templ, TemplateMacros macros,
                                const std::vector<std::string>& dValues) {
  std::vector<std::string> args;
  for (const std::string& word : platform::SplitCommandLine(templ)) {
    bool hasD = TemplateHasMacro(word, 'D');
    std::vector<std::string> one{""};
    for (const std::string& d : hasD && !dValues.empty() ? dValues : one) {
      std::string arg = ExpandTemplate(word, macros.Set('D', d));
      // A macro that expands to nothing leaves no empty argument behind,
      // as it left no word on a command line.
      if (arg.empty() && word.find('%') != std::string::npos) continue;
      args.push_back(std::move(arg));
    }
  }
  return args;
}

std::string HostPath(const std::string& path) { return platform::GetEnv()->HostPath(path); }

// ---- files -----------------------------------------------------------------

struct SplitPath {
  std::string dir;   // with its separator
  std::string name;  // without the extension
  std::string ext;   // without the dot
};

SplitPath Split(const std::string& path) {
  SplitPath p;
  std::string file = FileNamePart(path);
  p.dir = path.substr(0, path.size() - file.size());
  size_t dot;
  if (FindExtension(file, &dot)) {
    p.name = file.substr(0, dot);
    p.ext = file.substr(dot + 1);
  } else {
    p.name = file;
  }
  return p;
}

bool HasData(const std::string& path) {
  std::unique_ptr<platform::File> file;
  if (platform::GetEnv()->Open(path, platform::OpenMode::kRead, &file) != platform::kDosOk)
    return false;
  bool data = file->Size() > 0;
  file->Close();
  return data;
}

// Erases a file even when it is read-only.
bool EraseFile(const std::string& path) {
  Env* env = platform::GetEnv();
  if (env->Erase(path) == platform::kDosOk) return true;
  uint8_t attr = 0;
  if (env->GetAttr(path, &attr) != platform::kDosOk || !(attr & platform::kAttrReadOnly))
    return false;
  env->SetAttr(path, attr & ~platform::kAttrReadOnly);
  return env->Erase(path) == platform::kDosOk;
}

}  // namespace

TArchiverTable ReadCompressList() {
  TArchiverTable t;
  if (!Settings.DizInfo) return t;
  const std::string& listName = Settings.CompressFile;
  WriteMsg("Compress config: " + platform::ShownPath(listName) + "...\r\n");
  platform::TextReader in;
  if (in.Open(listName) != platform::kDosOk) Fatal("Not found: " + listName);
  Block block;
  std::string raw;
  while (in.ReadLine(&raw)) {
    std::string line = CleanLine(raw);
    if (line.empty()) continue;
    std::string keyword = UpperStr(GetWord(1, line, " "));
    if (keyword == "ARCHIVER") {
      if (block.open) Fatal("Previous block is not closed: " + block.ext);
      block = Block{};
      block.open = true;
      block.ext = Cut(UpperStr(GetWord(2, line, " ")), 3);
      if (UpperStr(GetWord(3, line, " ")) == "DEFAULT") {
        t.DefaultIndex = static_cast<int16_t>(t.Archivers.size());
        WriteMsg("Archiver '" + block.ext + "' is now default\r\n");
      }
    } else if (!block.open) {
      continue;
    } else if (keyword == "UNPACK") {
      ReadCommand(line, true, "unpacker", block.unpackProgram, block.unpackArgs);
    } else if (keyword == "PACK") {
      ReadCommand(line, false, "packer", block.packProgram, block.packArgs);
    } else if (keyword == "REPACK") {
      ReadCommand(line, false, "repacker", block.repackProgram, block.repackArgs);
    } else if (keyword == "END") {
      CloseBlock(t, block);
    } else {
      Fatal("Unknown parameter: " + GetWord(1, line, " ") + " at block '" + block.ext + "'");
    }
  }
  if (block.open) Fatal("\"End\" expected for block " + block.ext);
  in.Close();
  return t;
}

void FindArchiverCommands(const TArchiverTable& table, const std::string& name, const std::string& ext, std::string& program,
                          std::string& args, bool pack) {
  program.clear();
  args.clear();
  // Names are not cut to 8.3 here, so "X.ZIPX" must not pass for a ZIP.
  if (ext.size() > 3) return;
  std::string upperName = UpperStr(name), upperExt = UpperStr(ext);
  for (const TArchiver& a : table.Archivers) {
    if (!Match83(upperName, upperExt, "*." + a.Ext)) continue;
    program = pack ? a.PackProgram : a.UnpackProgram;
    args = pack ? a.PackArgs : a.UnpackArgs;
    return;
  }
}

std::vector<std::string> BuildArchiverCommand(const std::string& templ, const std::string& archive,
                                              const std::vector<std::string>& dirOrFiles) {
  TemplateMacros macros;
  macros.Set('S', HostPath(archive)).Set('Z', kDizName);
  std::vector<std::string> d;
  for (const std::string& p : dirOrFiles) d.push_back(HostPath(p));
  return Expand(templ, macros, d);
}

std::vector<std::string> BuildRepackCommand(const TArchiverTable& table,
                                            const std::string& path) {
  return Expand(table.RepackerArgs, TemplateMacros(), {HostPath(path)});
}

bool IsKnownArchiveExt(const TArchiverTable& table, const std::string& ext) {
  std::string upper = UpperStr(ext);
  for (const TArchiver& a : table.Archivers)
    if (a.Ext == upper) return true;
  return false;
}

void GetFileIdDiz(const TArchiverTable& table, const std::string& path, const std::string& fileName, TLineList& lines) {
  SplitPath file = Split(fileName);
  std::string program, templ;
  FindArchiverCommands(table, file.name, file.ext, program, templ, false);
  if (program.empty()) return;

  WriteMsg("Getting FILE_ID.DIZ information...");
  // A directory of that name from a killed run goes first; nothing that
  // was there before can pass for this archive's FILE_ID.DIZ.
  const std::string dir = Settings.TempPath + kDizDir;
  platform::RemoveTree(dir);
  TLineList found;
  bool read = false;
  if (platform::MakePrivateDir(dir) == platform::kDosOk) {
    platform::RunResult run =
        RunViaComspec(program, BuildArchiverCommand(templ, path, {EnsureBackslash(dir)}));
    if (run.exitCode != 0 && IsLogFull())
      LogLine(program + " = " + LongToText(run.exitCode), kLogError);
    // Only a regular file is read: an archive can hold a link to any file
    // the decoder may read, or a directory.
    platform::TextReader in;
    if (in.Open(EnsureBackslash(dir) + kDizName, 8192, platform::OpenMode::kReadPlain) ==
        platform::kDosOk) {
      std::string line;
      while (in.ReadLine(&line)) found.push_back(line);
      in.Close();
      read = true;
    }
    platform::RemoveTree(dir);
  }
  SetColor(kColorNormal);
  if (!read) {
    WriteColored("DiZ info not found.\r\n", kColorNotice);
    return;
  }
  lines.insert(lines.end(), found.begin(), found.end());
  WriteColored("Ok\r\n", kColorBanner);
}

std::string AddDescriptorToArchive(const TArchiverTable& table, const std::string& path, const std::string& descriptorPath,
                                   bool repacked, const TArchiveChoice& choice) {
  const std::string start = path;
  std::string target = path;
  SplitPath file = Split(path);
  std::string ext = file.ext;

  std::string archiveType = choice.ArchiveType;
  if (!choice.ArchivePlus && IsKnownArchiveExt(table, ext)) archiveType.clear();
  bool newArchive = false;
  if (!archiveType.empty() && UpperStr(archiveType) != UpperStr(ext)) {
    newArchive = true;
    ext = archiveType;
    if (!repacked) target = SetExtension(target, ext);
  }

  // The descriptor under the name the rule gives it.
  std::string copyPath;
  if (!choice.DescriptorName.empty()) {
    copyPath = choice.DescriptorName[0] == '*'
                   ? SetExtension(target, Split(choice.DescriptorName).ext)
                   : file.dir + choice.DescriptorName;
  }

  std::string program, templ;
  FindArchiverCommands(table, file.name, ext, program, templ, true);
  if (!program.empty()) {
    WriteMsg("Adding descriptor to archive (" + ext + ")...");
    LogLine("ADD(" + ext + "): " + target, kLogPlus);
  } else if (table.DefaultIndex >= 0 &&
             table.DefaultIndex < static_cast<int>(table.Archivers.size())) {
    const TArchiver& def = table.Archivers[table.DefaultIndex];
    program = def.PackProgram;
    templ = def.PackArgs;
    ext = def.Ext;
    target = file.dir + file.name + "." + ext;
    LogLine("CR&MOV(" + ext + "): " + target, kLogPlus);
    newArchive = true;
    WriteColored("Creating new archive (" + ext + ")...", kColorNormal);
  } else {
    return start;
  }
  target = SetExtension(target, ext);

  bool ok = true;
  bool copied = false;  // a copy this call made, to be erased at the end
  std::string descriptor = descriptorPath;
  if (!copyPath.empty()) {
    // The copy never takes the place of another file (the decoded file,
    // the descriptor, the archive itself).
    ok = copied = CopyFileNoReplace(descriptorPath, copyPath);
    descriptor = copyPath;
  }
  if (newArchive && ok) {
    // A new archive starts from nothing; it must not be the decoded file.
    ok = !platform::SamePath(target, start) && !platform::SamePath(target, descriptor) &&
         (!platform::FileExists(target) || EraseFile(target));
  }
  bool ran = false;
  if (ok) {
    std::vector<std::string> items;
    if (newArchive) items.push_back(start);
    items.push_back(descriptor);
    uint32_t crc1 = FileCrc32(target);
    platform::RunResult run = RunViaComspec(program, BuildArchiverCommand(templ, target, items));
    uint32_t crc2 = FileCrc32(target);
    ran = true;
    // A new archive must come from a packer that says it worked; an old one
    // counts as updated when its bytes changed.
    ok = newArchive ? run.Ok() && HasData(target) : crc2 != crc1;
  }

  std::string result = start;
  if (ok) {
    if (newArchive) {
      EraseFile(start);  // it is inside the archive now
      result = target;
    }
    WriteColored("Ok\r\n", kColorBanner);
  } else if (newArchive) {
    if (ran) EraseFile(target);  // a partial archive goes
    WriteColored("Error creating archive!\r\n", kColorError);
    LogLine("Error creating archive", kLogError);
  } else {
    WriteColored("Error updating archive!\r\n", kColorError);
    LogLine("Error updating archive", kLogError);
  }
  SetColor(kColorNormal);
  if (copied) EraseFile(copyPath);
  return result;
}

bool RepackArchive(const TArchiverTable& table, std::string& path) {
  std::string target = SetExtension(path, table.RepackerExt);
  if (platform::SamePath(target, path)) return false;  // already of the default type
  if (IsLogFull()) LogLine("Running repacker: " + table.RepackerProgram, kLogPlus);
  WriteColored("Repacking with '" + table.RepackerProgram + "'...", kColorNormal);
  if (platform::FileExists(target)) EraseFile(target);
  platform::RunResult run = RunViaComspec(table.RepackerProgram, BuildRepackCommand(table, path));
  if (run.Ok() && HasData(target)) {
    // The repacked archive takes the file's place: the source has no
    // further use, and TEMP_PATH would keep it for good.
    EraseFile(path);
    path = target;
    WriteColored("Ok\r\n", kColorBanner);
    return true;
  }
  if (platform::FileExists(target)) EraseFile(target);  // a partial result goes
  WriteColored("Error repacking archive!\r\n", kColorError);
  return false;
}
