#pragma once

#include "document/TextPos.h"

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

class TDocObject;
class TAutoList;
class TField;
class TFormatStyleListInfo;
class TMemory;
struct TCharFormat;
struct TGenerateTOC_Options;
struct TObjectDisplayFormat;
struct TInsertNote_Options;
struct TPageParams;
struct TParFormat;
struct TSectionFormat;
struct TTabChange;
class TDoc;
class TSection;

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

// The arguments of each operation, one struct per code. Records and objects
// are pointed to and may be null (the command then has nothing to work on);
// scalars and strings are held by value, at the width the command reads.
// Where two pointers read "fragments, range", the range, when not null,
// replaces the fragments (usually the selection) as the one range to work on.

// The arguments of an operation that takes none.
template <TEditOperation Code> struct TNoArgs {
    static constexpr TEditOperation kCode = Code;
};

// Codes 17 and 18 move or copy the text from Start to End to Target.
template <TEditOperation Code> struct TTextTransferArgs {
    static constexpr TEditOperation kCode = Code;
    const TCompoundFragment* Selection = nullptr;
    const TTextPos* Start = nullptr;
    const TTextPos* End = nullptr;
    const TTextPos* Target = nullptr;
    uint16_t Flags = 0;
};

// Codes 19 and 20 work on the paragraphs First to Last.
template <TEditOperation Code> struct TParagraphRangeArgs {
    static constexpr TEditOperation kCode = Code;
    int32_t First = 0;
    int32_t Last = 0;
};

// Codes 30 and 31 name the bookmark.
template <TEditOperation Code> struct TBookmarkArgs {
    static constexpr TEditOperation kCode = Code;
    std::string Name;
};

struct TChangePageSettingsArgs {
    static constexpr TEditOperation kCode = kOpChangePageSettings;
    const TPageParams* Request = nullptr; // 0x80000000 in a field keeps it
    const TFragment* Range = nullptr;     // the sections to change; null for the selection's
};

struct TFormatParagraphsArgs {
    static constexpr TEditOperation kCode = kOpFormatParagraphs;
    const TCompoundFragment* Fragments = nullptr;
    const TFragment* Range = nullptr;
    const TParFormat* Format = nullptr;
};

struct TFormatCharactersArgs {
    static constexpr TEditOperation kCode = kOpFormatCharacters;
    const TCompoundFragment* Fragments = nullptr;
    const TFragment* Range = nullptr;
    const TCharFormat* Format = nullptr;
    uint8_t Flags = 0; // bit 0 leaves an empty selection
};

// Applied to the selection.
struct TStepCharAttributeArgs {
    static constexpr TEditOperation kCode = kOpStepCharAttribute;
    int32_t Slot = 0;
    int32_t Step = 0;
};

// A null format stands for one with nothing defined.
struct TFormatBrushArgs {
    static constexpr TEditOperation kCode = kOpFormatBrush;
    const TCharFormat* Chars = nullptr;
    const TParFormat* Pars = nullptr;
    std::string StyleName; // empty for none
};

using TShrinkPageCountArgs = TNoArgs<kOpShrinkPageCount>;

struct TFormatTabsArgs {
    static constexpr TEditOperation kCode = kOpFormatTabs;
    const TTabChange* Change = nullptr;
};

struct TResetToStyleFormatArgs {
    static constexpr TEditOperation kCode = kOpResetToStyleFormat;
    const TCompoundFragment* Fragments = nullptr;
    const TFragment* Range = nullptr;
    uint8_t Characters = 0; // non-zero resets characters, zero paragraphs
};

struct TStepParAttributeArgs {
    static constexpr TEditOperation kCode = kOpStepParAttribute;
    const TCompoundFragment* Fragments = nullptr;
    const TFragment* Range = nullptr;
    uint8_t Kind = 0; // 0 to 7
    int32_t Amount = 0;
};

// Applied to the selection.
struct TApplyStyleArgs {
    static constexpr TEditOperation kCode = kOpApplyStyle;
    int32_t Style = 0;
    uint8_t Full = 0; // non-zero applies the style's formats in full
};

// Applied with the selection.
struct TFormatStyleListArgs {
    static constexpr TEditOperation kCode = kOpFormatStyleList;
    // Made with new; the installed command takes it over.
    TFormatStyleListInfo* Info = nullptr;
};

struct TUpdateStyleArgs {
    static constexpr TEditOperation kCode = kOpUpdateStyle;
    int32_t Style = 0; // -1 for the style of the selected paragraphs
};

