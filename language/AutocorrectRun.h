#pragma once

#include "document/TextPos.h"

#include <cstdint>
#include <string>

class TDoc;

// AutoCorrect over a whole document with a decision per change, and over a
// just-inserted range without questions.

// Decision results: the buttons' tags.
enum TAutocorrectDecision : uint8_t {
    kAcNoDecision = 0,
    kAcAccept = 1,
    kAcAcceptAll = 2,
    kAcAutoCorrectAll = 3,
    kAcReject = 4,
    kAcRejectAll = 5,
    kAcCancel = 6,
};

// The whole-document run (or the selected paragraphs); the number of
// accepted changes, -1 when cancelled.
int32_t AutoCorrectDocument(TDoc& doc);
// Runs the kinds of the filter over the span without asking.
void AutoCorrectRange(TDoc& doc, const TFragment& span, uint16_t filter);

// The text that describes the last change of a kind.
std::u16string AutocorrectReportText(int32_t kind, int32_t languageId);
// Shows the change and waits for the user's decision; meanwhile the change
// blinks in the document (taken back and done again by its undo list).
uint8_t AskAutocorrectDecision(const std::u16string& reportText, const std::string& word, int32_t languageId,
                               bool displayOnly, TDoc* doc = nullptr);
// One 200 ms tick of the waiting window's blinking.
void BlinkAutocorrectChange();

// The decision-window side of a run: disables the other forms, and back.
void BeginDecisionRun();
void EndDecisionRun();

// Installs the routines and services of the runs.
void InstallAutocorrectRuns();
