#pragma once

#include "foundation/text/NumberText.h"

#include "document/ObjectTable.h"
#include "document/Paragraph.h"
#include "document/TextPos.h"
#include "foundation/base/DateTime.h"
#include "foundation/settings/Options.h"

#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Fields proper, bookmarks, notes, note references and marks, and the header
// and footer ranges of sections: everything that covers a range of text and
// has an identity. Range-start and range-end stream items name a TField by
// its handle in the document's TFieldTable.
//
// Instructions are 8-bit text in code page 1252; they come from files, so
// every parser here reads within the text it is given and accepts any bytes.

// The kinds of TFieldKind (Paragraph.h), and one that only sections use.
constexpr uint8_t kFieldHeaderFooter = 5;

// Field types, numbered as the MS Word field codes (SYMBOL is
// kFieldTypeSymbol of Paragraph.h).
enum TFieldType : uint8_t {
    kFieldTypeStyleRef = 10,
    kFieldTypeTOC = 13,
    kFieldTypeTitle = 15,
    kFieldTypeSubject = 16,
    kFieldTypeAuthor = 17,
    kFieldTypeKeywords = 18,
    kFieldTypeComments = 19,
    kFieldTypeLastSavedBy = 20,
    kFieldTypeCreateDate = 21,
    kFieldTypeSaveDate = 22,
    kFieldTypePrintDate = 23,
    kFieldTypeNumPages = 26,
    kFieldTypeNumWords = 27,
    kFieldTypeNumChars = 28,
    kFieldTypeFileName = 29,
    kFieldTypeDate = 31,
    kFieldTypeTime = 32,
    kFieldTypePage = 33,
    kFieldTypePageRef = 37,
    kFieldTypeSection = 65,
    kFieldTypeSectionPages = 66,
    kFieldTypeIncludePicture = 67,
    kFieldTypeFileSize = 69,
    kFieldTypeNoteRef = 72,
    kFieldTypePrivate = 77,
    kFieldTypeHyperlink = 88,
    kFieldTypeListNum = 90,
};

// A set of field types, indexed by type number.
using TFieldTypeSet = std::bitset<96>;

// The display name of a field type; empty for a type without one.
std::string FieldTypeName(int32_t type);
// The keyword that starts a field's instruction ("NUMPAGES"); "?" for none.
constexpr int32_t kFieldTypeKeywordCount = 92;
const char* FieldTypeKeyword(int32_t type);

// Instructions: a keyword, then arguments separated by blanks. A quoted
// argument may hold blanks; inside arguments \" stands for a double quote and
// \\ for a backslash. A quote that opens an argument and is never closed
// takes the rest of the instruction into that argument.

// The arguments after the keyword, unquoted and unescaped; empty ones dropped.
std::vector<std::string> SplitFieldArguments(std::string_view instruction);
// A backslash before every double quote and backslash.
std::string EscapeFieldArgument(std::string_view text);

void ParseHyperlinkField(std::string_view instruction, std::string& address,
                         std::string& location, std::string& screenTip);
std::string BuildHyperlinkField(std::string_view address, std::string_view location,
                                std::string_view screenTip);

void ParseTOCField(std::string_view instruction, TGenerateTOC_Options& options);
std::string BuildTOCField(const TGenerateTOC_Options& options);

// The style named by "alphabetic", "ALPHABETIC", "roman" or "ROMAN" (the
// first of them that occurs, case-sensitive); else the default, 255 as 0.
int32_t NumberStyleFromSwitches(std::string_view instruction, int32_t defaultStyle);
// The argument after the last "\@", or empty.
std::string DateFormatSwitch(std::string_view instruction);

// The code is 63 ("?") for an instruction without a blank.
void ParseSymbolField(std::string_view instruction, int32_t& code, std::string& fontName);
std::string BuildSymbolField(int32_t code, std::string_view fontName);

// What the style reference parser needs of the document's style list. Each
// lookup gives a style index, or -1 when there is no such style.
class TStyleNames {
public:
    virtual ~TStyleNames() = default;
    virtual int32_t FindByName(const std::string& name) const = 0;
    virtual int32_t FindBySecondName(const std::string& name) const = 0;
    // The built-in style that a translated name stands for.
    virtual int32_t FindByBuiltInName(const std::string& name) const = 0;
    virtual std::string StyleName(int32_t index) const = 0;
};

// Returns the "\l" flag. The style name becomes the style's own name when
// the style is found; the index is -1 otherwise.
bool ParseStyleRefField(const TStyleNames& styles, std::string_view instruction,
                        int32_t& styleIndex, bool& paragraphNumber, std::string& styleName);
void ParsePageRefField(std::string_view instruction, bool& hyperlink, bool& relative,
                       std::string& bookmark);
