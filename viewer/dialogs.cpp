/*
 * Lays out the viewer's modal dialogs, each wholly in its constructor, from a few helpers that
 * insert a control with its label, history button or closing buttons. The order in which data
 * controls are inserted is the order of the fields in the dialog's packed record, so moving,
 * adding or resizing one means changing the record in dialogs.h as well. Labels, history buttons,
 * push buttons and static texts take no record bytes and may stand anywhere.
 */
#include "viewer/dialogs.h"

#include "platform/tui/controls.h"
#include "platform/tui/lists.h"
#include "viewer/widgets.h"

using namespace tui;

namespace {

// With ofCentered the owner places the box when it is inserted, so the constructor's rectangle
// matters for its size more than for its corner.
void Centred(TDialog* d, WindowKind kind) {
  d->options |= ofCentered;
  d->kind = kind;
}

// An input line with its history button and label.
TInputLine* AddInput(TDialog* d, TRect line, int maxLen, TRect history, uint8_t historyId,
                     TRect label, const std::string& text) {
  // maxLen has to equal the N of the matching TPStr field: the line takes N + 1 bytes of the
  // record, and a different length would shift every field after it.
  auto* input = new TInputLine(line, maxLen);
  // The input goes in first because the history button and the label both point to it.
  d->Insert(input);
  d->Insert(new THistory(history, input, historyId));
  d->Insert(new TLabel(label, text, input));
  return input;
}

// For clusters and memos, which have no history. The control is inserted before its label, as in
// AddInput.
TView* AddLabelled(TDialog* d, TView* control, TRect label, const std::string& text) {
  d->Insert(control);
  d->Insert(new TLabel(label, text, control));
  return control;
}

// A caller may rename the first button, but its command stays cmOK, so "Save" or "Generate
// request" still ends the dialog with cmOK.
void AddOkCancel(TDialog* d, TRect ok, TRect cancel, const std::string& okText = "O~k~") {
  d->Insert(new TButton(ok, okText, cmOK, bfDefault));
  d->Insert(new TButton(cancel, "cancel", cmCancel, bfNormal));
}

}  // namespace

// The record is 129 + 181 = 310 bytes: a length byte and the text for each mask line.
TSelectFilesDialog::TSelectFilesDialog() : TDialog(TRect(17, 6, 62, 17), "Select files") {
  Centred(this, WindowKind::kCyan);
  AddInput(this, TRect(3, 3, 40, 4), 128, TRect(40, 3, 43, 4), 130, TRect(2, 2, 16, 3), "~F~ile mask(s):");
  // History ids 130 and 140 are used again for the mask lines of the search dialog, so masks
  // entered in one are offered in the other.
  AddInput(this, TRect(3, 6, 40, 7), 180, TRect(40, 6, 43, 7), 140, TRect(2, 5, 16, 6), "~A~rea mask(s):");
  AddOkCancel(this, TRect(21, 8, 31, 10), TRect(31, 8, 41, 10));
}

TSearchFilesDialog::TSearchFilesDialog() : TDialog(TRect(13, 4, 66, 19), "Search files") {
  Centred(this, WindowKind::kCyan);
  AddInput(this, TRect(3, 3, 47, 4), 128, TRect(47, 3, 50, 4), 130, TRect(2, 2, 29, 3),
           "~F~ile mask(s) search range:");
  AddInput(this, TRect(3, 6, 47, 7), 180, TRect(47, 6, 50, 7), 140, TRect(2, 5, 29, 6),
           "~A~rea mask(s) search range:");
  // The third string, Text, of 72 characters. It has a history list of its own, apart from the two
  // mask lists.
  AddInput(this, TRect(3, 9, 47, 10), 72, TRect(47, 9, 50, 10), 141, TRect(2, 8, 22, 9),
           "~W~hole message text:");
  // The value is the index of the chosen button: 0 for "Filtered", 1 for "All". It fills the
  // record's last word, Range.
  AddLabelled(this, new TRadioButtons(TRect(3, 12, 27, 13), {"Filtered", "All"}), TRect(2, 11, 8, 12),
              "~R~ange");
  AddOkCancel(this, TRect(29, 12, 39, 14), TRect(39, 12, 49, 14));
}

// The only data is one word of check boxes, so the dialog runs with a plain uint16_t and not a
// record struct. Bit 0 is "FileName" and bit 5 "Area": 0x21 checks just these two.
TSearchDupesDialog::TSearchDupesDialog() : TDialog(TRect(25, 5, 54, 18), "Search dupes") {
  Centred(this, WindowKind::kGray);
  AddLabelled(this,
              new TCheckBoxes(TRect(4, 3, 25, 9), {"FileName", "Total size (Kb)", "Sections count",
                                                   "From", "To", "Area"}),
              TRect(3, 2, 16, 3), "~C~heck filter");
  AddOkCancel(this, TRect(7, 10, 17, 12), TRect(17, 10, 27, 12));
}