struct TInputContentStreamArgs {
    static constexpr TEditOperation kCode = kOpInputContentStream;
    const TMemory* Stream = nullptr; // null inserts nothing
    int32_t ParBreaks = 0;
    uint16_t Flags = 0;
};

struct TInputTextArgs {
    static constexpr TEditOperation kCode = kOpInputText;
    const TMemory* Text = nullptr; // null inserts nothing
    uint16_t Flags = 0;
};

using TPasteRezudiDudeArgs = TNoArgs<kOpPasteRezudiDude>;

struct TDeleteTextArgs {
    static constexpr TEditOperation kCode = kOpDeleteText;
    const TCompoundFragment* Fragments = nullptr;
    const TFragment* Range = nullptr;
    uint16_t Flags = 0;
};

struct TReplaceRangeWithTextArgs {
    static constexpr TEditOperation kCode = kOpReplaceRangeWithText;
    const TTextPos* Start = nullptr;
    const TTextPos* End = nullptr;
    const TMemory* Text = nullptr; // UTF-16
    uint16_t Flags = 0;
};

using TDragMoveTextArgs = TTextTransferArgs<kOpDragMoveText>;
using TDuplicateTextArgs = TTextTransferArgs<kOpDuplicateText>;
using TJoinParagraphsArgs = TParagraphRangeArgs<kOpJoinParagraphs>;
using TSplitParagraphsArgs = TParagraphRangeArgs<kOpSplitParagraphs>;

struct TSortParagraphsArgs {
    static constexpr TEditOperation kCode = kOpSortParagraphs;
    int32_t First = 0;
    int32_t Last = 0;
    uint8_t Descending = 0;
};

struct TMoveParagraphsArgs {
    static constexpr TEditOperation kCode = kOpMoveParagraphs;
    int32_t Direction = 0; // -1 up by one, +1 down by one
};

struct TConvertTextArgs {
    static constexpr TEditOperation kCode = kOpConvertText;
    const TCompoundFragment* Fragments = nullptr;
    const TFragment* Range = nullptr;
    uint8_t Kind = 0; // 0 to 6
    uint16_t Flags = 0;
    const struct TConvertTextChoice* Choice = nullptr; // kinds 0 and 6; null: mode 0, no character set
};

struct TSetDefaultLanguageArgs {
    static constexpr TEditOperation kCode = kOpSetDefaultLanguage;
    int32_t Language = 0;
};

struct TClickAndTypeArgs {
    static constexpr TEditOperation kCode = kOpClickAndType;
    const struct TClickAndTypeRecord* Record = nullptr;
};

struct TAutoCorrectTypedCharArgs {
    static constexpr TEditOperation kCode = kOpAutoCorrectTypedChar;
    uint8_t Char = 0;
    const TTextPos* Position = nullptr;
};

struct TAutoCorrectOptionArgs {
    static constexpr TEditOperation kCode = kOpAutoCorrectOption;
    const TTextPos* Position = nullptr;
    uint8_t Option = 0;
};

struct TFormatSectionsArgs {
    static constexpr TEditOperation kCode = kOpFormatSections;
    const TFragment* Range = nullptr;
    const TSectionFormat* Format = nullptr;
};

using TAddBookmarkArgs = TBookmarkArgs<kOpAddBookmark>;
using TDeleteBookmarkArgs = TBookmarkArgs<kOpDeleteBookmark>;

using TRemoveHyperlinkAtCaretArgs = TNoArgs<kOpRemoveHyperlinkAtCaret>;

struct TChangeSectionBreakArgs {
    static constexpr TEditOperation kCode = kOpChangeSectionBreak;
    int32_t Paragraph = 0;
    uint8_t Kind = 0; // 0 to 3
};

using TSameAsPreviousArgs = TNoArgs<kOpSameAsPrevious>;

struct TInsertSymbolArgs {
    static constexpr TEditOperation kCode = kOpInsertSymbol;
    int32_t Code = 0; // a UTF-16 character, or a byte of the keyboard layout's code page
    std::string Font;
    uint8_t InLayoutCodePage = 0;
};

// The page-numbering pair each section keeps.
struct TPageNumbersArgs {
    static constexpr TEditOperation kCode = kOpPageNumbers;
    int32_t Format = 0; // a number style
    int32_t Start = -1; // -1 continues from the previous section
};

struct TEnvelopeArgs {
    static constexpr TEditOperation kCode = kOpEnvelope;
    std::string Address;
    std::string ReturnAddress; // empty for none
    uint8_t ForPrinting = 0;   // 1 a document made for printing or preview, 0 the user's
};

