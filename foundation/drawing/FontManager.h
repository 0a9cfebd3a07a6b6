#pragma once

#include "foundation/text/Formats.h"
#include "platform/DeviceContext.h"
#include "platform/FontEngine.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <unordered_map>
#include <vector>

// The program-wide font registry and the fonts made from it.
//
// Documents never hold face names: character format slot 0 is an index into
// the registry, whose entries pair a face name with a character set. The
// registry only grows, so an index once handed out names the same face for
// the rest of the run, also across changes of the installed fonts.

// Any character set (a FontIndex argument), and "no file font number".
constexpr int32_t kAnyCharset = INT32_MIN;
constexpr int32_t kNoFileFontNumber = INT32_MIN;

// One installed scalable family.
struct TFontFamily {
    std::string Name;
    int32_t Charset = 0; // the first character set the family was listed in
    uint8_t PitchAndFamily = 0;
    uint8_t HasRegistryEntry = 0; // work flag while the registry is bound
};

// One registry entry.
struct TRegFont {
    uint8_t RefersToFamily = 0;
    int32_t FamilyIndex = -1;   // -1: the face is not installed
    int32_t FaceId = 0;         // shared by every entry of one face
    std::string FaceName;
    int32_t Charset = 0;        // what entries are looked up by
    int32_t LogFontCharset = 0; // what the font is requested in
    // Made on first use by the code that asks whether the face has a
    // character; filled by ListFontCharacters.
    std::unique_ptr<std::vector<uint16_t>> CoveredChars;
    // Work fields of the document writers.
    int32_t UsedMark = 0;
    int32_t FileFontNumber = kNoFileFontNumber;

    // Copies the flag, family index, face id, name and both character sets.
    void Assign(const TRegFont& source);
};

// A font made for one format at one size, with what layout reads of it.
struct TSharedFont {
    platform::TFontRef Font;
    TCharFormat Format;            // slot 1 holds the requested height
    uint32_t CodePage = 0;         // the page of the 8-bit text the widths are for
    platform::TTextMetrics Metrics;
    int32_t Ascent = 0;            // each with half the external leading
    int32_t Descent = 0;
    platform::TWidthTable Widths{};
    int32_t UseCount = 0;

    int32_t TextWidth(std::string_view text) const;
};

// Whether a shared font or a set of kerning pairs made for `made` serves a
// format at a size: same font, size, bold, italic, strike-outs, underline and
// scale.
bool SameFontRequest(const TCharFormat& made, const TCharFormat& format, int32_t size);

// The installed families as the platform lists them; tests replace it.
using TFamilySource = std::function<std::vector<platform::TFontFamilyInfo>()>;

struct TFontListItem {
    std::string Name;
    int32_t Family = -1;
};

class TFontManager {
public:
    explicit TFontManager(TFamilySource families = {});
    ~TFontManager();
    TFontManager(const TFontManager&) = delete;
    TFontManager& operator=(const TFontManager&) = delete;

    // Favourite families first, then (unless only favourites are shown) the
    // other families in family order.
    void FillFontList(std::vector<TFontListItem>& list) const;

    int32_t FindFamily(std::string_view name) const;
    int32_t FindRegFontByName(std::string_view name) const;
    enum class TShortening { No, Allowed };
    // The entry for a face in a character set, made when missing.
    int32_t FontIndex(std::string_view name, int32_t charset, TShortening shortening);
    // The entry of the same face in another character set, made when missing;
    // -1 for an unknown face id.
    int32_t FontIndexWithCharset(int32_t faceId, int32_t charset);
    // Applies a font name the user typed; false when it is refused.
    bool ValidateFontName(int32_t& index, const std::string& name);
    enum class TSubstitution { TableOnly, WithObserved };
    // The face to use for a face that is not installed; empty when none.
    std::string GetSubstitute(std::string_view name, TSubstitution mode) const;

    // Makes the font of the format at the size (a font height) the last
    // shared font; `select` selects it into the device context.
    enum class TPreview { No, Yes };
    enum class TSelect { No, Yes };
    TSharedFont& SelectFont(const TCharFormat& format, int32_t size, TPreview preview, TSelect select,
                            platform::TDeviceContext& dc);
    // Most used first; the main window runs it from its font-cache timer.
    void SortSharedFonts();
    // Runs when platform::RefreshFontList() reports a change.
    void FontListChanged();

    // The installed family's name for an entry that refers to one, else its own.
    std::string GetName(const TRegFont& entry) const;
    // The code page of the 8-bit text drawn in an entry's font.
    uint32_t CodePageOf(int32_t index) const;