// Thirteen boxes share the word Options, bit 0 being the first string. The frame is seven rows
// high, so bits 0 to 6 fill the left column and bits 7 to 12 the right one. A new string belongs
// at the end, since one put in between would change the meaning of the bits after it.
TOptionsDialog::TOptionsDialog() : TDialog(TRect(7, 2, 72, 21), "Options") {
  Centred(this, WindowKind::kBlue);
  AddLabelled(this,
              new TCheckBoxes(TRect(3, 3, 62, 10),
                              {"Save options on exit", "Graphic mouse", "Fast index loading",
                               "External msg viewer", "Manual viewer select", "Sort before decoding",
                               "Swap \"view\"&\"peek\" keys", "Build-in decoder first",
                               "\xC0\xC4Try external on fail", "Release timeslices",
                               "Check lost decoded links", "Reload after decoding",
                               "/RUN to start decoder"}),
              TRect(3, 2, 12, 3), "~O~ptions:");
  // The rows are in record order: DecodeProgram, RepairTool, MsgViewer, Editor, ExtFile. Swapping
  // two rows would swap the settings they edit, not just their places on the screen.
  struct Line { int y; uint8_t history; int labelRight; const char* label; };
  static const Line kLines[] = {{12, 164, 14, "~decode.exe~"}, {13, 165, 16, "~fettle.exe~"},
                                {14, 166, 10, "~V~iewer"},     {15, 167, 10, "~E~ditor"},
                                {16, 168, 13, "Ext. ~f~ile"}};
  // Each row shows 21 columns (17 to 38) of a line that holds 128 characters, so a long path
  // scrolls within it.
  for (const Line& l : kLines)
    AddInput(this, TRect(17, l.y, 38, l.y + 1), 128, TRect(38, l.y, 41, l.y + 1), l.history,
             TRect(3, l.y, l.labelRight, l.y + 1), l.label);
  // Inserted after the five lines because Confirmations closes the record. A value of 5 checks
  // "Exit" and "Repost request", bits 0 and 2.
  AddLabelled(this, new TCheckBoxes(TRect(42, 12, 62, 15), {"Exit", "Decode error", "Repost request"}),
              TRect(42, 11, 56, 12), "~C~onfirmations");
  AddOkCancel(this, TRect(42, 16, 52, 18), TRect(53, 16, 63, 18));
}

TDecodeToDialog::TDecodeToDialog() : TDialog(TRect(11, 4, 69, 19), "Decode to") {
  Centred(this, WindowKind::kBlue);
  // The text takes its two numbers from the record itself, eight bytes for Files and KBytes, so it
  // must be inserted before the directory line. The caller fills in both before the dialog is
  // shown.
  Insert(new TParamText(TRect(4, 2, 54, 3), "Decode %d file(s) with total size %d kb to:", 2));
  AddInput(this, TRect(4, 5, 51, 6), 128, TRect(51, 5, 54, 6), 222, TRect(3, 4, 26, 5),
           "~D~estination directory:");
  AddLabelled(this,
              new TCheckBoxes(TRect(4, 8, 41, 13),
                              {"Erase uue after decoding", "Make description file (UD)",
                               "Update FILES.BBS", "Update DESCRIPT.ION",
                               "Don't check & update dupebase"}),
              TRect(3, 7, 11, 8), "~O~ptions");
  AddOkCancel(this, TRect(44, 9, 54, 11), TRect(44, 11, 54, 13));
}

// The record is six words and a 32-bit number, 16 bytes. The insertion order follows it and not
// the place on the screen: sort, filter, display options, comment mode, direction, age filter,
// days.
TDisplayParamsDialog::TDisplayParamsDialog() : TDialog(TRect(8, 3, 71, 19), "Display parameters") {
  Centred(this, WindowKind::kBlue);
  AddLabelled(this, new TRadioButtons(TRect(3, 3, 13, 7), {"Name", "Area", "Size", "Time"}),
              TRect(2, 2, 10, 3), "~S~ort by");
  AddLabelled(this,
              new TCheckBoxes(TRect(15, 3, 34, 9), {"Ready uue", "Incomplete", "Error", "Freezed",
                                                    "Decoded file", "CRC duplicate"}),
              TRect(14, 2, 21, 3), "~F~ilter");
  AddLabelled(this,
              new TCheckBoxes(TRect(36, 3, 60, 8), {"Blinking in viewer", "Msg highlighting",
                                                    "Index highlighting", "Colored comment",
                                                    "List dividers"}),
              TRect(35, 2, 51, 3), "~D~isplay options");
  // The value counts from 0, so the button labelled 3 gives CmtMode 2.
  AddLabelled(this, new TRadioButtons(TRect(3, 9, 13, 13), {"~1~", "~2~", "~3~", "~4~"}),
              TRect(2, 8, 11, 9), "~C~mt mode");
  AddLabelled(this, new TRadioButtons(TRect(15, 11, 34, 13), {"Ascending", "Descending"}),
              TRect(14, 10, 24, 11), "~D~irection");
  AddLabelled(this, new TRadioButtons(TRect(36, 10, 60, 11), {"All", "Days ago"}),
              TRect(35, 9, 46, 10), "~A~ge filter");
  // AgeDays is an int32_t, not a string, and accepts 0 to 10000. It comes after the age filter's
  // buttons to match the end of the record.
  Insert(new TNumInputLine(TRect(52, 11, 60, 12), 8, 0, 10000, 0));
  AddOkCancel(this, TRect(40, 13, 50, 15), TRect(50, 13, 60, 15));
  Insert(new TStaticText(TRect(50, 11, 52, 12), "\xC0\xC4"));
}

