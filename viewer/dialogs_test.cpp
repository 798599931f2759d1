/*
 * Checks that each dialog's controls match its packed record in size and order, and that two
 * dialogs behave as their users see them. RoundTrip does the first by sending a filled record
 * through SetData and GetData and comparing the bytes; the other tests look at the drawn screen
 * and at the state of the check boxes.
 */
#include "viewer/dialogs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/tui/controls.h"
#include "platform/tui/program.h"
#include "platform/tui/tui_test_support.h"

namespace {

using namespace tui;
using tui::testing::TestProgram;

// Fills a record with a byte pattern that every field can hold, sets it and
// reads it back.
template <typename D, typename R>
void RoundTrip(R& in) {
  // The record and the dialog must agree on the size before any data moves, since a larger dialog
  // would read and write past the record. ASSERT_EQ therefore leaves the function at once.
  std::unique_ptr<D> d(new D);
  ASSERT_EQ(d->DataSize(), sizeof(R));
  d->SetData(&in);
  R out;
  // The pattern makes a field that GetData leaves unwritten differ from the input, which zeros
  // might hide.
  std::memset(static_cast<void*>(&out), 0x55, sizeof out);  // plain bytes: a packed record
  d->GetData(&out);
  EXPECT_EQ(std::memcmp(&in, &out, sizeof(R)), 0) << typeid(D).name();
}

class DialogsTest : public ::testing::Test {
 protected:
  // Supplies the DeskTop and the screen rows that the tests use.
  TestProgram p_;
};

// Strings of full length show that a control holds as much as its field; a shorter line would lose
// the tail and fail the comparison.
TEST_F(DialogsTest, RecordsRoundTripInControlOrder) {
  TSelectFilesRecord sel;
  sel.FileMasks.Set("*.ZIP;*.ARJ");
  sel.AreaMasks.Set(std::string(180, 'A'));
  RoundTrip<TSelectFilesDialog>(sel);
  TSearchFilesRecord search;
  search.FileMasks.Set("*.*");
  search.AreaMasks.Set("R50*");
  search.Text.Set(std::string(72, 'w'));
  search.Range = 1;
  RoundTrip<TSearchFilesDialog>(search);
  uint16_t dupes = 0x21;
  RoundTrip<TSearchDupesDialog>(dupes);
  TOptionsRecord opt;
  opt.Options = 0x1FFF;
  opt.DecodeProgram.Set(std::string(128, 'd'));
  opt.RepairTool.Set("fettle.exe");
  opt.MsgViewer.Set("readit.exe");
  opt.Editor.Set("edit.com");
  opt.ExtFile.Set("vcview.ext");
  opt.Confirmations = 5;
  RoundTrip<TOptionsDialog>(opt);
  TDecodeToRecord to;
  to.Files = 3;
  to.KBytes = 4;
  to.Dir.Set("/files/in");
  to.Options = 0x1F;
  RoundTrip<TDecodeToDialog>(to);
  // In field order, the values are the last sort button, all six filters, all five display
  // options, the third comment mode, "Descending", "Days ago" and the highest number of days
  // allowed.
  TDisplayParamsRecord disp{3, 0x3F, 0x1F, 2, 1, 1, 10000};
  RoundTrip<TDisplayParamsDialog>(disp);
  TRepostSetupRecord setup;
  setup.UserName.Set(std::string(50, 'u'));
  setup.NetmailPath.Set(std::string(128, 'n'));
  setup.TemplateFile.Set(std::string(128, 't'));
  setup.MemoLength = 7;
  std::memcpy(setup.Memo, "* 2:1/1", 7);
  RoundTrip<TRepostSetupDialog>(setup);
  TRepostRequestRecord req;
  req.FromName.Set("SysOp");
  req.FromAddr.Set("2:5020/1");
  req.ToName.Set(std::string(40, 'x'));
  req.ToAddr.Set("2:5030/7");
  req.Subj.Set(std::string(80, 's'));
  req.Flags = 385;
  req.OtherFlags = 1;
  RoundTrip<TRepostRequestDialog>(req);
}

TEST_F(DialogsTest, DecodeToShowsFilesAndKilobytes) {
  TDecodeToRecord to;
  to.Files = 3;
  // Integer division gives 4, the number expected in the text below.
  to.KBytes = 5000 / 1024;
  bool seen = false;
  auto* d = new TDecodeToDialog;
  d->SetData(&to);
  // The dialog has to be on the desktop for its text to reach the screen rows.
  DeskTop->Insert(d);
  for (int y = 0; y < 25; ++y)
    seen = seen || p_.Row(y).find("Decode 3 file(s) with total size 4 kb to:") != std::string::npos;
  DeskTop->Remove(d);
  delete d;
  EXPECT_TRUE(seen);
}

TEST_F(DialogsTest, FixedAttributeBoxesCantChange) {
  auto* d = new TRepostRequestDialog;
  TCheckBoxes* flags = nullptr;
  // The request dialog has two check box clusters; the number of strings tells the sixteen flags
  // from the single "Direct".
  for (TView* v : d->Subviews())
    if (auto* c = dynamic_cast<TCheckBoxes*>(v); c && c->strings.size() == 16) flags = c;
  ASSERT_NE(flags, nullptr);
  for (int bit = 0; bit < 16; ++bit)
    EXPECT_EQ(flags->ButtonState(bit), !((kFixedAttributes >> bit) & 1)) << bit;
  // Space on every box in turn: only the free boxes change.
  flags->value = 385;
  for (int bit = 0; bit < 16; ++bit) {
    // Enabled boxes are skipped, so the key goes only to the disabled ones. As 385 shares no bit
    // with kFixedAttributes, a box that did react would add its bit and change the value.
    if (flags->ButtonState(bit)) continue;
    flags->sel = bit;
    TEvent e = TEvent::Key(0x3920);
    flags->HandleEvent(e);
  }
  EXPECT_EQ(flags->value, 385u);
  delete d;
}

}  // namespace
