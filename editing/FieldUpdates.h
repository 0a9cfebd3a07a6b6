#pragma once

#include "document/Fields.h"
#include "document/ObjectTable.h"
#include "document/Styles.h"
#include "document/TextPos.h"
#include "foundation/text/Formats.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TDoc;
class TSection;

// The style reference parser's view of a document's style list.
class TDocStyleNames final : public TStyleNames {
public:
    explicit TDocStyleNames(const TStyleList& list);
    int32_t FindByName(const std::string& name) const override;
    int32_t FindBySecondName(const std::string& name) const override;
    int32_t FindByBuiltInName(const std::string& name) const override;
    std::string StyleName(int32_t index) const override;

private:
    const TStyleList& m_list;
};

// Field types whose results have a rule (the standard set), those that follow
// the pages, and those that follow the word count.
const TFieldTypeSet& StandardFieldTypes();
const TFieldTypeSet& PageDependentFieldTypes();
const TFieldTypeSet& StatisticsFieldTypes();

// Results are cut to this many characters.
constexpr size_t kMaxFieldResult = 256;

// One field being updated: what it is to show, in which format (undefined
// slots keep the text's own), and whether its characters can be overwritten
// in place.
struct TField_UpdatedValue_Info {
    TObjectHandle Field = kNoObject;
    std::u16string Result;
    TCharFormat Format{};
    int32_t Language = 0;
    TFragment Range{};
    bool SimpleReplace = false;
};

// The result the field's type computes now (the stored result while undo or
// redo restores results); may set the format slots of the record.
std::u16string EvaluateField(TDoc& doc, TObjectHandle field, TField_UpdatedValue_Info& info);

// Operation 39: types the placeholder at the caret and makes it a field of
// the type with the keyword and the argument as its instruction.
TObjectHandle InsertField(TDoc& doc, uint8_t type, const std::string& argument);
// Operation 32: a field's instruction or a bookmark's name.
void ChangeMarkText(TDoc& doc, TObjectHandle mark, const std::string& text);
// Operation 49: each field, last first, gets the type and its own argument,
// then is updated.
void ChangeFieldProperties(TDoc& doc, const std::vector<TObjectHandle>& fields, uint8_t type,
                           const std::vector<std::string>& arguments);
// Operation 40 over the range, else the fragments (the selection when null).
// Returns whether a result changed.
bool UpdateFields(TDoc& doc, const TCompoundFragment* fragments, const TFragment* range,
                  const TFieldTypeSet& types);
// Operation 41: the fields go, their results stay as text.
void RemoveFields(TDoc& doc, const std::vector<TObjectHandle>& fields);

// The Update Fields command: the whole document paginated around operation
// 40 with the standard set over the selection, else the body range.
void UpdateFieldsInSelection(TDoc& doc);
// Recomputes the fields within the range whose results depend on the
// document, without recording (undo and redo restoring stored results).
void UpdateDependentFields(TDoc& doc, const TFragment& range);
// The header and footer fields that follow pages or counts, laid out again
// once the fields are stale; after a save, also the file's name and size.
void RefreshDependentFields(TDoc& doc);
// After the document properties were edited.
void NoteDocumentPropertiesChanged(TDoc& doc, bool changed);

// The page number a page shows (index from 0), counting restarts of the
// sections before it.
int32_t PageNumberOfPage(TDoc& doc, int32_t pageIndex, const TSection& section);
// The page index of the line holding the position; -1 when not laid out.
int32_t PageIndexOfPosition(TDoc& doc, const TTextPos& pos);

// The handle of a field of the document's table; none for null or a stranger.
TObjectHandle HandleOfField(const TDoc& doc, const TField* field);
// Operation 40's set of kinds (bit n for type n) and back.
TFieldTypeSet FieldTypesOfKinds(const std::array<uint8_t, 12>& kinds);
std::array<uint8_t, 12> KindsOfFieldTypes(const TFieldTypeSet& types);

// The routines of operations 32, 39, 40, 41 and 49, and the header/footer
// update of page layout.
void InstallFieldCommands();