// The record is 51 + 129 + 129 bytes of strings, then the memo's length word and its 512 bytes of
// text, 823 in all.
TRepostSetupDialog::TRepostSetupDialog() : TDialog(TRect(10, 2, 69, 21), "Repost request setup") {
  Centred(this, WindowKind::kCyan);
  // The lines take the setup fields' whole lengths, so Save never cuts a
  // longer path.
  AddInput(this, TRect(4, 3, 53, 4), 50, TRect(53, 3, 56, 4), 135, TRect(3, 2, 13, 3), "~U~ser name");
  AddInput(this, TRect(4, 5, 53, 6), 128, TRect(53, 5, 56, 6), 136, TRect(3, 4, 16, 5),
           "~N~etmail path");
  AddInput(this, TRect(4, 7, 53, 8), 128, TRect(53, 7, 56, 8), 137, TRect(3, 6, 25, 7),
           "~D~efault template file");
  // The bar must exist before the memo, whose constructor takes it. It is a view without data, so
  // it doesn't disturb the record.
  auto* bar = new TScrollBar(TRect(44, 10, 45, 17));
  Insert(bar);
  // kAkaMemoSize has to equal the size of the record's Memo array. The null pointer means that
  // there is no horizontal scroll bar.
  auto* memo = new TMemo(TRect(4, 10, 44, 17), nullptr, bar, kAkaMemoSize);
  memo->options |= ofFramed;
  AddLabelled(this, memo, TRect(4, 9, 39, 10), "~AKA~ matching (mask aka[ template])");
  AddOkCancel(this, TRect(46, 13, 56, 15), TRect(46, 15, 56, 17), "~S~ave");
}

TRepostRequestDialog::TRepostRequestDialog()
    : TDialog(TRect(9, 2, 70, 20), "Request absent sections from sender") {
  // Only the centring is set here, not through Centred, so the window keeps the colours TDialog
  // gives it.
  options |= ofCentered;
  struct Line { int y, maxLen; uint8_t history; TRect label; const char* text; };
  // The lengths 40, 30, 40, 30 and 80 repeat the record's strings in order. From and To share
  // history list 80, so a name entered in one is offered in the other, while each address line has
  // its own list.
  const Line kLines[] = {{2, 40, 80, TRect(2, 2, 8, 3), "~F~rom:"},
                         {3, 30, 220, TRect(3, 3, 9, 4), "addr:"},
                         {4, 40, 80, TRect(2, 4, 6, 5), "~T~o:"},
                         {5, 30, 221, TRect(3, 5, 9, 6), "addr:"},
                         {7, 80, 85, TRect(2, 7, 8, 8), "~S~ubj:"}};
  for (const Line& l : kLines)
    AddInput(this, TRect(10, l.y, 56, l.y + 1), l.maxLen, TRect(56, l.y, 59, l.y + 1), l.history,
             l.label, l.text);
  // Sixteen boxes in four rows make four columns and use up the whole word Flags. Bit 0 is "Pvt",
  // bit 7 "K/s" and bit 8 "Loc", so 385 (0x181) checks these three.
  auto* flags = new TCheckBoxes(TRect(3, 10, 39, 14),
                                {"Pvt", "Cra", "Rcv", "Snt", "Att", "Trs", "Orp", "K/s", "Loc", "Hld",
                                 "Rsv", "Frq", "RRq", "RRc", "ARq", "URq"});
  // The mask 0x8C3C has bits 2 to 5, 10, 11 and 15, which disables Rcv, Snt, Att, Trs, Rsv, Frq
  // and URq. Reordering the strings would disable other boxes.
  flags->SetButtonState(kFixedAttributes, false);
  AddLabelled(this, flags, TRect(3, 9, 10, 10), "~F~lags:");
  // A cluster of its own because Flags has no bit left. It fills the next word, OtherFlags.
  AddLabelled(this, new TCheckBoxes(TRect(41, 10, 54, 11), {"Direct"}), TRect(40, 9, 53, 10),
              "~O~ther flags:");
  AddOkCancel(this, TRect(28, 15, 48, 17), TRect(48, 15, 58, 17), "~G~enerate request");
}
