#pragma once

#include "document/Line.h"

#include <functional>
#include <string>

class TDoc;
class TDocObject;
struct TDocReadContext;

// The corrections every loaded document goes through after its reader: they
// turn what the file stored into the document model's own conventions.
// Each works on the reading context of one opening.

// The bullet pictures that a "_PictureBullets" bookmark holds.
void RestorePictureBullets(TDocReadContext& context);
// A "_CursorPos_<paragraph>_<offset>" bookmark becomes the context's caret
// and goes.
void RestoreCursorPosFromBookmark(TDocReadContext& context);
// Each style keeps only what differs from its base.
void ReduceStylesToDifferences(TDocReadContext& context);
// Style list links and outline levels, and the paragraphs that take them.
void FixUpStyleLists(TDocReadContext& context);
// Files without a list table give each numbered paragraph a list of its
// own; consecutive ones are merged into multi-level lists.
void FixUpImportedLists(TDocReadContext& context);
// Indents defined, symbol-font bullets in the symbol code range.
void FixUpListLevels(TDocReadContext& context);
// INCLUDEPICTURE fields become their pictures where the picture can be had
// safely; the field stays wherever it cannot.
void RetrieveLinkedPictures(TDocReadContext& context);
// Note reference marks get their reference styles and fields.
void ApplyNoteReferenceStyles(TDocReadContext& context);

// Whether the picture shows nothing but white outside its middle third. A
// picture that cannot be loaded counts as blank.
bool IsBlankPicture(TDocObject& picture);
// Takes the field's start and end items out of the text, directly and
// outside the undo list, and frees the field; the text between them stays.
void RemovePictureFieldMarks(TDoc& doc, TObjectHandle field);

// What the steps need of the clipboard: the address of the data being
// pasted, against which relative picture and link addresses are resolved;
// empty outside pasting (the default).
struct TPostLoadServices {
    std::function<std::string()> PasteSourceAddress;
};
TPostLoadServices& PostLoadServices();

void RunPostLoadFixUps(TDocReadContext& context);
