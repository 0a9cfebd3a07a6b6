#pragma once

// The state of one reading of an OpenDocument text package, shared by the
// package, style, body, field and page steps of the reader.

#include "document/AutoLists.h"
#include "document/Document.h"
#include "document/ObjectTable.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/Styles.h"
#include "document/TabManager.h"
#include "files/OpenDriver.h"
#include "formats/PackageMemory.h"
#include "formats/XML.h"
#include "formats/ReaderText.h"
#include "formats/Zip.h"
#include "formats/odt/OdtReader.h"
#include "foundation/text/Formats.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class TDocObject;
class TField;

// A list read from the package: the id and style name it was made with.
struct TOdtListInfo {
    TAutoListHandle Handle = kNoAutoList;
    std::u16string Id;
    std::u16string StyleName;
};

class TOdtReader : private TReaderText {
public:
    TOdtReader(TDocReadContext& c, TUnpackedZip& zip) : TReaderText(c), m_doc(*c.Doc), m_zip(zip) {
        ChargePackageReading(c, zip, m_xml);
        m_contentXml.ChargeNodes = m_xml.ChargeNodes;
    }

    void Read();
    void Finish();

private:
    // --- Values and markup (OdtReader.cpp) ---
    static constexpr int32_t kAutoColor = static_cast<int32_t>(0xFF000000u);
    static constexpr int kModeMain = 0, kModeFootnote = 1, kModeEndnote = 2, kModeHeaderFooter = 3;
    static constexpr char16_t kAutoPrefix[] = u"_qwp_";
    // The smallest page side a file may set: one inch.
    static constexpr int32_t kMinPageSide = 1440;
    static std::string Narrow(std::u16string_view text) { return NarrowText(text); }
    static std::u16string Wide(std::string_view text);
    // Rewrites an item of a stream in place.
    static void PutRecord(uint8_t* at, uint8_t kind, uint32_t value);
    static std::u16string Attr(const TXML& e, std::string_view name);
    // The value as a view into the tree; empty when there is none.
    static std::u16string_view AttrView(const TXML& e, std::string_view name);
    static bool HasAttr(const TXML& e, std::string_view name);
    static bool Exists(const TXML& e);
    // The text of an element of a part read with its text runs as children.
    static std::u16string TextOf(const TXML& e);
    // An integer attribute; the fallback when it is no number.
    static int32_t IntOr(std::u16string_view text, int32_t fallback);
    static int32_t Length(std::u16string_view text);
    // The child of that name whose attribute has that value.
    static const TXML& ChildWith(const TXML& e, std::string_view name, std::string_view attribute,
                                 std::u16string_view value);

    // --- Package (OdtReader.cpp) ---
    const TXML& LoadEntry(const std::string& name);
    bool OpenContent();
    void ReadBody();
    void ReadSettings();
    std::u16string DateStyleToPicture(const std::u16string& name);

    // --- Styles and lists (OdtReadStyles.cpp) ---
    void ReadProperties(const TXML& e, TParFormat& pf, TCharFormat& cf);
    void ReadFontName(std::u16string_view name, TCharFormat& cf);
    void ReadTabStops(const TXML& tabs, TParFormat& pf);
    void ShiftTabs(TParFormat& pf);
    void ReadStyle(const TXML& e, bool automatic, bool fromStyles);
    int32_t FindStyle(const TStyleList* list, bool usePrefix, std::u16string_view name) const;
    int32_t FindStyleInIndex(const TStyleList* list, const std::string& wanted) const;
    void ReadStyles();
    void ReadNoteSettings(const TXML& e, TNoteSettings& settings);
    void ReadListLevelStyle(const TXML& e, TAutoList& list);
    void ReadListLevelProperties(const TXML& e, TAutoList& list, TListLevel& level);
    const TStyle* FindTextStyle(std::u16string_view name) const;
    const TXML& FindListStyle(std::u16string_view name) const;

    // --- Body (OdtReadBody.cpp; links, marks, notes and fields in OdtReadFields.cpp) ---
    void ReadElements(const TXML& e);
    void ReadElement(const TXML& e);
    void ReadParagraph(const TXML& e);
    void ReadList(const TXML& e);
    void ReadListItem(const TXML& e);
    void RestartList(int32_t number);
    void ReadSpan(const TXML& e);
    void ReadHyperlink(const TXML& e);
    void ReadBookmark(const TXML& e, int kind);
    void ReadNote(const TXML& e, int kind);
    void ReadNoteCitation(const TXML& citation, bool automatic);
    void ReadField(const TXML& e, int name);
    void ReadToc(const TXML& e);
    void ReadFrame(const TXML& e);
    void ReadTableBreak(const TXML& e);
    void ReadMetaElement(const TXML& e, int name);
    void AppendText(std::u16string_view text);
    // The text with its white space folded into `out` and, each unit cut to
    // a byte, `narrow` (both as long as the input); every unit is or-ed into
    // `seen`. Gives the folded length.
    static size_t FoldWhiteSpace(std::u16string_view input, char16_t* out, char* narrow, char16_t& seen);
    // The bytes of a text that folding leaves as it is and that is ASCII from
    // 32 up, into `narrow`; false, with `narrow` undefined, for any other.
    static bool NarrowUnfolded(std::u16string_view input, char* narrow);
    // FontInCodePage, remembered for the last font and code page asked.
    int32_t FontForCodePage(int32_t font, uint32_t codePage);
    void EmitRunFormat();
    TObjectHandle BeginField(int32_t type, const std::string& code);
    void EndField(const TXML& e, TObjectHandle field);
    TDocObject* LoadPicture(const std::u16string& href);
    TObjectHandle HandleOf(const TDocObject* object) const;

