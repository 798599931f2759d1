/*
 * Checks what decoding an index leaves behind: screen text, log, counters, the files in the base
 * and destination, and the dupe records. Tests build a Node from configuration lines, post or
 * plant files in it, run Decode and compare the result with what was there before. Two of them
 * also arm faults in the node's environment, so that a file operation fails partway. Settings is
 * shared global state, so values changed on it must be set after the Node is built and before
 * Decode is called.
 */
#include "decoder/index_decode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "common/program.h"
#include "common/strings.h"
#include "decoder/archivers.h"
#include "decoder/flow_test_node.h"
#include "decoder/process_list.h"
#include "base/queue_file.h"
#include "decoder/report.h"
#include "platform/fault_env.h"

namespace {

using decodetest::Count;
using decodetest::DecodedBefore;
using decodetest::ExpectInOrder;
using decodetest::kContent;
using decodetest::Node;
using decodetest::PostOptions;
using decodetest::PostWithoutEnd;

// 01 Jan 97 12:34:56, packed the DOS way (two-second steps).
constexpr uint32_t kMsgTime =
    (17u << 25) | (1u << 21) | (1u << 16) | (12u << 11) | (34u << 5) | 28u;
// 07 Jun 99 08:09:10.
constexpr uint32_t kFileDate = (19u << 25) | (6u << 21) | (7u << 16) | (8u << 11) | (9u << 5) | 5u;

// The order matters, since the cases fill it by position: {1, 0, 0, 1, 0} means one index scanned
// and counted as incomplete, with nothing decoded, bad or invalid.
struct Counts {
  uint32_t scanned, decoded, bad, incomplete, invalid;
};

// Compares these five counters and no others; Diz, Tics and Redirected are checked by the tests
// that use them. EXPECT rather than ASSERT lets one failure show the remaining mismatches too.
void ExpectCounts(Node& node, const Counts& c) {
  EXPECT_EQ(node.run().Counters.Scanned, c.scanned);
  EXPECT_EQ(node.run().Counters.Decoded, c.decoded);
  EXPECT_EQ(node.run().Counters.Bad, c.bad);
  EXPECT_EQ(node.run().Counters.Incomplete, c.incomplete);
  EXPECT_EQ(node.run().Counters.Invalid, c.invalid);
}

// The result of GetFileTime is not checked. Because t starts at zero, a lookup that writes nothing
// gives 0, which matches neither of the packed times expected here.
uint32_t FileTime(const std::string& path) {
  uint32_t t = 0;
  platform::GetEnv()->GetFileTime(path, &t);
  return t;
}

// One row of the outcome table. The config builds the node, prepare then changes it before the
// decode, and check runs last, after the output, log and counters have been compared, so it may
// decode again without disturbing those comparisons.
struct Outcome {
  const char* name;
  std::string config;
  std::function<void(Node&)> prepare;
  // Fragments expected in this order, not whole lines. They go through Screen before the search,
  // while the log fragments are searched for as written.
  std::vector<std::string> console;
  std::vector<std::string> log;
  Counts counts;
  std::function<void(Node&, const std::string& console)> check;
};

TEST(DecodeIndexTest, OutcomesOfOneIndex) {
  const std::vector<Outcome> cases = {
      {"invalid",
       "",
       [](Node& n) { testkit::WriteFile(n.Path("uue/JUNK.J00"), "no index here"); },
       {"Invalid file format: "},
       {"! ", "Invalid format: "},
       {1, 0, 0, 0, 1},
       [](Node& n, const std::string& out) {
         EXPECT_NE(out.find(n.Path("uue/JUNK.J00")), std::string::npos);
         EXPECT_EQ(n.Files("uue").count("JUNK.J00"), 1u);
       }},
      {"a posted name that leaves its directory",
       "",
       [](Node& n) {
         n.Post("FOO.BIN", kContent);
         // The file is posted under a plain name and the stored record is edited afterwards, so
         // the bad name comes from the index itself. Joined to result/, "../FOO.BIN" would land in
         // the node directory, which is why check looks there as well.
         n.ChangeIndex(n.Indexes()[0], [](TIndexRecord& r) { r.FileName = "../FOO.BIN"; });
       },
       {"Invalid file format: "},
       {"Invalid format: "},
       {1, 0, 0, 0, 1},
       [](Node& n, const std::string&) {
         EXPECT_TRUE(n.Files("result").empty());
         EXPECT_FALSE(testkit::Exists(n.Path("FOO.BIN")));
       }},
      {"-F filtered",
       "",
       [](Node& n) {
         n.Post("FOO.BIN", kContent);
         // The mask is set on the run, not in the configuration. A filtered index still counts as
         // scanned, but it raises no other counter, prints no decode line and stays in the base.
         n.run().Options.FileMask = "*.ZIP";
       },
       {},
       {},
       {1, 0, 0, 0, 0},
       [](Node& n, const std::string& out) {
         EXPECT_EQ(out.find("Uuencode:"), std::string::npos);
         EXPECT_TRUE(n.Files("result").empty());
         EXPECT_EQ(n.Indexes().size(), 1u);
       }},
      {"-A filtered",
       "",
       [](Node& n) {
         n.Post("FOO.BIN", kContent);
         n.run().Options.AreaMask = "OTHER*";
       },
       {"\xFE Decoding from area 'OTHER*'\r\n"},
       {"- ", "Forced area scan of 'OTHER*'"},
       {1, 0, 0, 0, 0},
       [](Node& n, const std::string& out) {
         EXPECT_EQ(out.find("Uuencode:"), std::string::npos);
         EXPECT_TRUE(n.Files("result").empty());
       }},
      {"frozen and complete",
       "",
       [](Node& n) {
         n.Post("FOO.BIN", kContent);
         // Frozen makes a complete post be erased without decoding, so uue and result both end
         // empty and neither decoded nor bad goes up.
         n.ChangeIndex(n.Indexes()[0], [](TIndexRecord& r) { r.Frozen = 1; });
       },
       {"Freezed file ", " (FOO.BIN).\r\nErasing uue & index...\r\nOk.\r\n"},
       {"Freezed file: ", ", erased.", "Erasing freezed..."},
       {1, 0, 0, 0, 0},
       [](Node& n, const std::string&) {
         EXPECT_TRUE(n.Files("uue").empty());
         EXPECT_TRUE(n.Files("result").empty());
       }},
      {"frozen and incomplete",
       "",
       [](Node& n) {
         PostOptions o;
         o.sections = 2;
         // One section of two gives two files in uue, the index and that section. Both must
         // survive, because an incomplete post is reported and kept even when it is frozen.
         o.posted = 1;
         n.Post("FOO.BIN", kContent, o);
         n.ChangeIndex(n.Indexes()[0], [](TIndexRecord& r) { r.Frozen = 1; });
       },
       {},
       {"$ ", "Incomplete: FOO.BIN"},
       {1, 0, 0, 1, 0},
       [](Node& n, const std::string&) { EXPECT_EQ(n.Files("uue").size(), 2u); }},
      {"a stored error code",
       "",
       [](Node& n) {
         n.Post("FOO.BIN", kContent);
         // The sections are complete here, so the stored nonzero code alone makes the index count
         // as incomplete and keeps it from being decoded.
         n.ChangeIndex(n.Indexes()[0], [](TIndexRecord& r) { r.ErrorLevel = 3; });
       },
       {},
       {"Incomplete: FOO.BIN"},
       {1, 0, 0, 1, 0},
       [](Node& n, const std::string&) { EXPECT_TRUE(n.Files("result").empty()); }},
      {"decoded, time from the message date",
       "USEMESSAGEDATE YES\n",
       [](Node& n) { n.Post("FOO.BIN", kContent); },
       {"\r\n\xFE Uuencode: 'FOO.BIN', Index: ", "2000 bytes decoded: Ok\r\n",
        "Move to destination: ", "result/FOO.BIN...Ok\r\n"},
       {"+ ", "\xFE Decode ", " (FOO.BIN)", "= ", "INT: 2000b, Ok!", "+ ", "Move: "},
       {1, 1, 0, 0, 0},
       [](Node& n, const std::string&) {
         // EXPECT_TRUE on a comparison keeps the 2000 bytes of content out of the failure message,
         // which EXPECT_EQ would print. Comparing the whole map also proves that no second file
         // appeared.
         EXPECT_TRUE(n.Files("result") ==
                     (std::map<std::string, std::string>{{"FOO.BIN", kContent}}));
         // The packed form holds seconds in steps of two, so the expected time must have even
         // seconds: 28 steps stand for 56. The year field counts from 1980, so 17 is 1997.
         EXPECT_EQ(FileTime(n.Path("result/FOO.BIN")), kMsgTime);
         EXPECT_EQ(n.run().LastDecoded, std::vector<std::string>{n.Path("result/FOO.BIN")});
         EXPECT_EQ(n.Indexes().size(), 1u);  // kept without ERASEAFTERDECODING
         EXPECT_TRUE(n.Files("temp").empty());
         EXPECT_EQ(n.DupeRecords(), 1);
       }},
      {"decoded, time from FileDate, base erased",
       "ERASEAFTERDECODING YES\n",
       [](Node& n) {
         n.Post("FOO.BIN", kContent);
         n.ChangeIndex(n.Indexes()[0], [](TIndexRecord& r) { r.FileDate = kFileDate; });
       },
       {"Move to destination: ", "Ok\r\n", "Erasing index and uue files...Ok\r\n"},
       {"Move: ", "Erased uue & index."},
       {1, 1, 0, 0, 0},
       [](Node& n, const std::string&) {
         EXPECT_TRUE(n.Files("result").at("FOO.BIN") == kContent);
         EXPECT_EQ(FileTime(n.Path("result/FOO.BIN")), kFileDate);
         EXPECT_TRUE(n.Files("uue").empty());
       }},
      {"dupe, IGNORE",
       "DUPECHECK IGNORE\n",
       DecodedBefore,
       {"CRC Dupecheck: Dupe ignored.\r\n"},
       {"$ ", "Dupe ignored.", "+ ", "Status updated!"},
       {1, 1, 0, 0, 0},
       [](Node& n, const std::string&) {
         std::unique_ptr<TIndexRecord> r = n.LoadIndex(n.Indexes()[0]);
         // An ignored dupe still counts as decoded, but it is marked in the index, placed nowhere
         // and left out of LastDecoded. DupeMoved stays 0, which tells it apart from the MOVE case
         // below.
         EXPECT_EQ(r->Dupe, 1);
         EXPECT_EQ(r->DupeMoved, 0);
         EXPECT_TRUE(n.Files("result").empty());
         EXPECT_TRUE(n.Files("temp").empty());
         EXPECT_TRUE(n.run().LastDecoded.empty());
       }},
      {"dupe, MOVE to a free name",
       "DUPECHECK MOVE\n",
       [](Node& n) {
         DecodedBefore(n);
         // Takes the plain name in the dupe directory, so the moved file has to use the first
         // numbered extension, FOO.000, and "another" is not overwritten.
         testkit::WriteFile(n.Path("dupe/FOO.BIN"), "another");
       },
       {"CRC Dupecheck: Dupe moved.\r\n"},
       {"Dupe moved: FOO.000", "Status updated!"},
       {1, 1, 0, 0, 0},
       [](Node& n, const std::string&) {
         EXPECT_TRUE(n.Files("dupe").at("FOO.000") == kContent);
         std::unique_ptr<TIndexRecord> r = n.LoadIndex(n.Indexes()[0]);
         EXPECT_EQ(r->Dupe, 1);
         EXPECT_EQ(r->DupeMoved, 1);
         EXPECT_TRUE(n.Files("result").empty());
       }},
      {"destination exists, SKIP",
       "RESULTEXIST SKIP\n",
       [](Node& n) {
         n.Post("FOO.BIN", kContent);
         testkit::WriteFile(n.Path("result/FOO.BIN"), "old");
       },
       {"Comparing dupe...dupe skipped.\r\n"},
       {"Dupe skipped"},
       {1, 1, 0, 0, 0},
       [](Node& n, const std::string& out) {
         // SKIP counts the index as decoded although the old file stays and the new one is dropped
         // from temp. With no dupe record written and the index kept, the second Decode below
         // starts from the same state.
         EXPECT_EQ(n.Files("result").at("FOO.BIN"), "old");
         EXPECT_TRUE(n.Files("temp").empty());
         EXPECT_EQ(n.DupeRecords(), 0);  // not placed: no dupe next time
         EXPECT_EQ(n.Decode(), out);     // the next run does the same
       }},
      {"destination exists, OVERWRITE",
       "RESULTEXIST OVERWRITE\n",
       [](Node& n) {
         n.Post("FOO.BIN", kContent);
         testkit::WriteFile(n.Path("result/FOO.BIN"), "old");
       },
       {"Comparing dupe...overwriting...\r\n", "Move to destination: ", "Ok\r\n"},
       {"dupe, previous erased", "Move: "},
       {1, 1, 0, 0, 0},
       [](Node& n, const std::string&) {
         EXPECT_EQ(n.Files("result"), (std::map<std::string, std::string>{{"FOO.BIN", kContent}}));
       }},
      {"destination exists and is read-only, OVERWRITE",
       "RESULTEXIST OVERWRITE\n",
       [](Node& n) {
         n.Post("FOO.BIN", kContent);
         testkit::WriteFile(n.Path("result/FOO.BIN"), "old");
         // On POSIX systems the right to replace a file comes from its directory, so a rename over
         // a read-only file would normally succeed. The expected error therefore depends on the
         // decoder honouring the mode of the file itself.
         std::filesystem::permissions(n.Path("result/FOO.BIN"), std::filesystem::perms::owner_read);
       },
       {"overwriting...\r\n", "Move to destination: ", "...Error!\r\n"},
       {"! ", "Error moving to destination!"},
       {1, 0, 1, 0, 0},
       [](Node& n, const std::string&) {
         EXPECT_EQ(n.Files("result"), (std::map<std::string, std::string>{{"FOO.BIN", "old"}}));
         EXPECT_TRUE(n.Files("temp").empty());
         EXPECT_EQ(n.Indexes().size(), 1u);
       }},
      {"destination exists, RENAME, identical",
       "RESULTEXIST RENAME\n",
       [](Node& n) {
         n.Post("FOO.BIN", kContent);
         // The same content under the same name needs no move, yet the file counts as placed: a
         // dupe record is written, unlike under SKIP, where the old file differs and none is.
         testkit::WriteFile(n.Path("result/FOO.BIN"), kContent);
       },
       {"Comparing dupe... match Ok, ignored.\r\n"},
       {"Match Ok - ignored"},
       {1, 1, 0, 0, 0},
       [](Node& n, const std::string& out) {
         EXPECT_EQ(n.Files("result").size(), 1u);
         EXPECT_EQ(n.Indexes().size(), 1u);
         EXPECT_EQ(out.find("Move to destination"), std::string::npos);
         EXPECT_EQ(n.DupeRecords(), 1);  // the file is in place
       }},
      {"destination exists, RENAME, different: 000, then 001",
       "RESULTEXIST RENAME\nDUPECHECK NO\n",
       [](Node& n) {
         n.Post("FOO.BIN", kContent);
         testkit::WriteFile(n.Path("result/FOO.BIN"), "old");
       },
       {"Comparing dupe...different, renamed to 'FOO.000'\r\n",
        "Move to destination: ", "result/FOO.000...Ok\r\n"},
       {"Dupe, renamed: FOO.000", "Move: "},
       {1, 1, 0, 0, 0},
       [](Node& n, const std::string&) {
         EXPECT_TRUE(n.Files("result").at("FOO.000") == kContent);
         // The second run needs the index, which is kept without ERASEAFTERDECODING, and DUPECHECK
         // NO, without which the CRC record of the first run could stop it. FOO.BIN still holds
         // "old" and FOO.000 is now taken, so the next name is FOO.001.
         EXPECT_NE(n.Decode().find("renamed to 'FOO.001'"), std::string::npos);
         EXPECT_TRUE(n.Files("result").at("FOO.001") == kContent);
         EXPECT_EQ(n.Files("result").at("FOO.BIN"), "old");
       }},
      {"a decoder exit code, kept for later runs",
       "INTERNALDECODER NO\n",
       PostWithoutEnd,
       {"\r\nError running external decoder!\r\n"},
       {"! ", "Error running external decoder!", "Status updated!"},
       {1, 0, 1, 0, 0},
       [](Node& n, const std::string&) {
         // The exit code 2 is written to the index on disk, hence "Status updated!" in the log.
         // The next run reads it back and treats the index as incomplete instead of starting the
         // decoder again.
         EXPECT_EQ(n.LoadIndex(n.Indexes()[0])->ErrorLevel, 2);
         EXPECT_TRUE(n.Files("result").empty());
         // Cleared so that the counts below belong to the second run alone and do not add to those
         // of the first.
         n.run().Counters = TDecoderCounters{};
         n.Decode();
         ExpectCounts(n, {1, 0, 0, 1, 0});
       }},
      {"a decoder exit code, TEMPORARYBADPATH and ERASEBADDECODED",
       "INTERNALDECODER NO\nERASEBADDECODED YES\nCREATEDIRS YES\nTEMPORARYBADPATH {D}tbad\n",
       PostWithoutEnd,
       {"Error running external decoder!"},
       {"Error running external decoder!"},
       {1, 0, 1, 0, 0},
       [](Node& n, const std::string&) {
         // ERASEBADDECODED removes the index and its sections, so the partial output moved to the
         // bad directory is what remains of the post.
         EXPECT_EQ(n.Files("tbad").count("FOO.BIN"), 1u);  // what the decoder left
         EXPECT_TRUE(n.Files("uue").empty());
         EXPECT_TRUE(n.Files("result").empty());
       }},
  };
  for (const Outcome& c : cases) {
    SCOPED_TRACE(c.name);
    Node node(c.config);
    c.prepare(node);
    const std::string out = node.Decode();
    // The log is read before check runs, because some checks decode a second time and would add
    // lines to it. The counters are compared before check for the same reason.
    const std::string log = node.LogText();
    std::vector<std::string> screen;
    for (const std::string& f : c.console) screen.push_back(decodetest::Screen(f));
    ExpectInOrder(out, screen);
    ExpectInOrder(log, c.log);
    ExpectCounts(node, c.counts);
    c.check(node, out);
  }
}

// What a run may leave behind when it fails anywhere: either the file whole
// in its area, or the area and the base as they were; never a partial file
// or a temporary in the area.
void ExpectPlacedOrUntouched(Node& node, const std::map<std::string, std::string>& base,
                             int64_t dupeRecords, const std::string& area, const std::string& name,
                             const std::map<std::string, std::string>& areaBefore) {
  std::map<std::string, std::string> files = node.Files(area);
  // The content is compared as well as the name. In the overwrite sweep an old FOO.BIN is already
  // there, and its presence alone must not pass for a placed file.
  if (!files.count(name) || files.at(name) != kContent) {
    EXPECT_EQ(files, areaBefore);
    // When nothing was placed, the index and sections must be unchanged byte for byte and no dupe
    // record may have been added, or the next run would take the file for a dupe and never place
    // it.
    EXPECT_EQ(node.Files("uue"), base);
    EXPECT_EQ(node.DupeRecords(), dupeRecords);
    return;
  }
  // Once the file is whole, the fault may have hit a later step, so the state of the base and the
  // dupe records is left open. The area may hold just the file, its list and what was there
  // before; a leftover temporary fails here.
  for (const auto& f : files)
    EXPECT_TRUE(f.first == name || f.first == "FILES.BBS" || areaBefore.count(f.first)) << f.first;
}

TEST(DecodeIndexTest, AFaultAnywhereLeavesTheFileOrTheBase) {
  // One way of placing a file. The area and placedName say where the whole file must end up:
  // FOO.000 for the rename sweep, since "old" occupies FOO.BIN there, and the dupe directory for
  // the dupe move.
  struct Sweep {
    const char* name;
    std::string config;
    bool decodedBefore;    // a known dupe: the dupe move
    std::string existing;  // already in the result directory
    const char* area;
    const char* placedName;
  };
  const std::vector<Sweep> sweeps = {
      {"placement", "UPDATEFILESBBS YES\nERASEAFTERDECODING YES\n", false, "", "result", "FOO.BIN"},
      {"overwrite", "UPDATEFILESBBS YES\nRESULTEXIST OVERWRITE\nERASEAFTERDECODING YES\n", false,
       "old", "result", "FOO.BIN"},
      {"rename", "UPDATEFILESBBS YES\nRESULTEXIST RENAME\nERASEAFTERDECODING YES\n", false, "old",
       "result", "FOO.000"},
      {"dupe move", "DUPECHECK MOVE\nERASEAFTERDECODING YES\n", true, "", "dupe", "FOO.BIN"},
  };
  for (const Sweep& s : sweeps) {
    for (platform::FaultOp op :
         {platform::FaultOp::kRename, platform::FaultOp::kReplace, platform::FaultOp::kWrite,
          platform::FaultOp::kCreate, platform::FaultOp::kSync}) {
      // Has no upper bound: n grows until the run makes fewer than n calls of the operation. With
      // three renames in a run, n = 1 to 3 fail one each, and n = 4 passes without a fault and
      // ends the loop. A new Node each time keeps one fault from affecting the next.
      for (int n = 1;; ++n) {
        SCOPED_TRACE(std::string(s.name) + " op " + std::to_string(static_cast<int>(op)) + " #" +
                     std::to_string(n));
        Node node(s.config);
        if (s.decodedBefore) {
          node.Post("FOO.BIN", kContent);
          // The first decode only serves to create the dupe record. Erasing is switched off for
          // it, since otherwise the index would be gone and the second decode would have nothing
          // to find as a dupe; it is switched on again for the run under test.
          Settings.EraseAfterDecoding = 0;
          node.Decode();
          Settings.EraseAfterDecoding = 1;
          std::filesystem::remove(node.Path("result/FOO.BIN"));
        } else {
          node.Post("FOO.BIN", kContent);
        }
        if (!s.existing.empty()) testkit::WriteFile(node.Path("result/FOO.BIN"), s.existing);
        // The snapshots are taken after the preparation and before the fault is armed, so they
        // show the state a failed run must return to.
        const std::map<std::string, std::string> base = node.Files("uue");
        const std::map<std::string, std::string> areaBefore = node.Files(s.area);
        const int64_t records = node.DupeRecords();
        node.env().FailNth(op, n);
        node.Decode();
        const bool fired = node.env().Fired();
        // Disarms the fault before the directories are read and the next run starts. Whether it
        // fired was saved first, because that decides when the loop ends.
        node.env().FailNth(op, 0);
        ExpectPlacedOrUntouched(node, base, records, s.area, s.placedName, areaBefore);
        // The next run, without the fault, places the file exactly once.
        node.Decode();
        // If the faulty run placed the file and erased the index, this run finds nothing to do; if
        // it left the base untouched, this run places the file. Either way at() needs the name to
        // be there and throws if it is not.
        std::map<std::string, std::string> files = node.Files(s.area);
        EXPECT_TRUE(files.at(s.placedName) == kContent);
        int copies = 0;
        // Counts whole copies under any name, so a retry that placed the file again as FOO.001
        // beside FOO.000 gives 2 and fails.
        for (const auto& f : files) copies += f.second == kContent;
        // After a failed sync the index stays beside its placed file, and
        // the next run may place a second copy: nothing is lost.
        if (op != platform::FaultOp::kSync) {
          EXPECT_EQ(copies, 1);
        }
        // The dupe move sweep keeps no list, so the check is conditional. Where there is a list,
        // two runs must still leave a single entry for the file.
        if (files.count("FILES.BBS")) {
          EXPECT_EQ(Count(files.at("FILES.BBS"), s.placedName), 1);
        }
        if (!fired) break;
      }
    }
  }
}

TEST(DecodeIndexTest, ReplacesEraseOnlyPlainNamesInDestAfterPlacement) {
  struct Case {
    const char* name;
    std::string lines;
    bool decodes;
    // Names in result/ that must be gone after the decode. An empty list means that nothing may be
    // erased, whether because the name is a pattern, a file list or outside Dest, or because the
    // decode failed.
    std::vector<std::string> gone;  // of result/ (and the node directory for ../)
  };
  const std::vector<Case> cases = {
      {"wildcard", "REPLACES *.*\n", true, {}},
      {"file list", "REPLACES FILES.BBS\nREPLACES DESCRIPT.ION\n", true, {}},
      {"outside Dest", "REPLACES ../x\n", true, {}},
      {"old file", "REPLACES OLD.ZIP\n", true, {"OLD.ZIP"}},
      {"old file, decode fails", "REPLACES OLD.ZIP\n", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Node node;
    for (const char* f : {"result/OLD.ZIP", "result/FILES.BBS", "result/DESCRIPT.ION", "x"})
      testkit::WriteFile(node.Path(f), "keep");
    PostOptions o;
    o.before = c.lines;
    // Without its end line the post fails to decode, which shows that erasing waits for the new
    // file to be placed: OLD.ZIP must still be there.
    o.noEnd = !c.decodes;
    node.Post("FOO.BIN", kContent, o);
    node.Decode();
    const std::string log = node.LogText();
    EXPECT_EQ(testkit::Exists(node.Path("result/FOO.BIN")), c.decodes);
    EXPECT_TRUE(testkit::Exists(node.Path("x")));
    for (const char* f : {"OLD.ZIP", "FILES.BBS", "DESCRIPT.ION"}) {
      bool gone = std::find(c.gone.begin(), c.gone.end(), f) != c.gone.end();
      EXPECT_EQ(testkit::Exists(node.Path(std::string("result/") + f)), !gone) << f;
    }
    EXPECT_EQ(Count(log, "Replaced: "), static_cast<int>(c.gone.size()));
  }
}

// Under RESULTEXIST RENAME a different file of the same name would normally make the new one
// FOO.000. A REPLACES line naming the file itself turns that into an overwrite, so one file
// remains, with the new content.
TEST(DecodeIndexTest, AnUpdateUnderTheSameNameReplacesTheOldFile) {
  Node node("RESULTEXIST RENAME\n");
  testkit::WriteFile(node.Path("result/FOO.BIN"), "old version");
  PostOptions o;
  o.before = "REPLACES FOO.BIN\n";
  node.Post("FOO.BIN", kContent, o);
  const std::string out = node.Decode();
  EXPECT_NE(out.find("overwriting..."), std::string::npos);
  EXPECT_EQ(node.Files("result"), (std::map<std::string, std::string>{{"FOO.BIN", kContent}}));
}

TEST(DecodeIndexTest, AFailedStatusUpdateLeavesTheOldIndex) {
  for (platform::FaultOp op : {platform::FaultOp::kWrite, platform::FaultOp::kSync,
                               platform::FaultOp::kReplace, platform::FaultOp::kCreate}) {
    SCOPED_TRACE(static_cast<int>(op));
    Node node;
    node.Post("FOO.BIN", kContent);
    const std::string name = node.Indexes()[0];
    const std::map<std::string, std::string> before = node.Files("uue");
    std::unique_ptr<TIndexRecord> r = node.LoadIndex(name);
    // Changes the record in memory only. The value 7 shows later whether the file on disk was
    // really rewritten.
    r->ErrorLevel = 7;
    node.env().FailNth(op, 1);
    EXPECT_FALSE(UpdateIndexStatus(*r));
    node.env().FailNth(op, 0);
    // Comparing the whole directory catches a damaged index and also a temporary file left behind
    // by the failed update.
    EXPECT_EQ(node.Files("uue"), before);
    EXPECT_TRUE(UpdateIndexStatus(*r));
    EXPECT_EQ(node.LoadIndex(name)->ErrorLevel, 7);
    EXPECT_EQ(node.Files("uue").size(), before.size());
  }
}

// A real zip with a FILE_ID.DIZ: its lines go to FILES.BBS; DESCRIPT.ION
// gets the poster's description when the DIZ opens with words.
TEST(DecodeIndexTest, FileIdDizFromARealZip) {
  REQUIRE_PEERS("zip", "unzip");
  Node node("UPDATEFILESBBS YES\nUPDATEDESCRIPTION YES\n");
  testkit::WriteFile(
      node.Path("COMPRESS.LST"),
      "ARCHIVER ZIP\nUNPACK unzip -o -j -qq %S %Z -d %D\nPACK zip -j -q %S %D\nEND\n");
  // ReadCompressList takes no argument, so the path has to be in Settings before the call on the
  // next line.
  Settings.CompressFile = node.Path("COMPRESS.LST");
  node.run().Archivers = ReadCompressList();
  testkit::WriteFile(node.Path("pack/FILE_ID.DIZ"), "Useful tools for sysops\r\nsecond line\r\n");
  testkit::WriteFile(node.Path("pack/TOOL.EXE"), "MZ tool");
  // With -j zip stores the bare names, so FILE_ID.DIZ lies at the top of the archive and not under
  // pack/.
  testkit::RunProcess("zip", {"-j", "-q", node.Path("TOOLS.ZIP"), node.Path("pack/FILE_ID.DIZ"),
                              node.Path("pack/TOOL.EXE")});
  PostOptions o;
  o.before = "{$UUE_DESCR}\nThe poster's words\n{$END}\n";
  node.Post("TOOLS.ZIP", testkit::ReadFile(node.Path("TOOLS.ZIP")), o);
  node.Decode();
  node.run().Archivers = TArchiverTable{};
  const std::map<std::string, std::string> files = node.Files("result");
  EXPECT_EQ(files.at("TOOLS.ZIP"), testkit::ReadFile(node.Path("TOOLS.ZIP")));
  // The text starts after a 13-character name field, and further lines of the DIZ are marked with
  // ">". The poster's words go to DESCRIPT.ION instead, on one line.
  EXPECT_NE(files.at("FILES.BBS").find("TOOLS.ZIP    Useful tools for sysops\r\n>second line\r\n"),
            std::string::npos)
      << files.at("FILES.BBS");
  EXPECT_EQ(files.at("DESCRIPT.ION"), "TOOLS.ZIP The poster's words\r\n");
  EXPECT_EQ(node.run().Counters.Diz, 1u);
}

// Everything that follows a placed file, and none of it when the move into
// the destination fails: list lines, TIC, report entry, queue file, process,
// last-decoded line, dupe record, erasure.
TEST(DecodeIndexTest, FollowersRunOnlyForAPlacedFile) {
  // The helper program is found relative to the running test binary, so the test does not depend
  // on the current directory. /proc/self/exe ties it to Linux.
  const std::string recorder =
      (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "tools/record_args")
          .string();
  for (bool moveFails : {false, true}) {
    SCOPED_TRACE(moveFails ? "move fails" : "placed");
    Node node(
        "CREATEDIRS YES\nUPDATEDESCRIPTION YES\nERASEAFTERDECODING YES\n"
        "RESULTDIR FIDO.UUE {D}files $TFILEECHO $F+\nCOPYDESCRIPTION INDEX {D}queue\n"
        "POSTSTAT FILE 2:5020/1 {D}stat\n");
    SetQueueDir(Settings.CopyDescriptionPath);
    testkit::WriteFile(node.Path("TIC.TPL"), "Area @AREA@\nFile @FILE@\n");
    Settings.TicTemplate = node.Path("TIC.TPL");
    TFileReport report(node.Path("stat/"), "2:5020/1");
    // The run holds a plain pointer to a local object, so it is cleared further down, before
    // report goes out of scope.
    node.run().Report = &report;
    node.run().Processes = std::make_unique<TProcessList>();
    node.run().Processes->push_back({"RECORD", recorder, "*.*", "%s", 0});
    // Tells the recorder where to write its arguments. The file exists only if the process was
    // started, which is how the failing case proves that it was not.
    setenv("RECORD_ARGS_FILE", node.Path("args.txt").c_str(), 1);
    node.Post("FOO.BIN", kContent);
    const std::map<std::string, std::string> base = node.Files("uue");
    const int64_t records = node.DupeRecords();
    // Fails the first rename of the run, which is the move into the destination. The steps that
    // follow a placed file must then all be skipped.
    if (moveFails) node.env().FailNth(platform::FaultOp::kRename, 1);
    const std::string out = node.Decode();
    node.env().FailNth(platform::FaultOp::kRename, 0);
    // Finish comes before the stat directory is read, so that the report is complete when its text
    // is searched.
    report.Finish();
    node.run().Report = nullptr;
    node.run().Processes.reset();
    unsetenv("RECORD_ARGS_FILE");

    const std::map<std::string, std::string> files = node.Files("files");
    const std::string stat = node.Files("stat").empty() ? "" : node.Files("stat").begin()->second;
    if (moveFails) {
      EXPECT_NE(out.find("Move to destination: "), std::string::npos);
      EXPECT_NE(out.find("...Error!\r\n"), std::string::npos);
      EXPECT_NE(node.LogText().find("! "), std::string::npos);
      EXPECT_NE(node.LogText().find("Error moving to destination!"), std::string::npos);
      EXPECT_TRUE(files.empty());
      EXPECT_TRUE(node.Files("temp").empty());
      EXPECT_TRUE(node.Files("queue").empty());
      EXPECT_EQ(stat.find("FOO.BIN"), std::string::npos);
      EXPECT_FALSE(testkit::Exists(node.Path("args.txt")));
      EXPECT_TRUE(node.run().LastDecoded.empty());
      // ERASEAFTERDECODING is on, yet the base must be unchanged: after a failed move it holds the
      // only copy that can be decoded again.
      EXPECT_EQ(node.Files("uue"), base);
      EXPECT_EQ(node.DupeRecords(), records);
      EXPECT_EQ(node.run().Counters.Decoded, 0u);
      EXPECT_EQ(node.run().Counters.Bad, 1u);
      EXPECT_EQ(node.run().Counters.Tics + node.run().Counters.Redirected, 0u);
    } else {
      EXPECT_TRUE(files.at("FOO.BIN") == kContent);
      EXPECT_NE(files.at("FILES.BBS").find("FOO.BIN"), std::string::npos);
      EXPECT_NE(files.at("DESCRIPT.ION").find("FOO.BIN"), std::string::npos);
      int tics = 0;
      // The TIC files are found by their ending, since the test does not fix the name. The size
      // check keeps substr from starting before the beginning of a short name.
      for (const auto& f : files)
        if (f.first.size() > 4 && f.first.substr(f.first.size() - 4) == ".TIC") {
          ++tics;
          EXPECT_EQ(f.second, "Area FILEECHO\r\nFile FOO.BIN\r\n");
        }
      EXPECT_EQ(tics, 1);  // TICMODE NO, but the rule asks for one
      EXPECT_NE(stat.find("FOO.BIN"), std::string::npos);
      EXPECT_EQ(node.Files("queue").size(), 1u);
      // The recorded argument is the path in the destination, not in temp, so the process gets the
      // file where it finally lies.
      EXPECT_NE(testkit::ReadFile(node.Path("args.txt")).find(node.Path("files/FOO.BIN")),
                std::string::npos);
      EXPECT_EQ(node.run().LastDecoded, std::vector<std::string>{node.Path("files/FOO.BIN")});
      EXPECT_TRUE(node.Files("uue").empty());
      EXPECT_EQ(node.DupeRecords(), records + 1);
      EXPECT_EQ(node.run().Counters.Tics, 1u);
      EXPECT_EQ(node.run().Counters.Redirected, 1u);
    }
  }
}

// A name left in TEMP_PATH from before is removed, and a link there is never
// written through.
TEST(DecodeIndexTest, AStaleOutputIsRemovedNotFollowed) {
  Node node;
  testkit::WriteFile(node.Path("victim"), "precious");
  // The link has the same name as the decoder's output. Opening it for writing would overwrite the
  // victim file, so the link itself has to be removed first and a new file created.
  std::filesystem::create_symlink(node.Path("victim"), node.Path("temp/FOO.BIN"));
  node.Post("FOO.BIN", kContent);
  node.Decode();
  EXPECT_EQ(testkit::ReadFile(node.Path("victim")), "precious");
  EXPECT_TRUE(node.Files("result").at("FOO.BIN") == kContent);
  EXPECT_TRUE(node.Files("temp").empty());
}

}  // namespace
