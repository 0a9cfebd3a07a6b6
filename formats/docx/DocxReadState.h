#pragma once

// The state of one reading of a WordprocessingML package, shared by the
// part, format, body, field, section and picture steps of the reader.

#include "document/AutoLists.h"
#include "document/Document.h"
#include "document/ObjectTable.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/Styles.h"
#include "files/OpenDriver.h"
#include "formats/PackageMemory.h"
#include "formats/XML.h"
#include "formats/ReaderText.h"
#include "formats/Zip.h"
#include "foundation/text/Formats.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TDocObject;
class TField;

struct TOpenComplexField {
    TField* Field = nullptr;
    TObjectHandle Handle = kNoObject;
    TPar* StartPar = nullptr;
    int32_t StartLength = 0;
};

class TDocxReader : private TReaderText {
public:
    TDocxReader(TDocReadContext& c, TUnpackedZip& zip) : TReaderText(c), m_doc(*c.Doc), m_zip(zip) {
        ChargePackageReading(c, zip, m_xml);
    }

    bool Read();

private:
    // --- Values (DocxReader.cpp) ---
    static constexpr uint32_t kAutoColor = 0xFF000000u;
    static constexpr int32_t kToggleOn = 129;
    static std::string Narrow(std::u16string_view text) { return NarrowText(text); }
    // The number at the start of the text; false when there is none.
    static bool ParseNumber(std::string_view text, int64_t& value);
    static int32_t NumberOr(std::string_view text, int32_t fallback);
    static int32_t Length(int32_t n);
    // "a/b/../c" against the folder: the archive name, or empty when the name
    // leaves the package, is a URL or names no entry.
    static std::string ResolvePackageName(std::string_view folder, std::string_view target);
    static std::string FolderOf(std::string_view name);

    // --- Parts (DocxReader.cpp) ---
    const TXML& LoadEntry(const std::string& name);
    const TXML& LoadPart(const std::string& name);
    bool OpenMainPart(const std::string& name);
    std::string PartNameByContentType(std::string_view suffix) const;
    const TXML& LoadPartByContentType(const char* prefix, std::string_view suffix);
    const TXML& LoadPartByRelId(const std::string& id);
    const TXML& RelationshipById(const TXML& part, const std::string& id) const;

    // --- Small readers (DocxReader.cpp) ---
    std::string WVal(const TXML& e) const;
    bool OnOff(const TXML& e) const;
    int32_t OnOffValue(const TXML& e) const { return OnOff(e) ? (m_styleFlag ? kToggleOn : 1) : 0; }
    static void OnOffAttr(const TXML& e, std::string_view name, bool& flag);
    static uint32_t ColorToRgb(const std::string& text);
    static uint32_t HighlightToRgb(const std::string& name);
    static int32_t StyleIndexById(const TStyleList* list, const std::string& id);
    TAutoListHandle ListByNumId(int32_t number) const;

    // --- Settings and properties (DocxReader.cpp) ---
    void ReadSettings();
    static void ReadNoteProps(const TXML& e, TNoteSettings& settings);
    void ReadTheme();
    void ReadProperties();

    // --- Formats, numbering and styles (DocxReadFormats.cpp) ---
    void ReadParProps(TParFormat& f, const TXML& pPr);
    void ReadTabs(TParFormat& f, const TXML& tabs);
    void ReadRunProps(TCharFormat& f, const TXML& rPr);
    void ReadNumbering();
    void ReadListLevel(TAutoList& list, const TXML& lvl);
    void ReadStyles();
    static void MergeParFormat(TParFormat& f, const TParFormat& base);
    static void RemoveClearTabs(TParFormat& f);
    const TListLevel* ListLevel(const TParFormat& f) const;