// The document's three hyphenation settings: the first holds the automatic
// switch in its low byte and the capitals switch in the next, the second the
// hyphenation zone in twips, the third the limit of consecutive hyphens.
struct THyphenationArgs {
    static constexpr TEditOperation kCode = kOpHyphenation;
    std::array<int32_t, 3> Options{0, 360, 0};
};


using TRemoveListFromSelectionArgs = TNoArgs<kOpRemoveListFromSelection>;

struct TReducePictureColorsArgs {
    static constexpr TEditOperation kCode = kOpReducePictureColors;
    uint8_t Level = 0; // at most 2^(Level + 1) colours
};

struct TChangeListNumberSizeArgs {
    static constexpr TEditOperation kCode = kOpChangeListNumberSize;
    uint8_t Larger = 0; // 0 smaller, 1 larger
};

// --- Lists and notes ---

// Codes 50, 52, 53 and 54 name one of the document's lists.
template <TEditOperation Code> struct TListArgs {
    static constexpr TEditOperation kCode = Code;
    int32_t List = 0; // a TAutoListHandle; 0 names none
};
using TApplyListArgs = TListArgs<kOpApplyList>;
using TRemoveListArgs = TListArgs<kOpRemoveList>;
using TStartNewListArgs = TListArgs<kOpStartNewList>;
using TListNumbersToTextArgs = TListArgs<kOpListNumbersToText>;

struct TFormatAutoListArgs {
    static constexpr TEditOperation kCode = kOpFormatAutoList;
    int32_t List = 0;
    const TAutoList* Definition = nullptr; // null changes nothing
};

struct TInsertNoteArgs {
    static constexpr TEditOperation kCode = kOpInsertNote;
    const TInsertNote_Options* Options = nullptr; // null inserts nothing
};

struct TConvertNotesArgs {
    static constexpr TEditOperation kCode = kOpConvertNotes;
    const std::vector<uint32_t>* Notes = nullptr; // note-text marks; null converts nothing
};

// --- End of lists and notes ---

// --- Fields, hyperlinks, table of contents and sections ------------------------
// The document window's lists (the fields or hyperlinks at the hit point or
// in the selection) are handed over by the caller as mark handles.

// A field's instruction or a bookmark's name.
struct TChangeMarkTextArgs {
    static constexpr TEditOperation kCode = kOpChangeMarkText;
    TField* Mark = nullptr;
    std::string Text;
};

// The listed hyperlinks, last one acted on first.
template <TEditOperation Code> struct THyperlinkListArgs {
    static constexpr TEditOperation kCode = Code;
    std::vector<uint32_t> Hyperlinks;
};
using TDeactivateHyperlinksArgs = THyperlinkListArgs<kOpDeactivateHyperlinks>;
using TShowHyperlinkAddressesArgs = THyperlinkListArgs<kOpShowHyperlinkAddresses>;

struct TInsertHyperlinkArgs {
    static constexpr TEditOperation kCode = kOpInsertHyperlink;
    std::string Instruction;
    std::string DisplayText; // may be empty
};

struct TTableOfContentsArgs {
    static constexpr TEditOperation kCode = kOpTableOfContents;
    const TGenerateTOC_Options* Options = nullptr;
    // A document whose whole style list is taken first (the dialog's preview); may be null.
    TDoc* StyleSource = nullptr;
    // Rebuilds the table at the caret keeping its look.
    uint8_t Update = 0;
};

// The table-of-contents field the window lists.
struct TRemoveTableOfContentsArgs {
    static constexpr TEditOperation kCode = kOpRemoveTableOfContents;
    uint32_t Field = 0;
};

// Kind is the field type; the instruction is the argument text after the keyword.
struct TInsertFieldArgs {
    static constexpr TEditOperation kCode = kOpInsertField;
    uint8_t Kind = 0;
    std::string Instruction;
};

struct TUpdateFieldsArgs {
    static constexpr TEditOperation kCode = kOpUpdateFields;
    const TFragment* Range = nullptr; // null: the selection
    std::array<uint8_t, 12> Kinds{};  // bit n for field kind n
};

struct TRemoveFieldsArgs {
    static constexpr TEditOperation kCode = kOpRemoveFields;
    std::vector<uint32_t> Fields;
};

// A is given B's formatting and the break between them goes.
struct TMergeSectionsArgs {
    static constexpr TEditOperation kCode = kOpMergeSections;
    TSection* A = nullptr;
    TSection* B = nullptr;
};

// One argument text per field.
struct TChangeFieldPropertiesArgs {
    static constexpr TEditOperation kCode = kOpChangeFieldProperties;
    std::vector<uint32_t> Fields;
    uint8_t Kind = 0;
    std::vector<std::string> Arguments;
};

