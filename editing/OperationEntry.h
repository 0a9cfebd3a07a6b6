#pragma once

#include "editing/EditOperations.h"
#include "foundation/base/Memory.h"

#include <concepts>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class TDoc;
class TField;

// One row of the table of editing operations.
struct TEditOperationInfo {
    uint8_t Code;
    const char* Operation; // what it does, for people
    const char* Arguments; // what each entry is
    uint8_t NameIndex;     // into OperationNames; some codes choose by argument
    bool KeepsView;        // the refresh does not scroll the caret into view
};

// The row of a code; codes above 59 throw std::out_of_range.
const TEditOperationInfo& EditOperationInfo(uint8_t code);
// The undo name the operation starts with: the row's, or the one its
// arguments choose (codes 7, 8, 10 and 24).
uint8_t OperationNameIndex(const TCommandArgs& args);

// What one call of the entry keeps while its command runs.
struct TCommandContext {
    TCommandContext(TDoc& doc, const TCommandArgs& args) : Doc(doc), Code(args.Code()), Args(args) {}

    TDoc& Doc;
    uint8_t Code;
    const TCommandArgs& Args;
    // The byte result of the sort: look for duplicate paragraphs.
    bool SortFoundDuplicates = false;
    // Out-values of codes 30, 37 and 39.
    TField* NewBookmark = nullptr;
    int32_t HeadingsFound = 0;
    TField* NewField = nullptr;
    // Bookmarks collected by code 38 for removal after the commit.
    std::vector<std::string> CollectedBookmarks;
};

// The command routines by code. Each Part that owns a command installs its
// routine; a code without one performs nothing, so its operation stays empty.
using TCommandRoutine = std::function<void(TCommandContext& context)>;
void SetCommandRoutine(uint8_t code, TCommandRoutine routine);
// A routine that reads the arguments of its own code, and only those.
template <uint8_t Code, class Routine>
    requires std::invocable<Routine&, TCommandContext&, const TCommandArgsOf<Code>&>
void SetCommandRoutine(Routine routine) {
    SetCommandRoutine(Code, [routine = std::move(routine)](TCommandContext& c) mutable {
        routine(c, c.Args.Of<Code>());
    });
}
void ResetCommandRoutines();
// The installed routine; empty when none.
const TCommandRoutine& CommandRoutine(uint8_t code);

// The single entry that changes a document: runs the operation its arguments
// name inside one undoable operation, refreshes once and commits it (kFlagOperationCommitted
// tells the caller whether it did), then the code's follow-up actions.
void ExecuteCommand(TDoc& doc, const TCommandArgs& args);
// For a caller that holds only an operation's number: runs it with every
// argument null or zero; numbers above 59 perform nothing.
void ExecuteCommand(TDoc& doc, uint8_t code);

// Installs the routines of the typing, paste, delete and replace commands
// (codes 12, 13, 15 and 16) and the toolbar and shell defaults.
void InstallOperationEntry();
