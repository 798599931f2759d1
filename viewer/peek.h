// Peeking: a file of the base decoded into a temporary file, by the
// built-in decoder or the configured one, and handed to its viewer.
#pragma once

#include <string>

#include "base/index_record.h"
#include "viewer/viewer_app.h"

// A temporary file of the viewer, created exclusively without following a
// link; a leftover of ours is removed first. False when it can't be made.
bool CreateTempFileExclusive(const std::string& path);

// The temporary file of peek: TempPath + "TEMPFILE.$$$" (the merge for
// external decoders is MergedTempFile of decoder_params.h).
std::string PeekTempFile();

// Writes every section file of record, in section order, into the merged file.
bool MergeSectionsForPeek(const TIndexRecord& record);
// The built-in decoding of all sections (from dir) into outName; true when
// the decoder found the file whole.
bool DecodeToTempFile(const TIndexRecord& record, const std::string& outName, const std::string& dir);

// The peek command on a record of the base or a decoded file.
void PeekItem(TViewerState& state, TIndexRecord* record);