    // --- Pages and sections (OdtReadPages.cpp) ---
    void ApplyMasterPage();
    void ReadMasterPage(const std::u16string& name, TSection& section);
    void ReadHeaderFooter(const TXML& e, int slot, TSection& section, const TSection* previous);
    void ReadColumns(const TXML& properties, TSection& section);
    void ReadSection(const TXML& e);
    void BreakSectionAfter(TPar& par, TSection& section);
    TSection& AppendSection(const TSection* copyOf, int32_t breakKind);

    // --- Fix-ups (OdtReader.cpp) ---
    void RemoveTrailingSection();
    void ResolveOutlineLinks();
    void ResolveChapterFields();

    bool Restricted() const { return m_doc.Flag(kFlagInsertHeaderFooter); }
    void NewParagraph();
    TPar* PreviousParagraph();
    bool EndsSection(const TPar& par) const;

    TDoc& m_doc;
    TUnpackedZip& m_zip;
    TXMLContext m_xml;
    TXMLRoots m_roots;
    std::vector<uint8_t> m_bytes;
    // The content is read a child of its text at a time, inflated a piece
    // at a time: its root keeps only what comes before the body (the font
    // faces and automatic styles), and one child's tree lives in m_childXml
    // until the next.
    TXMLContext m_contentXml;
    std::unique_ptr<TZipEntryReader> m_contentEntry;
    std::unique_ptr<TXMLPullParser> m_contentReader;
    TXMLContext m_childXml{size_t{64} << 10};
    TTreeCharge m_childCharge{m_c, m_childXml};
    const TXML* m_content = &EmptyXMLElement();
    const TXML* m_stylesRoot = &EmptyXMLElement();
    TStyleList* m_textStyles = nullptr;
    std::unique_ptr<TStyleList> m_autoPar, m_autoText;
    int m_mode = kModeMain;
    bool m_tabsRelative = true;
    bool m_inParagraph = false;
    bool m_inToc = false;
    bool m_chapterSeen = false;
    bool m_numberedItem = false;
    bool m_listHeader = false;
    bool m_inSection = false;
    bool m_flushing = false;
    TCharFormat m_base{}, m_run{}, m_last{};
    TCharFormat m_defaultChar{};
    TParFormat m_defaultPar{};
    TAutoListHandle m_list = kNoAutoList;
    int m_depth = -1;
    std::vector<const TXML*> m_deferred;
    std::u16string m_pendingMaster;
    bool m_masterPending = false;
    int32_t m_tocLevel = 9;
    size_t m_walkDepth = 0;
    // The start of a note's first paragraph, kept until that paragraph is read.
    std::string m_prefixStream, m_prefixText;
    bool m_prefixPending = false;
    std::vector<std::unique_ptr<TPar>>* m_pars = nullptr;
    std::vector<TSection*> m_sections;
    std::vector<std::pair<std::string, TObjectHandle>> m_openBookmarks;
    std::vector<TOdtListInfo> m_lists;
    // Hyperlinks with the table-of-contents level they were read at.
    std::vector<std::pair<TObjectHandle, int32_t>> m_links;
    std::vector<std::u16string> m_keywords;
    TTabTable m_scratchTabs;
    // The levels whose left indent comes from the space before the number.
    std::map<const TAutoList*, std::array<bool, kListLevelCount>> m_spaceBefore;
    // The master page each section was read from.
    std::map<const TSection*, std::u16string> m_masterNames;
    // Scratch of the text conversion, kept between runs.
    std::u16string m_textWide;
    std::string m_textBytes;
    std::vector<size_t> m_runEnds;
    std::vector<uint32_t> m_runCodePages;
    int32_t m_fontAsked = -2;
    uint32_t m_codePageAsked = 0;
    size_t m_fontsRegistered = 0;
    int32_t m_fontAnswered = -1;
    // Each style list's names, the last index of each, as FindStyle finds
    // them: every span and paragraph looks its style up, and a document can
    // have thousands of automatic styles. Made again once a list grows.
    struct TStyleIndex {
        int32_t Count = -1;
        std::unordered_map<std::string, int32_t> Ids;
    };
    mutable std::map<const TStyleList*, TStyleIndex> m_styleIndex;
    mutable std::string m_wantedStyle;
    // The last answers FindStyle gave, found or not, by name: paragraphs and
    // runs name the same few styles over and over, and a paragraph asks the
    // named styles before the automatic ones for a name that is only the
    // latter's. An answer holds while its list has the length it had and a
    // style found still has the name.
    struct TFoundStyle {
        const TStyleList* List = nullptr;
        bool Prefixed = false;
        int32_t Count = -1;
        int32_t Index = -1;
        std::u16string Name;
        std::string Wanted;
    };
    mutable std::array<TFoundStyle, 16> m_foundStyles;
};
