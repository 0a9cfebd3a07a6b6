#pragma once

// The state of one export pass, shared by the division, the style sheets,
// the content files and the package writer. Nothing of it outlives the pass.

#include "document/Line.h"
#include "document/ObjectTable.h"
#include "formats/HTML.h"
#include "formats/XML.h"
#include "formats/ebook/Ebook.h"
#include "foundation/system/Resources.h"
#include "foundation/text/Formats.h"
#include "platform/Image.h"

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class TDoc;
class TDocObject;
class TField;

constexpr int kEbookContextCount = 10;
// A character format record of the style tables: the 23 slots and the line
// height in 240ths of a line.
constexpr int kEbookCharRecordSlots = kCharSlotCount + 1;
constexpr int kEbookLineHeightSlot = kCharSlotCount;
using TEbookCharRecord = std::array<int32_t, kEbookCharRecordSlots>;
// A relative heading level of a paragraph that is no heading.
constexpr int32_t kNoHeadingLevel = 9;
constexpr int32_t kNoHeadingBase = 0x7FFFFFFF;

struct TEbookContext {
    TFrequencyMemList ParFormats{sizeof(TParFormat)};
    TFrequencyMemList CharFormats{sizeof(TEbookCharRecord)};
    TCharFormat Base{};
    // Character formats that differ from the base in nothing.
    std::vector<int> Plain;
    // The "text-indent:0" record for paragraphs in the element format
    // without a first-line indent.
    int NoIndentRecord = -1;
};

// A cover candidate of the document.
struct TAvailableCover {
    uint8_t Preselected = 0;
    TObjectHandle Object = kNoObject;
    int32_t Paragraph = 0;
    int32_t Offset = 0;
    // A picture the dialog loaded from a file; empty for the document's own.
    std::string FileName;
    // What the dialog's cover list shows for it.
    platform::TImage Thumbnail;
};


struct TEbookPass {
    TEbookPass(TDoc& doc, const TSaveDocAsEbook_Options& options) : Doc(doc), Options(options) {}

    TDoc& Doc;
    const TSaveDocAsEbook_Options& Options;
    std::string TocBookmark;
    std::string StartBookmark;

    // --- The piece table; the last entry is the sentinel. ---
    std::vector<std::string> Names;
    std::vector<int32_t> FirstPars;
    std::vector<std::u16string> Titles;
    std::vector<int32_t> Sizes;
    std::unordered_set<int32_t> PicturePars;
    std::unordered_set<int32_t> AnchorPars;
    int32_t FirstNotesPiece = -1;
    int32_t LastNotesPiece = -1;
    int32_t HeadingBase = kNoHeadingBase;
    int32_t Limit = kEbookNoLimit;
    int32_t SoftBoundaries = 0;

    // --- Book-wide facts ---
    std::string Folder;   // the book folder, ending in "/"
    std::string Language; // two-letter code
    int32_t LanguageNumber = 9;
    std::u16string BookId;
    TObjectHandle CoverObject = kNoObject;
    int32_t CoverPar = -1;
    std::string CoverFile; // the content file that shows the cover as a page
    bool SingleSpaced = false;
    std::set<int32_t> QualifiedLists;
    // The number of each paragraph of a qualified list.
    std::unordered_map<int32_t, int32_t> ListNumbers;

    // --- Style tables ---
    std::array<TEbookContext, kEbookContextCount> Contexts;
    int Context = 0;
    TFrequencyMemList ListFormats{2 * sizeof(int32_t)};
    std::vector<int> ListFormatsWithoutClass;
    // Embedded font files: the names in the book (spaces removed), with the
    // family and style of each, in the order of embedding.
    struct TEmbeddedFont {
        std::string Family;
        std::string FileName;
        int32_t Style = 0;
    };
    std::vector<TEmbeddedFont> EmbeddedFonts;

    // --- Pictures ---
    int32_t ImageCounter = 0;
    std::vector<TSymbolGlyph> Glyphs;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> WrittenImages;

    // --- The package tree ---
    TXMLContext Xml;
    std::unique_ptr<TXML> Package;
    TXML* Manifest = nullptr;

    int32_t PieceCount() const { return static_cast<int32_t>(Names.size()); }
};

// --- Division ------------------------------------------------------------------

