#pragma once

#include "foundation/text/Formats.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Paragraph styles: a named pair of formats with a based-on style, a next
// style and an optional hot key. Every document owns one style list; a
// paragraph names its style by position (paragraph slot 14). The style
// manager keeps the built-in default list from which documents receive
// missing built-in styles.

class TDoc;
class TStyleList;

constexpr int kBuiltInStyleCount = 92;
constexpr int32_t kUserStyle = -1;

// Built-in ids that code refers to by name.
enum TBuiltInStyle : int32_t {
    kStyleNormal = 0,
    kStyleHeading1 = 1,
    kStyleHeading9 = 9,
    kStyleNormalIndent = 28,
    kStyleFootnoteText = 29,
    kStyleHeader = 31,
    kStyleFooter = 32,
    kStyleEnvelopeAddress = 36,
    kStyleEnvelopeReturn = 37,
    kStyleEndnoteText = 43,
    kStyleMacroText = 45,
    kStyleTocTitle = 91,
};
constexpr int32_t kStyleToc1 = 19;

// The key name and the display name of a built-in row (both the same text);
// empty outside 0..91.
std::string BuiltInStyleKeyName(int32_t id);
std::string BuiltInStyleDisplayName(int32_t id);

// Flags of TStyle::EffectiveFormats.
constexpr uint32_t kEffectiveFromUndefined = 1; // start from undefined, not the document defaults
constexpr uint32_t kEffectiveKeepLanguage = 2;  // keep character slot 22
constexpr uint32_t kEffectiveListIndents = 4;   // indents of the style's list level

enum class TWithBase { No, Yes };

class TStyle {
public:
    explicit TStyle(TStyleList* owner);
    static std::unique_ptr<TStyle> CreateCopy(TStyleList* owner, const TStyle& source);

    // Copies the built-in id, based-on, next style, names, hot key and both
    // formats (slot 14 included); the owner, source number and the readers'
    // fields stay.
    void Assign(const TStyle& source);

    // The formats the style applies through its based-on chain; either output
    // may be null. A circular chain of a damaged list is cut where it returns
    // to a style already taken.
    void EffectiveFormats(TCharFormat* charFormat, TParFormat* parFormat, uint32_t flags) const;
    // Where a chain's formats start (the document defaults, or undefined),
    // and what the style itself sets after its chain is composed; the two
    // halves of EffectiveFormats, for TStyleList::AllEffectiveFormats.
    static void ChainStartFormats(const TStyleList* owner, TCharFormat& c, TParFormat& p, uint32_t flags);
    void FinishEffectiveFormats(TCharFormat& c, TParFormat& p, uint32_t flags) const;

    // What the style sets, for the style dialogs and the format palette; with
    // the base, led by the based-on style's name and followed by the hot key.
    std::string Description(TWithBase withBase) const;

    bool IsHeading() const { return BuiltInId >= kStyleHeading1 && BuiltInId <= kStyleHeading9; }
    bool HasList() const;
    // Names the RTF writer writes in lower case.
    bool UsesLowerCaseName() const;

    // The based-on style in the owner list; null for none or a damaged index.
    const TStyle* BaseStyle() const;

    TStyleList* Owner;            // not owned
    int32_t SourceNumber = -1;    // the number in the RTF file being read
    int32_t BuiltInId = kUserStyle;
    std::string KeyName;          // identifies the style on import and in files
    std::string DisplayName;      // shown to the user
    int32_t BasedOn = -1;         // index in the owner list
    int32_t NextStyle = -1;       // index in the owner list
    int32_t HotKey = 0;           // byte 0 shift state, byte 1 virtual key, byte 2 second key
    TCharFormat CharFormat;       // only what the style sets
    TParFormat ParFormat;         // slot 14 holds the style's own index
    // The readers' fields; nothing here reads them and Assign leaves them.
    std::string SourceStyleId;
    std::string SourceBasedOnName;
    std::string SourceNextStyleName;
    std::u16string MasterPageName;
    int32_t CharStyleNumber = -1;
    uint8_t IsCharStyle = 0;
    TCharFormat CharFormatAsRead;
    TParFormat ParFormatAsRead;
};

struct TStyleName {
    std::string Name;
    int32_t Index;
};

class TImportStylesInfo;

class TStyleList {
public:
    explicit TStyleList(TDoc* document = nullptr);
    ~TStyleList();
    TStyleList(const TStyleList&) = delete;
    TStyleList& operator=(const TStyleList&) = delete;

    TDoc* Document() const { return m_document; }
    int32_t Count() const { return static_cast<int32_t>(m_styles.size()); }
    TStyle& operator[](int32_t index) { return *m_styles.at(static_cast<size_t>(index)); }
    const TStyle& operator[](int32_t index) const { return *m_styles.at(static_cast<size_t>(index)); }
    bool ValidIndex(int32_t index) const { return index >= 0 && index < Count(); }
    // The index when valid, else -1.
    int32_t ValidOrNone(int32_t index) const;