// --- Pictures ---------------------------------------------------------------------

// One display format per object, in the list's order; null Objects means the
// pictures in the selection.
struct TFormatPicturesArgs {
    static constexpr TEditOperation kCode = kOpFormatPictures;
    const std::vector<TObjectDisplayFormat>* Formats = nullptr;
    const std::vector<TDocObject*>* Objects = nullptr;
};

// --- End of pictures -----------------------------------------------------------------

// Every argument struct, in code order: an alternative's index is its code.
using TCommandArgsVariant = std::variant<
    TChangePageSettingsArgs, TFormatParagraphsArgs, TFormatCharactersArgs, TStepCharAttributeArgs,
    TFormatBrushArgs, TShrinkPageCountArgs, TFormatTabsArgs, TResetToStyleFormatArgs, TStepParAttributeArgs,
    TApplyStyleArgs, TFormatStyleListArgs, TUpdateStyleArgs, TInputContentStreamArgs, TInputTextArgs,
    TPasteRezudiDudeArgs, TDeleteTextArgs, TReplaceRangeWithTextArgs, TDragMoveTextArgs, TDuplicateTextArgs,
    TJoinParagraphsArgs, TSplitParagraphsArgs, TSortParagraphsArgs, TMoveParagraphsArgs, TFormatPicturesArgs,
    TConvertTextArgs, TSetDefaultLanguageArgs, TClickAndTypeArgs, TAutoCorrectTypedCharArgs,
    TAutoCorrectOptionArgs, TFormatSectionsArgs, TAddBookmarkArgs, TDeleteBookmarkArgs, TChangeMarkTextArgs,
    TRemoveHyperlinkAtCaretArgs, TDeactivateHyperlinksArgs, TInsertHyperlinkArgs, TShowHyperlinkAddressesArgs,
    TTableOfContentsArgs, TRemoveTableOfContentsArgs, TInsertFieldArgs, TUpdateFieldsArgs, TRemoveFieldsArgs,
    TChangeSectionBreakArgs, TSameAsPreviousArgs, TMergeSectionsArgs, TInsertSymbolArgs, TPageNumbersArgs,
    TEnvelopeArgs, THyphenationArgs, TChangeFieldPropertiesArgs, TApplyListArgs, TRemoveListFromSelectionArgs,
    TRemoveListArgs, TStartNewListArgs, TListNumbersToTextArgs, TReducePictureColorsArgs,
    TChangeListNumberSizeArgs, TFormatAutoListArgs, TInsertNoteArgs, TConvertNotesArgs>;

static_assert(std::variant_size_v<TCommandArgsVariant> == kEditOperationCount);
static_assert([]<size_t... I>(std::index_sequence<I...>) {
    return ((std::variant_alternative_t<I, TCommandArgsVariant>::kCode == I) && ...);
}(std::make_index_sequence<kEditOperationCount>{}), "each argument struct sits at its own code");

// The argument struct of operation `Code`.
template <uint8_t Code> using TCommandArgsOf = std::variant_alternative_t<Code, TCommandArgsVariant>;

// One argument struct of the list above.
template <class A>
concept CommandArgs = requires {
    { A::kCode } -> std::convertible_to<TEditOperation>;
} && std::is_same_v<TCommandArgsOf<A::kCode>, A>;

// The arguments of one editing operation; which struct they are names the
// operation, so a command can only be given the arguments it reads.
class TCommandArgs {
public:
    template <CommandArgs A> TCommandArgs(A args) : m_args(std::move(args)) {}

    TEditOperation Code() const { return static_cast<TEditOperation>(m_args.index()); }
    // Null unless these are the arguments of A's code.
    template <CommandArgs A> const A* Get() const { return std::get_if<A>(&m_args); }
    // The arguments of `Code`; std::bad_variant_access for another code.
    template <uint8_t Code> const TCommandArgsOf<Code>& Of() const { return std::get<Code>(m_args); }

private:
    TCommandArgsVariant m_args;
};

// --- The conversion's choice --------------------------------------------------------

// Kind 0: the layouts, as a mode and two indexes into the layout manager's
// list. Kind 6: the character set, as -C for the set of code page C or L for
// that of locale L.
struct TConvertTextChoice {
    uint8_t LayoutMode = 0; // 0 active to previous, 1 let the user choose, 2 the indexes given
    int32_t SourceLayout = 0;
    int32_t TargetLayout = 0;
    int32_t Charset = 0;
};
