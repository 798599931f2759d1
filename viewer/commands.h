// The viewer's commands and help contexts.
#pragma once

#include <cstdint>

#include "platform/tui/types.h"

// cmPrevSection and cmNextSection are also results: the file scroller ends its modal state with
// them, so ViewFile and ViewLines return them to their caller.
enum : uint16_t {
  cmSelectArea = 179,
  cmRepostRequest = 180,
  cmSectionDupes = 181,
  cmEditSection = 182,
  cmRepostSetup = 183,
  cmViewSection = 184,
  cmViewDupe = 185,
  cmHideUue = 186,
  cmPrevSection = 187,
  cmNextSection = 188,
  cmBaseTools = 194,
  cmForceComment = 195,
  cmEditComment = 196,
  cmToggleTotal = 198,
  cmDisplayParams = 200,
  cmSearchFiles = 201,
  cmSelectAll = 203,
  cmCommentMode = 204,
  cmToggleSelect = 229,
  cmDeleteFiles = 230,
  cmSections = 231,
  cmFreeze = 232,
  cmSaveIndex = 236,
  cmView = 237,
  cmAbout = 239,
  cmResetStatus = 241,
  cmSaveCurrent = 242,
  cmDecodeBatch = 243,
  cmToggleNext = 244,
  cmSelectByMask = 245,
  cmUnselectAll = 246,
  cmPeek = 247,
  cmDecodeTo = 248,
  cmWriteTo = 249,
  cmSearchDupes = 250,
  cmOptions = 252,
  cmSaveSetup = 253,
  cmUserScreen = 300,
  cmUpdatePanes = 1000,
};

// hcViewerShown and hcViewerHidden follow the scroller's HideUue: loading a file writes one of
// them into the owner's helpCtx, before the file is opened.
enum : uint16_t {
  hcOkCancel = 256,
  hcBaseList = 4096,
  hcBaseListAlt = 4097,
  hcBaseListShift = 4098,
  hcSections = 8192,
  hcDupes = 16384,
  hcViewerShown = 20480,
  hcViewerHidden = 20481,
};
