#pragma once

// The state one DOCX writing shares between the package, format and body
// writers, and the routines each of them offers the others.

#include "document/ObjectTable.h"
#include "document/Sections.h"
#include "document/TextPos.h"
#include "formats/XML.h"
#include "formats/Zip.h"
#include "foundation/text/Formats.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TDoc;
class TDocObject;
struct TDocWriteContext;

// Rows of the media type table.
enum TDocxMediaType : int32_t {
    kDocxMediaEmf = 0,
    kDocxMediaJpeg = 1,
    kDocxMediaPng = 2,
    kDocxMediaRels = 3,
    kDocxMediaWmf = 4,
    kDocxMediaXml = 5,
    kDocxMediaTypeCount = 6,
};

// Before the root of every part.
inline constexpr std::string_view kDocxXmlHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r";
inline constexpr std::string_view kDocxContentTypePrefix = "application/vnd.openxmlformats-officedocument.";
inline constexpr std::string_view kDocxRelationshipPrefix =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// Which inherited stops a "tabs" element clears: none, those of a style's
// ancestors, or those of a paragraph's style that it has no stop at.
enum class TDocxTabsOwner { Other, Style, Paragraph };
struct TDocxTabsContext {
    TDocxTabsOwner Owner = TDocxTabsOwner::Other;
    int32_t Style = -1;
};

struct DocxWriteState {
    DocxWriteState(TDocWriteContext& context, TDoc& doc);

    TDocWriteContext& Context;
    TDoc& Doc;
    TFragment Range;
    bool RangeHasFootnotes = false;
    bool RangeHasEndnotes = false;

    TXMLContext Xml;
    // Every root, parts and relationship parts alike, in creation order.
    TXMLRoots Roots;
    // The media files by their names in the package.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> Media;
    // The relationships root of each part root that has one.
    std::map<const TXML*, TXML*> Relationships;
    TXML* Types = nullptr;
    TXML* Document = nullptr;
    TXML* Numbering = nullptr;
    TXML* CurrentPart = nullptr;
    TXML* Footnotes = nullptr;
    TXML* Endnotes = nullptr;

    // The main part's body is written a paragraph at a time: each paragraph
    // is built in a context of its own, serialised at once and forgotten, so
    // the largest part never stands as a tree. The part's bytes are deflated
    // while the rest is written; the tree keeps only what follows the
    // paragraphs.
    TXML* StreamedBody = nullptr;
    TXMLContext ParagraphXml{size_t{64} << 10};
    std::string BodyBlock;
    std::unique_ptr<TDeflatingEntry> DocumentBytes;

    int32_t RelationshipCounter = 0;
    int32_t ImageCounter = 0;
    int32_t HeaderCounter = 1;
    int32_t FooterCounter = 1;
    int32_t FootnoteId = 0;
    int32_t EndnoteId = 0;
    // Drawing object ids must be unique in a package; they count from 1.
    int32_t DrawingCounter = 0;
    std::array<bool, kDocxMediaTypeCount> DefaultWritten{};

    TCharFormat DefaultChar{};

    // Styles: the id of each style of the document's list, its formats
    // through its based-on chain filled with the writer's defaults, and the
    // two temporary note reference styles (-1 when not added).
    bool StylesFlag = false;
    bool FootnoteRefFlag = false;
    bool EndnoteRefFlag = false;
    int32_t FootnoteRefStyle = -1;
    int32_t EndnoteRefStyle = -1;
    std::vector<std::string> StyleIds;
    std::vector<TCharFormat> ResolvedChars;
    std::vector<TParFormat> ResolvedPars;
    // The owner of the format whose "tabs" are being written.
    TDocxTabsContext Tabs;
    // The face names of the fonts written, by registry entry.
    std::map<int32_t, std::u16string> FontNames;
    // Runs repeat a handful of formats: the serialised properties of each
    // one met in the text, by the format's slots.
    struct TSlotsHash {
        size_t operator()(const std::array<int32_t, kCharSlotCount>& slots) const {
            size_t h = 0;
            for (const int32_t v : slots)
                h = h * 1000003u ^ static_cast<uint32_t>(v);
            return h;
        }
    };
    std::unordered_map<std::array<int32_t, kCharSlotCount>, std::string, TSlotsHash> RunPropsXml;
    // Picture bullets by list handle and level: their numPicBulletId.
    std::map<std::pair<int32_t, int32_t>, int32_t> PictureBullets;

