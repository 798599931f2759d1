#include "decoder/erasure_batch.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/program.h"
#include "decoder/flow_test_node.h"
#include "platform/fault_env.h"

namespace {

using decodetest::Count;
using decodetest::DecodedBefore;
using decodetest::ExpectInOrder;
using decodetest::kContent;
using decodetest::Node;
using decodetest::PostWithoutEnd;

// The erasures of a walk wait for one sync after the last placement; each
// keeps its own text, right after its file's own lines, on the console and
// in the log. A failed sync erases none of them and says so with each file,
// and a second walk under the same batch passes the waiting indexes by.
TEST(ErasureBatchTest, ErasuresWaitForOneSyncOfTheBatch) {
  const std::string config = "ERASEAFTERDECODING YES\nLOGGING FULL\n";
  int syncs = 0;
  {
    Node node(config);
    node.Post("FOO.BIN", kContent);
    node.Post("BAR.BIN", kContent + "bar");
    const int before = node.env().Count(platform::FaultOp::kSync);
    const std::string out = node.Decode();
    syncs = node.env().Count(platform::FaultOp::kSync) - before;
    ExpectInOrder(out, {"Move to destination: ", "Ok\r\n", "Erasing index and uue files...Ok\r\n",
                        "Uuencode: ", "Move to destination: ", "Ok\r\n",
                        "Erasing index and uue files...Ok\r\n"});
    EXPECT_EQ(Count(out, "Erasing index"), 2);
    const std::string log = node.LogText();
    ExpectInOrder(log, {"Move: ", "Erased uue & index.", "Decode ", "Move: ", "Erased uue & index."});
    EXPECT_EQ(Count(log, "Erased uue & index."), 2);
    EXPECT_TRUE(node.Files("uue").empty());
  }
  {
    Node node(config);
    node.Post("FOO.BIN", kContent);
    node.Post("BAR.BIN", kContent + "bar");
    const std::map<std::string, std::string> base = node.Files("uue");
    node.env().FailNth(platform::FaultOp::kSync, syncs);  // the last: the batch's
    const std::string out = node.Decode();
    node.env().FailNth(platform::FaultOp::kSync, 0);
    ExpectInOrder(out, {"Move to destination: ", "Ok\r\n",
                        "Erasing index and uue files...I/O error!\r\n", "Uuencode: ",
                        "Move to destination: ", "Ok\r\n",
                        "Erasing index and uue files...I/O error!\r\n"});
    EXPECT_EQ(Count(out, "Erasing index and uue files...I/O error!\r\n"), 2);
    const std::string log = node.LogText();
    ExpectInOrder(log, {"Move: ", "I/O Error!", "Decode ", "Move: ", "I/O Error!"});
    EXPECT_EQ(Count(log, "I/O Error!"), 2);
    EXPECT_EQ(Count(log, "Erased uue & index."), 0);
    EXPECT_EQ(node.Files("uue"), base);
    EXPECT_EQ(node.Files("result").size(), 2u);
  }
  {
    Node node(config);
    node.Post("FOO.BIN", kContent);
    TErasureBatch batch;
    const std::string first = node.Decode();
    EXPECT_EQ(Count(first, "Uuencode:"), 1);
    EXPECT_EQ(Count(first, "Erasing index"), 0);
    EXPECT_EQ(node.Indexes().size(), 1u);  // still waiting
    // What follows the waiting erasure waits with it.
    EXPECT_EQ(node.Decode(), "");
    batch.End();
    const std::string rest = node.env().out;
    EXPECT_EQ(rest.rfind("Erasing index and uue files...Ok\r\n", 0), 0u) << rest;
    EXPECT_EQ(Count(rest, "Searching base"), 1);  // the second walk's, after it
    EXPECT_EQ(Count(rest, "Uuencode:"), 0);
    EXPECT_TRUE(node.Files("uue").empty());
    EXPECT_EQ(node.Files("result").size(), 1u);
  }
}

// An ignored dupe and a bad output kept in TEMPORARYBADPATH let their base
// go with the batch too: what they leave the data to (the file placed
// before, perhaps in this very batch; the kept copy) is on disk first.
TEST(ErasureBatchTest, IgnoredDupesAndKeptBadOutputsWaitForTheBatch) {
  struct Case {
    const char* name;
    std::string config;
    std::function<void(Node&)> prepare;
  };
  const Case cases[] = {
      {"dupe, IGNORE", "ERASEAFTERDECODING YES\nDUPECHECK IGNORE\n",
       [](Node& n) {
         DecodedBefore(n);
         n.Post("FOO.BIN", kContent);
       }},
      {"bad output kept",
       "INTERNALDECODER NO\nERASEBADDECODED YES\nCREATEDIRS YES\nTEMPORARYBADPATH {D}tbad\n",
       PostWithoutEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Node node(c.config);
    c.prepare(node);
    ASSERT_EQ(node.Indexes().size(), 1u);
    TErasureBatch batch;
    node.Decode();
    EXPECT_EQ(node.Indexes().size(), 1u);  // waiting for the batch's sync
    EXPECT_TRUE(node.Files("result").empty());
    batch.End();
    EXPECT_TRUE(node.Files("uue").empty());
  }
}

// A full batch is handed over to be erased while the walk goes on; once it
// is done it is reported with the next file, each file's erasure text in
// its place. The next batch waits until the outermost scope ends.
TEST(ErasureBatchTest, AHandedOverBatchIsReportedInPlace) {
  Node node("ERASEAFTERDECODING YES\n");
  for (int i = 0; i < 33; ++i) node.Post("F" + std::to_string(i) + ".BIN", kContent + std::to_string(i));
  const std::vector<std::string> indexes = node.Indexes();
  ASSERT_EQ(indexes.size(), 33u);
  TErasureBatch batch;
  std::string out = node.Decode();
  EXPECT_EQ(Count(out, "Uuencode:"), 33);
  EXPECT_EQ(Count(out, "Erasing index"), 32);
  ASSERT_EQ(node.Indexes().size(), 1u);  // the one of the next batch
  EXPECT_TRUE(ErasureWaits(Settings.UuePath + node.Indexes()[0]));
  EXPECT_EQ(node.Decode(), "");  // passes it by, its lines held
  batch.End();
  out += node.env().out;
  for (const std::string& name : indexes) EXPECT_FALSE(ErasureWaits(Settings.UuePath + name)) << name;
  // Between one file's first line and the next, that file's erasure.
  size_t pos = out.find("Uuencode:");
  for (int i = 0; i < 33; ++i) {
    SCOPED_TRACE(i);
    const size_t next = out.find("Uuencode:", pos + 1);
    EXPECT_EQ(Count(out.substr(pos, next - pos), "Erasing index and uue files...Ok\r\n"), 1);
    pos = next;
  }
  EXPECT_TRUE(node.Files("uue").empty());
  EXPECT_EQ(node.Files("result").size(), 33u);
}

// A fatal error while erasures wait: the held lines, each file's erasure in
// its place, come out before the error's text and its log line.
TEST(ErasureBatchTest, AFatalErrorLetsTheHeldLinesOutFirst) {
  Node node("ERASEAFTERDECODING YES\nLOGGING FULL\n");
  node.Post("FOO.BIN", kContent);
  TErasureBatch batch;
  EXPECT_EQ(Count(node.Decode(), "Erasing index"), 0);
  node.Post("BAR.BIN", kContent + "bar");
  node.env().SetFreeMemory(1024);  // the next decode can't have its buffers
  EXPECT_THROW(node.Decode(), FatalExit);
  node.env().SetFreeMemory(uint64_t{1} << 30);
  batch.End();
  const std::string out = node.env().out;
  EXPECT_EQ(out.rfind("Erasing index and uue files...Ok\r\n", 0), 0u) << out;
  EXPECT_NE(node.env().err.find("Memory allocation error!"), std::string::npos);
  ExpectInOrder(node.LogText(), {"Move: ", "Erased uue & index.", "Fatal: Memory allocation error!"});
  EXPECT_EQ(node.Indexes().size(), 1u);  // BAR's, never decoded
}

}  // namespace