void ParseNoteRefField(std::string_view instruction, bool& hyperlink, bool& noteFormat,
                       std::string& bookmark);

// Codes 23 and above except 255 are bullets; everything else is numbered.
bool IsBulletFormat(int32_t formatCode);
bool IsNumberedFormat(int32_t formatCode);

// For each placeholder 0 to 8 that occurs in the level text, the 1-based
// position of its first occurrence as one character. A position beyond 255
// cannot be one character and is left out.
std::string BuildLevelNumbers(std::u16string_view levelText);

// One reading of a typed list marker.
struct TListMarkerCandidate {
    int32_t Format = kFormatArabic;
    int32_t Start = 1;
};

// Recognises a typed marker such as "1.", "(a)" or "iv)". Fills the level
// text (the marker with its number replaced by placeholder 0) and every
// reading of the number; false when the text is no marker.
bool ParseTypedListMarker(std::u16string_view text, std::u16string& levelText,
                          std::vector<TListMarkerCandidate>& candidates);

// What field results need of the marks index: a mark's range, and the mark of
// a kind whose range holds a position (the innermost). Empty functions find
// nothing.
struct TMarkServices {
    std::function<bool(TObjectHandle mark, TFragment& range)> MarkRange;
    std::function<TObjectHandle(const TTextPos& pos, int32_t markKind)> MarkAtPosition;
};

// The note number formats of a section.
struct TNoteNumberFormats {
    int32_t Footnote = kFormatArabic;
    int32_t Endnote = kFormatArabic;
};

// The date formats (or the time formats) of a language, best first. Until the
// language tools install theirs, the locale's short date and time formats. An
// empty function restores that.
using TFieldDateFormats = std::function<std::vector<std::string>(int32_t language, bool time)>;
void SetFieldDateFormats(TFieldDateFormats formats);

class TFieldTable;

class TField {
public:
    uint8_t Kind = kFieldOrdinary;
    int32_t StartPar = 0;
    int32_t StartOffset = 0;
    // Where the end item sits, and whether either item lies inside another
    // mark; the marks index keeps them with the start.
    int32_t EndPar = 0;
    int32_t EndOffset = 0;
    uint8_t StartsNested = 0;
    uint8_t EndsNested = 0;
    std::u16string RangeText;
    uint8_t Type = 0;
    // Kind 0: the instruction; kind 1: the bookmark name.
    std::string Instruction;
    uint8_t Endnote = 0;
    // Kind 2: its note reference.
    TObjectHandle Reference = kNoObject;
    // Kind 3.
    int32_t Number = 0;
    TObjectHandle Note = kNoObject;
    uint8_t Automatic = 0;
    // Kinds 3 and 4: the mark as shown.
    std::string NumberText;

    std::string DisplayName() const;
    std::u16string FormatNumber(int32_t number, int32_t defaultStyle) const;
    // Empty for the value 0.
    std::u16string FormatDateTime(int32_t language, TDateTime value) const;
    std::u16string ApplyCaseSwitches(std::u16string_view text) const;
    bool IsHyperlinked() const;
    TObjectHandle FindReferencedNote(const TFieldTable& fields, const TMarkServices& marks) const;
    // Returns whether the number text changed.
    bool UpdateNoteNumberText(const TNoteNumberFormats& section, int32_t number,
                              const TFieldTable& fields);
};

// The document's fields by handle.
class TFieldTable {
public:
    TObjectHandle Add(std::unique_ptr<TField> field) { return m_fields.Add(std::move(field)); }
    TField* Get(TObjectHandle handle) const { return m_fields.Get(handle); }
    std::unique_ptr<TField> Remove(TObjectHandle handle) { return m_fields.Remove(handle); }
    // One past the highest handle given out; walk 1 .. End() - 1 and skip nulls.
    TObjectHandle End() const { return m_fields.End(); }

    // Every field, ordered by start paragraph, then start offset; ties keep
    // the order of their handles.
    std::vector<TObjectHandle> SortedByStart() const;
    // The bookmark of that name; none when there is no such bookmark.
    TObjectHandle FindBookmark(std::string_view name) const;

    // What a paragraph asks of a field; an unknown handle is an ordinary
    // field of type 0.
    TFieldInfo Info(TObjectHandle handle) const;
    // Gives a note mark the number text of its note reference.
    bool SyncNoteMark(TObjectHandle reference, TObjectHandle noteMark);

private:
    TObjectTable<TField> m_fields;
};

class TMemory;

// The number a note mark character shows, from the range marks just before
// it at the stream offset: a note reference's or a note mark's own number
// text, or, at the start of a note's text, its reference's. None when no
// range names a number (the mark is shown as a question mark).
std::optional<std::string> NoteMarkNumberText(const TFieldTable& fields, const TMemory& stream, int32_t offset);