    // Takes the style into this list at the end; its slot 14 becomes its
    // position. Returns the position.
    int32_t Add(std::unique_ptr<TStyle> style);
    // Children of the style take its base, references to it and past it are
    // moved down. Throws std::out_of_range for an index outside the list.
    void Delete(int32_t index);
    void Assign(const TStyleList& other);

    // Each searches from the last style to the first; -1 when none. Names
    // compare ignoring case under the user's locale.
    int32_t IndexOfHotKey(int32_t keyCode) const;
    int32_t IndexOfBuiltIn(int32_t id) const;
    int32_t IndexOfKeyName(const std::string& name) const;
    int32_t IndexOfName(const std::string& displayName) const;
    bool HotKeyUsed(int32_t keyCode) const;

    // The based-on chain, nearest first, without the style itself; it ends
    // before a style already listed.
    void GetAncestors(int32_t index, std::vector<int32_t>& list) const;
    // EffectiveFormats of every style at once, each base composed once: time
    // in proportion to the list, however long its chains. Either may be null.
    void AllEffectiveFormats(std::vector<TCharFormat>* chars, std::vector<TParFormat>* pars, uint32_t flags) const;
    enum class TRecursive { No, Yes };
    // The styles based directly on the style in list order; recursively, each
    // child's descendants right after it. No style is listed twice.
    void GetChildren(int32_t index, std::vector<int32_t>& list, TRecursive recursive) const;
    // The first style of that list and level; -1 when none.
    int32_t IndexOfListLevel(TAutoListHandle list, int32_t level) const;
    // Every display name with its index, in list order.
    void GetNames(std::vector<TStyleName>& names) const;

    // Imports the chosen styles of the info's source with the styles they
    // refer to, all or nothing: false (the list unchanged) when the user
    // cancelled or anything failed. Asks before each replacement when asked to.
    bool Import(TImportStylesInfo& info, bool ask);

private:
    // A name folded for comparison with the text it was folded from: the
    // searches fold a stored name again only when it changed.
    struct TFoldedName {
        std::string Text;
        std::u16string Folded;
        uint32_t CodePage = 0;
        bool Valid = false;
    };
    const std::u16string& Folded(std::vector<TFoldedName>& cache, int32_t index, const std::string& text) const;

    std::vector<std::unique_ptr<TStyle>> m_styles;
    TDoc* m_document;
    mutable std::vector<TFoldedName> m_foldedKeys;
    mutable std::vector<TFoldedName> m_foldedDisplayNames;
};

// A style name in the form the name searches compare: folded to lower case
// under the user's locale. Equal keys are the same name to IndexOfKeyName.
std::u16string StyleNameKey(const std::string& name);

class TImportStylesInfo {
public:
    explicit TImportStylesInfo(const TStyleList& source) : Source(&source) {}

    static constexpr uint8_t kAddMissing = 0;
    static constexpr uint8_t kReplaceExisting = 1;

    uint8_t Mode = kAddMissing;
    const TStyleList* Source;            // not owned
    std::vector<int32_t> StylesToImport;  // source indexes, the caller's
    std::vector<int32_t> StylesAdded;     // destination indexes, the import's
    std::vector<int32_t> StylesReplaced;  // destination indexes, the import's
    // Only chosen styles are replaced; those they refer to are only added.
    uint8_t ReplaceOnlyChosen = 0;
};

class TStyleManager {
public:
    TStyleManager();
    TStyleManager(const TStyleManager&) = delete;
    TStyleManager& operator=(const TStyleManager&) = delete;

    TStyleList& DefaultStyles() { return m_defaultStyles; }
    // Gives each style the built-in id and names of the row its key name
    // matches; does nothing while suspended.
    void BindBuiltInStyles(TStyleList& list) const;
    // The list receives "Normal" (and what it refers to) when it has no style
    // of that key name.
    void EnsureNormalStyle(TStyleList& list);

    // Set by the format palette while it loads its own RTF.
    uint8_t SuspendBinding = 0;

private:
    TStyleList m_defaultStyles;
};

// The program's one style manager: the start-up of shared services creates it
// and shutdown frees it (this module registers both with the shared
// services when it is linked in); null outside that time.
TStyleManager* StyleManager();
void CreateStyleManager();
void FreeStyleManager();

// The display name of the built-in row whose French name this is, ignoring
// case under the user's locale; empty when no row matches.
std::string FrenchStyleNameToDisplayName(const std::string& name);

// What the styles ask of the hot-key manager and of the list commands, which
// are built later. Empty members fall back to the defaults given.
struct TStyleServices {
    // The text of a hot key ("Ctrl+Shift+N"); by default empty, so no hot key
    // line is shown.
    std::function<std::string(int32_t keyCode)> HotKeyText;
    // An imported style's list, which belongs to the source document: the
    // list of the destination document to use instead. By default the list
    // is kept within one document and dropped between two.
    std::function<TAutoListHandle(const TStyleList& source, const TStyleList& destination, TAutoListHandle list)>
        ImportedList;
};
void SetStyleServices(TStyleServices services);
TStyleServices& StyleServices();