    // The paragraph being written.
    TXML* Container = nullptr;
    TXML* Para = nullptr;
    TXML* PPr = nullptr;
    TXML* Run = nullptr;
    // The run's last "t" and the text not yet given to it: text arrives a
    // piece at a time and is set once.
    TXML* TextElement = nullptr;
    std::u16string PendingText;
    TCharFormat CharFormat{};
    uint32_t CodePage = 0;
    bool ParEndReached = false;
    int32_t ParIndex = -1;
    int32_t LastParOfRange = -1;
    // The paragraph's style (0 for a damaged index) and the section whose
    // break ends the paragraph.
    int32_t ParStyle = 0;
    const TSection* PendingSection = nullptr;
    std::vector<TObjectHandle> OpenMarks;
    std::vector<TObjectHandle> DeferredEnds;
};

// --- Package (DocxWritePackage.cpp) ---
TXML& NewDocxRoot(DocxWriteState& s, std::string_view name, std::string_view fileName);
void AddDocxDefaultType(int32_t row, DocxWriteState& s);
void AddDocxOverride(std::string_view partName, std::string_view contentType, DocxWriteState& s);
// The relationship's id; an internal target already named by the part
// reuses its relationship.
std::string AddDocxRelationship(TXML& partRoot, std::string_view type, std::string_view target, bool external,
                                DocxWriteState& s);
void AddDocxNamespaces(TXML& root);
void AddWValNumber(TXML& element, int32_t number);
void AddWValOff(TXML& element, bool flag);
std::string DocxColorText(uint32_t color);
// An attribute of ASCII text, widened without a code page.
void AddAsciiAttribute(TXML& element, std::string_view name, std::string_view value);
void WriteDocxSettings(DocxWriteState& s);
void WriteDocxProperties(DocxWriteState& s);
// Writes the picture's image as a new media file; its relationship id in
// the current part.
std::string WriteDocxImagePart(TDocObject& picture, DocxWriteState& s);

// --- Formats (DocxWriteFormats.cpp) ---
TXML* WriteDocxParProps(const TParFormat& format, TXML& parent, DocxWriteState& s);
void WriteDocxRunProps(const TCharFormat& format, TXML& parent, DocxWriteState& s);
// The same, serialised once per format and writing.
void WriteDocxRunPropsOnce(const TCharFormat& format, TXML& parent, DocxWriteState& s);
void PrepareDocxStyles(DocxWriteState& s);
void WriteDocxNumbering(DocxWriteState& s);
void WriteDocxStyles(DocxWriteState& s);
void WriteDocxNoteProps(const TNoteSettings& settings, TXML& parent);
// Removes the temporary note reference styles again.
void RemoveDocxNoteStyles(DocxWriteState& s);
// The resolved formats of the style at the index (style 0 for a damaged one).
const TCharFormat& DocxStyleChars(const DocxWriteState& s, int32_t style);
const TParFormat& DocxStylePars(const DocxWriteState& s, int32_t style);

// --- Body (DocxWriteBody.cpp) ---
void WriteDocxRange(const TFragment& range, TXML& container, TXML& partRoot, DocxWriteState& s);
void WriteDocxSectionProps(const TSection& section, TXML& parent, DocxWriteState& s);
void WriteDocxVmlPicture(TDocObject& picture, TXML& parent, DocxWriteState& s);
