#pragma once

#include "foundation/base/Memory.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

class TDoc;
class TField;

// The numbered editing operations: every change the user interface, the
// dialogs and the other subsystems make to a document is one of them.
enum TEditOperation : uint8_t {
    kOpChangePageSettings = 0,
    kOpFormatParagraphs = 1,
    kOpFormatCharacters = 2,
    kOpStepCharAttribute = 3,
    kOpFormatBrush = 4,
    kOpShrinkPageCount = 5,
    kOpFormatTabs = 6,
    kOpResetToStyleFormat = 7,
    kOpStepParAttribute = 8,
    kOpApplyStyle = 9,
    kOpFormatStyleList = 10,
    kOpUpdateStyle = 11,
    kOpInputContentStream = 12,
    kOpInputText = 13,
    kOpPasteRezudiDude = 14,
    kOpDeleteText = 15,
    kOpReplaceRangeWithText = 16,
    kOpDragMoveText = 17,
    kOpDuplicateText = 18,
    kOpJoinParagraphs = 19,
    kOpSplitParagraphs = 20,
    kOpSortParagraphs = 21,
    kOpMoveParagraphs = 22,
    kOpFormatPictures = 23,
    kOpConvertText = 24,
    kOpSetDefaultLanguage = 25,
    kOpClickAndType = 26,
    kOpAutoCorrectTypedChar = 27,
    kOpAutoCorrectOption = 28,
    kOpFormatSections = 29,
    kOpAddBookmark = 30,
    kOpDeleteBookmark = 31,
    kOpChangeMarkText = 32,
    kOpRemoveHyperlinkAtCaret = 33,
    kOpDeactivateHyperlinks = 34,
    kOpInsertHyperlink = 35,
    kOpShowHyperlinkAddresses = 36,
    kOpTableOfContents = 37,
    kOpRemoveTableOfContents = 38,
    kOpInsertField = 39,
    kOpUpdateFields = 40,
    kOpRemoveFields = 41,
    kOpChangeSectionBreak = 42,
    kOpSameAsPrevious = 43,
    kOpMergeSections = 44,
    kOpInsertSymbol = 45,
    kOpPageNumbers = 46,
    kOpEnvelope = 47,
    kOpHyphenation = 48,
    kOpChangeFieldProperties = 49,
    kOpApplyList = 50,
    kOpRemoveListFromSelection = 51,
    kOpRemoveList = 52,
    kOpStartNewList = 53,
    kOpListNumbersToText = 54,
    kOpReducePictureColors = 55,
    kOpChangeListNumberSize = 56,
    kOpFormatAutoList = 57,
    kOpInsertNote = 58,
    kOpConvertNotes = 59,
};
constexpr int kEditOperationCount = 60;

// The arguments of one editing operation: up to five untyped entries. Each
// entry is the object or record itself, or points to the scalar the command
// reads through it; the table in OperationEntry.cpp says which for each code.
class TCommandArgs {
public:
    static constexpr int kMaxEntries = 5;

    TCommandArgs() = default;
    // More than five entries throw std::invalid_argument.
    TCommandArgs(std::initializer_list<const void*> entries);

    // The highest index given; -1 for none.
    int High() const { return m_count - 1; }
    // Null for an index that was not given.
    const void* Entry(int index) const;
    template <class T> T* Get(int index) const {
        return static_cast<T*>(const_cast<void*>(Entry(index)));
    }
    // The scalars behind an entry; 0 when the entry is null.
    int32_t Int(int index) const;
    uint8_t Byte(int index) const;
    uint16_t Word(int index) const;
    const std::string& String(int index) const;

private:
    const void* m_entries[kMaxEntries] = {};
    int m_count = 0;
};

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
uint8_t OperationNameIndex(uint8_t code, const TCommandArgs& args);

// What one call of the entry keeps while its command runs.
struct TCommandContext {
    TCommandContext(TDoc& doc, uint8_t code, const TCommandArgs& args) : Doc(doc), Code(code), Args(args) {}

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
void ResetCommandRoutines();
// The installed routine; empty when none.
const TCommandRoutine& CommandRoutine(uint8_t code);

// The single entry that changes a document: runs operation `code` inside one
// undoable operation, refreshes once and commits it (kFlagOperationCommitted tells
// the caller whether it did), then the code's follow-up actions.
void ExecuteCommand(TDoc& doc, uint8_t code, const TCommandArgs& args);

// Installs the routines of the typing, paste, delete and replace commands
// (codes 12, 13, 15 and 16) and the toolbar and shell defaults.
void InstallOperationEntry();
