#pragma once

#include "document/Line.h"
#include "document/TextPos.h"

#include <cstdint>
#include <functional>
#include <string>

class TDoc;

// What the undo list and the text steps ask of the main window, the marks
// index, fields, lists, pictures and the spell checker, which are built later
// or elsewhere. Until those install theirs, the defaults answer as a program
// without them: progress and upkeep go to the document engine's shell hooks,
// and every index or list is left to be rebuilt later.
struct TUndoServices {
    // Main window.
    std::function<bool()> IsProgressActive;
    std::function<void(int32_t total, const std::string& text)> StartProgress;
    std::function<void(int32_t done)> UpdateProgress;
    std::function<void(bool filled)> EndProgress;
    // Menus and toolbars are refreshed at the next idle moment, or now.
    std::function<void()> InvalidateUI;
    std::function<void()> UpdateUI;
    // The document the main window brings to the front at its next upkeep.
    std::function<void(TDoc& doc)> ActivateAtNextUpkeep;

    // Fields: recomputes the fields of the kinds whose results depend on the
    // document (page numbers, dates, properties) within the range.
    std::function<void(TDoc& doc, const TFragment& range)> UpdateDependentFields;
    // The range of a mark; false when unknown.
    std::function<bool(TDoc& doc, TObjectHandle mark, TFragment& range)> MarkRange;

    // Marks index: a mark's start item entered or left the text.
    std::function<void(TDoc& doc, TObjectHandle mark)> RegisterMark;
    std::function<void(TDoc& doc, TObjectHandle mark)> UnregisterMark;
    // Rebuilds the index for one paragraph and clears state flag 83; the
    // default leaves the flag set, so the whole index is rebuilt later.
    std::function<void(TDoc& doc, int32_t par)> RebuildMarksIndex;
    // The hyperlink history still names the mark, so it must not be freed.
    std::function<bool(TDoc& doc, TObjectHandle mark)> IsInLinkHistory;

    // Frees a picture or embedded object that no step or text holds any more.
    std::function<void(TDoc& doc, uint32_t object)> DeleteObject;
    std::function<void(TDoc& doc)> RestartBackgroundSpellcheck;
};

TUndoServices& UndoServices();
// Puts every default back.
void ResetUndoServices();

// Connects the undo list and the marks index: mark ranges, registering and
// the one-paragraph rebuild come from the index, and every change of mark
// items becomes an undoable step of the open operation.
void InstallUndoMarkServices();