int32_t RelativeHeadingLevel(const TEbookPass& pass, int32_t par);
int32_t HeadingLevelOfStyle(const TDoc& doc, int32_t par); // 1..9, 0 for none
bool IsHiddenHeading(const TEbookPass& pass, int32_t par);
bool IsPictureParagraph(const TDoc& doc, int32_t par);
bool IsHardBreakBefore(const TEbookPass& pass, int32_t par);
bool IsPicturePiece(const TEbookPass& pass, int32_t piece);
bool IsContinuationPiece(const TEbookPass& pass, int32_t piece);
int32_t LastParagraphOfFile(const TEbookPass& pass, int32_t piece);
std::string ContentFileName(int32_t number);
bool IsCoverCandidate(const TDocObject& object);
bool IsPagePicture(const TDocObject& object);
std::vector<TAvailableCover> CollectAvailableCovers(TDoc& doc);
std::u16string TitlePageCaption(int32_t languageNumber);
// The heading base, then the main text cut into pieces (before the cover is
// known).
void DivideMainText(TEbookPass& pass);
// Joining, merging, naming, the notes pieces and the sentinel; returns the
// soft-boundary count.
int32_t FinishDivision(TEbookPass& pass);
// Both, for callers that need no cover in between.
int32_t DivideBook(TEbookPass& pass, int32_t limit);

// --- Style sheets ----------------------------------------------------------------

int32_t ParagraphHeadingLevel(const TDoc& doc, int32_t par);
std::string EbookTagName(int context);
void NormalizeEbookCharFormat(TCharFormat& format);
// The paragraph format as the style tables hold it.
TParFormat ReducedEbookParFormat(const TEbookPass& pass, int32_t par, bool picture);
int32_t EbookLineHeight(const TEbookPass& pass, int32_t par);
std::string TwipsToEm(const TEbookPass& pass, int32_t twips, int32_t baseHalfPoints = 0);
std::string ParFormatToEbookCss(const TEbookPass& pass, const TParFormat& format);
// In em mode spacing and offsets are measured against the run's own size
// (0: the format's).
std::string CharFormatToEbookCss(const TEbookPass& pass, const TEbookCharRecord& format, bool percentSizes,
                                 int32_t ownHalfPoints = 0);
// The character format a paragraph's stream starts from.
TCharFormat EbookStartFormat(TDoc& doc, int32_t par);
void CollectEbookFormats(TEbookPass& pass);
void EmbedEbookFonts(TEbookPass& pass);
// The families of "EbookFntEmbedEx", one per stored line.
std::vector<std::string> EbookFontExceptions();
void WriteEbookStyleSheets(TEbookPass& pass);
// The paragraph's list marker as text; empty without one.
std::u16string ListMarkerTextOf(TDoc& doc, int32_t par);
bool IsHtmlListItem(const TEbookPass& pass, int32_t par);
// The list-format record of an HTML list item.
std::array<int32_t, 2> ListFormatRecord(const TEbookPass& pass, int32_t par);
// The entity of a reserved character, or null.
const char* EbookEntity(char16_t c);
std::string EbookColorText(int32_t color);

// --- Content files ---------------------------------------------------------------

// Writes the file of piece n into the book folder; returns its size in bytes.
uint64_t WriteEbookContentFile(TEbookPass& pass, int32_t piece);
std::u16string EscapeEntities(std::u16string_view text);
std::string EbookUtf8(std::u16string_view text);
// The href of a bookmark's place in the book; empty when it lies in no file.
std::string BookmarkHref(TEbookPass& pass, const std::string& name, int32_t currentPiece);
std::string MarkHref(TEbookPass& pass, TObjectHandle mark);

// A 4-bit PNG picture as an 8-bit one; other bytes unchanged.
std::vector<uint8_t> RepackFourBitPng(const std::vector<uint8_t>& png);
// The bytes of a PNG picture as a JPEG file; empty when they cannot be read.
std::vector<uint8_t> PngBytesToJpeg(const std::vector<uint8_t>& png);
// The picture file of a symbol-font character in the format, drawn once per
// format and key; empty when it cannot be drawn.
std::string SymbolGlyphImage(TEbookPass& pass, const TCharFormat& format, uint32_t key);

// --- Package ---------------------------------------------------------------------

struct TEbookPassResult {
    int32_t SoftBoundaries = 0;
    uint64_t TotalSize = 0;
    uint64_t LargestFile = 0;
};
TEbookPassResult WriteEpubPackage(TDoc& doc, const TSaveDocAsEbook_Options& options, const std::string& target,
                                  const std::string& tocBookmark, const std::string& startBookmark, int32_t limit);
std::u16string AuthorFileAs(std::u16string_view name);

// The picture or object whose character is at the index; none for another character.
TObjectHandle ObjectHandleAtChar(const TDoc& doc, int32_t par, int32_t index);
TDocObject* ObjectAtChar(const TDoc& doc, int32_t par, int32_t index);