    // --- Body (DocxReadBody.cpp; fields, links, bookmarks and notes in DocxReadFields.cpp,
    // headers, footers and sections in DocxReadSections.cpp, pictures in DocxReadPictures.cpp) ---
    void ReadBlock(const TXML& e);
    void ReadElement(const TXML& e);
    void ReadParagraph(const TXML& p);
    void ReadRun(const TXML& r);
    void ReadText(std::u16string_view text);
    void ReadBreak(const TXML& br);
    void ReadSymbol(const TXML& sym);
    void ReadFieldChar(const TXML& e);
    void ReadSimpleField(const TXML& e);
    void ReadHyperlink(const TXML& e);
    void ReadBookmarkStart(const TXML& e);
    void ReadBookmarkEnd(const TXML& e);
    void ReadNoteReference(const TXML& e, int kind);
    void ReadHeaderFooter(int slot, const std::string& id);
    void ReadSectionProps(const TXML& sectPr);
    void EmitRunFormat();
    void ClosePendingNote();
    TDocObject* ReadBlipPicture(const TXML& e);
    TDocObject* ReadVmlPicture(const TXML& e);
    void ReadDrawing(const TXML& drawing);
    void AppendPicture(TDocObject* picture);
    TObjectHandle HandleOf(const TDocObject* picture) const;

    bool InMainPart() const { return m_part == m_main; }
    bool Restricted() const { return m_doc.Flag(kFlagInsertHeaderFooter); }
    void NewParagraph();
    TPar* PreviousParagraph();
    void AppendMarkEnd(TObjectHandle mark, bool here);
    bool InsideTocField() const;

    TDoc& m_doc;
    TUnpackedZip& m_zip;
    TXMLContext m_xml;
    TXMLRoots m_roots;
    std::map<std::string, const TXML*> m_parts;
    std::vector<uint8_t> m_bytes;
    const TXML* m_types = &EmptyXMLElement();
    const TXML* m_part = &EmptyXMLElement();
    const TXML* m_main = &EmptyXMLElement();
    const TXML* m_footnotes = &EmptyXMLElement();
    const TXML* m_endnotes = &EmptyXMLElement();
    const TXML* m_numbering = &EmptyXMLElement();
    // The main part is read a child of its body at a time, inflated a piece
    // at a time: its root has no children, and one child's tree lives in
    // m_childXml until the next.
    std::unique_ptr<TZipEntryReader> m_mainEntry;
    std::unique_ptr<TXMLPullParser> m_mainReader;
    TXMLContext m_childXml{size_t{64} << 10};
    TTreeCharge m_childCharge{m_c, m_childXml};
    std::string m_minorFont, m_majorFont, m_eastAsiaFont;
    TNoteSettings m_footnoteSettings, m_endnoteSettings;
    bool m_styleFlag = false;
    bool m_inParagraph = false;
    TStyleList* m_charStyles = nullptr;
    std::unique_ptr<TStyleList> m_numberingStyles;
    std::vector<std::unique_ptr<TAutoList>> m_abstractLists;
    TParFormat m_defaultPar{};
    TCharFormat m_defaultChar{}, m_baseChar{}, m_runFormat{}, m_lastWritten{};
    std::vector<TOpenComplexField> m_fieldStack;
    std::vector<std::string> m_instructions;
    std::vector<char> m_inInstruction;
    size_t m_depth = 0;
    TObjectHandle m_pendingNote = kNoObject;
    std::vector<std::unique_ptr<TPar>>* m_pars = nullptr;
    std::vector<std::pair<int32_t, TObjectHandle>> m_openBookmarks;
    // The document's sections in reading order; the last one is being filled.
    std::vector<TSection*> m_sections;
    // Lists that take their levels from a numbering style, with its id.
    std::vector<std::pair<TAutoListHandle, std::string>> m_styleLinks;
    size_t m_elementDepth = 0;
    // Scratch of the text conversion, kept between runs.
    std::string m_textBytes;
    std::vector<size_t> m_runEnds;
    std::vector<uint32_t> m_runCodePages;
};