    const std::vector<TFontFamily>& Families() const { return m_families; }
    const std::vector<std::unique_ptr<TRegFont>>& Registry() const { return m_registry; }
    TRegFont& Entry(int32_t index) { return *m_registry[index]; }
    const std::vector<std::unique_ptr<TSharedFont>>& SharedFonts() const { return m_sharedFonts; }
    const std::vector<std::pair<std::string, std::string>>& ObservedFaces() const { return m_observed; }
    const std::vector<std::string>& FavouriteFonts() const { return m_favourites; }
    // The list (kept sorted) and its stored form in the settings.
    void SetFavouriteFonts(std::vector<std::string> names);
    TSharedFont* LastSharedFont() const { return m_lastFont; }
    bool FontSelected() const { return m_fontSelected; }
    int32_t ArialEntry() const { return m_arialEntry; }
    int32_t TimesNewRomanEntry() const { return m_timesEntry; }
    int32_t SymbolEntry() const { return m_symbolEntry; }

private:
    friend platform::TFontRequest LogFontFromFormat(const TCharFormat& format);
    void EnumerateFamilies();
    void BindRegistry();
    int32_t SearchFamily(std::string_view name) const;
    int32_t AppendEntry(std::unique_ptr<TRegFont> entry);
    // Slot 0 as an entry; a damaged index falls back to the default entry.
    const TRegFont& EntryOfFormat(const TCharFormat& format) const;
    std::unique_ptr<TSharedFont> CreateSharedFont(const TCharFormat& format, TPreview preview,
                                                  platform::TDeviceContext& dc, int32_t size);
    void SelectShared(TSharedFont& font, TSelect select, platform::TDeviceContext& dc);

    TFamilySource m_familySource;
    std::vector<std::string> m_privateFontFiles;
    bool m_fontSelected = false;
    std::vector<std::unique_ptr<TSharedFont>> m_sharedFonts;
    TSharedFont* m_lastFont = nullptr;
    std::vector<std::pair<std::string, std::string>> m_observed; // requested face, face used
    int32_t m_nextFaceId = 0;
    int32_t m_arialEntry = -1;
    int32_t m_timesEntry = -1;
    int32_t m_symbolEntry = -1;
    std::vector<std::string> m_favourites;
    std::vector<TFontFamily> m_families;
    std::vector<std::unique_ptr<TRegFont>> m_registry;
    // Registry entries by face name (ASCII case folded) and by the family
    // they refer to, in registry order, so that a file with thousands of
    // faces costs no scan of the registry per face.
    static std::string NameKey(std::string_view name);
    const std::vector<int32_t>& EntriesNamed(std::string_view name) const;
    const std::vector<int32_t>& EntriesOfFamily(int32_t family) const;
    std::unordered_map<std::string, std::vector<int32_t>> m_entriesNamed;
    std::unordered_map<int32_t, std::vector<int32_t>> m_entriesOfFamily;
};

// The single manager. Creating it completes the default character formats
// with its "Times New Roman" and "Arial" entries.
void CreateFontManager(TFamilySource families = {});
void FreeFontManager();
bool FontManagerExists();
TFontManager& FontManager();
// The character set of a registry entry; the ANSI set without a font manager
// or for an entry it does not hold.
uint8_t FontEntryCharset(int32_t entry);
// Whether two registry entries are one face, perhaps in different character
// sets; without a font manager only equal entries are.
bool SameFontFace(int32_t entry, int32_t other);

// The logical font of a format; underline and strike-out are drawn by the
// engine and so are not part of a request.
platform::TFontRequest LogFontFromFormat(const TCharFormat& format);

// The built-in substitution rows, "source,target" each.
const std::vector<std::string>& FontSubstitutionRows();

// Calls into subsystems that are built later; each defaults to doing nothing.
// An empty function restores the default.
void SetFontEntropyFeed(std::function<void(uint64_t value)> feed);   // encryption manager
// The document registry's re-layout of every open document. Colors.h has its
// own setter of the same call for palette changes, which this module cannot reach.
void SetFontChangeRelayout(std::function<void()> relayout);
void SetReloadSymbolFonts(std::function<void()> reload);             // insert-symbol window

// The character codes the font selected in the device context covers, from
// its character map or, failing that, 32..255; never the control codes, 128
// to 160 or the soft hyphen.
void ListFontCharacters(const platform::TDeviceContext& dc, std::vector<uint16_t>& list, bool& fromCmap);

bool IsPrivateUseChar(uint32_t code);

// The installed TrueType and OpenType font files and their family names.
// Style: bit 0 bold, bit 1 italic. Each name refers to a file entry; every
// family gets all four styles, missing ones pointing at its plainest file.
struct TFontFileEntry {
    std::string Path;
    int32_t Style = 0;
};
struct TFontNameEntry {
    std::string Name;
    int32_t File = 0;
};
void ListInstalledFontFiles(std::vector<TFontNameEntry>& names, std::vector<TFontFileEntry>& files);
// The same for the given font files.
void ListFontFiles(const std::vector<std::string>& paths, std::vector<TFontNameEntry>& names,
                   std::vector<TFontFileEntry>& files);
