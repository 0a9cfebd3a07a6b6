#pragma once

class TDoc;

// The time a document is worked on: every command and typed character adds
// the time since the one before, a pause of more than 30 seconds counting
// as one second.
void AddEditingTime(TDoc& doc);

// After a save: the editing time (whole seconds), the typed characters and
// today's day number go into the writing data kept for the file.
void RecordEditingStats(TDoc& doc);
