// The base list commands that look into the base without changing it:
// selecting by masks, searching files and dupes, choosing an area, viewing
// a file, its sections, and the options and display dialogs.
#pragma once

#include <string>

#include "platform/tui/views.h"
#include "viewer/base_list.h"
#include "viewer/change_commands.h"
#include "viewer/dialogs.h"

// Handles the commands of this file given to the list box; true when the
// event is finished with (the list box passes on nothing more).
bool HandleLookCommand(TBaseListBox* box, tui::TEvent& event);

void SetSelectedByMasks(TBaseListBox* box, const std::string& fileMasks, const std::string& areaMasks);
void SelectByMaskCmd(TBaseListBox* box);
void DisplayParamsCmd(TBaseListBox* box);
void OptionsCmd(TBaseListBox* box);
void SearchFilesCmd(TBaseListBox* box);
void SearchFiles(TBaseListBox* box, std::string fileMasks, std::string areaMasks, std::string text,
                 int range);
bool SearchText(const std::string& text, TIndexRecord& record);
void SearchDupes(TBaseListBox* box);
void SelectArea(TBaseListBox* box);
void ViewItem(TBaseListBox* box);
void ShowSections(TBaseListBox* box);

// The Decode-to dialog for the F6 command: the selection's count and size,
// the directory and the option boxes; false when it was cancelled.
bool RunDecodeToDialog(TDecodeToRec& rec);

