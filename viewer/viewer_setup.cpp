/*
 * Keeps the viewer's options in a binary file of fixed layout and supplies defaults from the
 * environment. Fields walks the options once in file order, with a Writer to build the image or a
 * Reader to take it apart. SaveSetup and LoadSetup move that image between the file and the global
 * ViewerSetup.
 */
#include "viewer/viewer_setup.h"

#include <algorithm>
#include <memory>

#include "platform/env.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/stream.h"

// The setup file's options, loaded at start-up and changed by the options
// dialogs: the whole program reads them.
TViewerSetup ViewerSetup;

namespace {

// The first four bytes of the file, low byte first: 00 00 00 15. An image that starts otherwise is
// refused.
constexpr uint32_t kSetupMark = 0x15000000;

// One pass over the fields in file order, shared by reading and writing so
// the two can't drift apart.
template <typename Io>
void Fields(Io& io, TViewerSetup& s) {
  // Order and widths here are the file format, so changing one shifts all later fields in files
  // already saved. A new field belongs at the end, where older, shorter files simply lack it, and
  // kSetupFileSize must cover it. With the mark, these fields take 1253 bytes.
  io.Byte(s.SortBy);
  io.Byte(s.Filter);
  io.Byte(s.Direction);
  io.Skip(4);  // reserved
  io.Long(s.Options);
  io.Long(s.Confirmations);
  io.Long(s.LastViewer);
  io.Str(s.DecodeDir, 255);
  io.Byte(s.CmtMode);
  io.Long(s.DupeCriteria);
  io.Str(s.UserName, 50);
  io.Str(s.TemplateFile, 128);
  io.Str(s.NetmailPath, 128);
  io.Word(s.Spare);
  io.Byte(s.AgeFilter);
  io.Long(s.AgeDays);
  io.Long(s.DecodeOptions);
  io.Str(s.DecodeProgram, 128);
  io.Str(s.RepairTool, 128);
  io.Str(s.MsgViewer, 128);
  io.Str(s.Editor, 128);
  io.Str(s.ExtFile, 128);
  io.Long(s.DisplayOptions);
}

struct Writer {
  std::string out;
  void Int(uint32_t v, int n) {
    // Low byte first whatever the machine's own order: 0x1234 in two bytes becomes 34 12.
    for (int i = 0; i < n; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  }
  void Byte(uint8_t& v) { Int(v, 1); }
  void Word(uint16_t& v) { Int(v, 2); }
  void Long(int32_t& v) { Int(static_cast<uint32_t>(v), 4); }
  void Skip(size_t n) { out.append(n, '\0'); }
  void Str(std::string& v, size_t capacity) {
    // A length byte, the text, then zeros up to the capacity: "abc" with capacity 50 takes 1 + 3 +
    // 47 = 51 bytes. Longer text is cut. The capacity may not exceed 255, or the length would not
    // fit its byte.
    size_t len = std::min(v.size(), capacity);
    out.push_back(static_cast<char>(len));
    out.append(v, 0, len);
    out.append(capacity - len, '\0');
  }
};

// Takes a field only when it lies wholly inside the image.
struct Reader {
  const std::string& in;
  size_t pos = 4;
  bool Has(size_t n) const { return pos + n <= in.size(); }
  uint32_t Int(int n) {
    uint32_t v = 0;
    // The cast to an unsigned byte comes first, since a plain char of 0xFF could otherwise be
    // widened as a negative number and set all higher bits.
    for (int i = 0; i < n; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(in[pos + i])) << (8 * i);
    return v;
  }
  template <typename T>
  void Take(T& v, int n) {
    if (Has(n)) v = static_cast<T>(Int(n));
    // The position moves on even when the field was missing, so after a short image ends, no later
    // and smaller field is read from the wrong place.
    pos += n;
  }
  void Byte(uint8_t& v) { Take(v, 1); }
  void Word(uint16_t& v) { Take(v, 2); }
  void Long(int32_t& v) { Take(v, 4); }
  void Skip(size_t n) { pos += n; }
  void Str(std::string& v, size_t capacity) {
    if (Has(capacity + 1)) {
      // A damaged length byte can't reach past the field: 200 in a field of capacity 50 counts as
      // 50.
      size_t len = std::min<size_t>(static_cast<uint8_t>(in[pos]), capacity);
      v = in.substr(pos + 1, len);
    }
    pos += capacity + 1;
  }
};

}  // namespace

TViewerSetup DefaultViewerSetup() {
  platform::Env* env = platform::GetEnv();
  TViewerSetup s;
  const std::string pager = env->GetVar("PAGER");
  if (!pager.empty()) s.MsgViewer = pager;
  // VISUAL goes before EDITOR, and a program called "editor" is looked for only when both are
  // empty. If that fails too, the built-in default stays.
  std::string editor = env->GetVar("VISUAL");
  if (editor.empty()) editor = env->GetVar("EDITOR");
  if (editor.empty() && !platform::FindProgram("editor", env->ProgramDir()).empty()) editor = "editor";
  if (!editor.empty()) s.Editor = editor;
  return s;
}

std::string SetupToBytes(const TViewerSetup& setup) {
  // Fields takes its setup by changeable reference because the Reader fills it, so writing works
  // on a copy.
  TViewerSetup copy = setup;
  Writer w;
  w.Int(kSetupMark, 4);
  Fields(w, copy);
  return w.out;
}

bool SetupFromBytes(const std::string& bytes, TViewerSetup* setup) {
  Reader r{bytes};
  r.pos = 0;
  // Without the right mark the setup stays untouched. After it, a short image fills the fields it
  // holds and leaves the others as they were.
  if (!r.Has(4) || r.Int(4) != kSetupMark) return false;
  r.pos = 4;
  Fields(r, *setup);
  return true;
}

bool LoadSetup(const std::string& path) {
  // The result tells only whether the file was missing, not whether it was read: one that exists
  // but can't be opened gives false and leaves ViewerSetup as it was.
  const bool missing = !platform::FileExists(path);
  std::unique_ptr<platform::File> file;
  if (platform::GetEnv()->Open(path, platform::OpenMode::kRead, &file) != platform::kDosOk)
    return missing;
  // Only the setup's own bytes are read; whatever follows is not ours.
  std::string bytes(kSetupFileSize, '\0');
  size_t got = 0;
  // A failed read counts as an empty image, which has no mark and so changes nothing.
  if (file->Read(bytes.data(), bytes.size(), &got) != platform::kDosOk) got = 0;
  file->Close();
  bytes.resize(got);
  SetupFromBytes(bytes, &ViewerSetup);
  return missing;
}

bool SaveSetup(const std::string& path) {
  return platform::WriteFileAtomic(path, SetupToBytes(ViewerSetup)) == platform::kDosOk;
}
