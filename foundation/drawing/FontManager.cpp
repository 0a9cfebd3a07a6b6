/*
 * Turns the font index of a character format into a made, measured font. Installed families are
 * enumerated and sorted, registry entries (one face in one character set) are bound to them by
 * index, and a request for a face finds or appends an entry. SelectFont reuses a made font with
 * equal attributes or builds one through LogFontFromFormat, which reads the global manager, so
 * CreateFontManager must have run first. When the installed fonts change, FontListChanged rebinds
 * the registry in place, so stored indexes keep their meaning, and drops the made fonts. The last
 * part reads font files directly for characters, family names and styles.
 */
#include "foundation/drawing/FontManager.h"

#include "foundation/drawing/Kerning.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/Files.h"
#include "foundation/system/ProgramLocation.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/MessageBoxes.h"
#include "foundation/ui/OptionalMessages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>

namespace {

// FontManager() dereferences this pointer without a test, so code that may run before creation or
// after freeing has to ask FontManagerExists first.
std::unique_ptr<TFontManager> g_fontManager;
// The three hooks are tested before each call; one that was not set just leaves its step out.
std::function<void(uint64_t)> g_entropyFeed;
std::function<void()> g_relayoutAllDocuments;
std::function<void()> g_reloadSymbolFonts;

// Longer names are cut to this length in the request, and CreateSharedFont cuts the wanted name
// the same way before comparing it with what the system reports.
constexpr int32_t kMaxFaceLength = 31;
// The optional message that asks whether to use a font that is not installed.
constexpr uint8_t kAbsentFontMessage = 10;

// The one order behind the name sorts and the binary searches here. SearchFamily and
// TSubstitutionTable::Find miss names if their list is sorted by anything else.
bool LessNoCase(std::string_view a, std::string_view b) { return CompareAsciiNoCase(a, b) < 0; }

// "Arial Black" -> "Arial"; empty for a single word.
std::string_view WithoutLastWord(std::string_view name) {
    const size_t blank = name.rfind(' ');
    return blank == std::string_view::npos ? std::string_view() : name.substr(0, blank);
}

// Empty text counts as blank too, since all_of holds for no characters.
bool IsBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// A leading '@' is the Windows mark for the vertical-writing variant of a face.
bool SkippedFamilyName(const std::string& name) { return name.empty() || name[0] == '@'; }

// Each row is a source and its target, split at the first comma, so a source name cannot contain
// one. Rows chain (Helv, Helvetica, Arial) and also form loops (Arial, Helvetica, Arial), which
// GetSubstitute has to stop. Rows may stand in any order because the lookup table sorts the
// sources.
const char* const kSubstitutionRows[] = {
    "Arial,Helvetica", "Arial Narrow,Helvetica-Narrow", "Avant Garde,Century Gothic", "AvantGarde,Avant Garde",
    "Book Antiqua,Palatino", "Bookman,Bookman Old Style", "Bookman Old Style,Bookman",
    "Century Gothic,AvantGarde", "Century Schoolbook,NewCenturySchlbk", "CG Times,CG Times (W1)",
    "CG Times (W1),Times New Roman", "CGTimes_Scale,CG Times", "Chicago,Arial", "Courier 10cpi,Roman 10cpi",
    "Courier 12cpi,Roman 12cpi", "Courier 5cpi,Roman 5cpi", "Courier 6cpi,Roman 6cpi", "Courier New,Courier",
    "Courier PS,Roman PS", "Courier,Courier New", "CourierPC,MS LineDraw", "Elite,Roman 12cpi",
    "EliteD,Roman 6cpi", "Garamond MT,Garamond", "Geneva,Arial", "Gothic,Century Gothic", "Helv,Helvetica",
    "Helvetica,Arial", "Helvetica Narrow,Arial Narrow", "Helvetica-Narrow,Helvetica Narrow",
    "HGGothicE-PRO,HGPGothicE", "Kafisma,Arial", "Letter Gothic,Courier New", "Linedraw,Courier New",
    "London,Old English Text MT", "Los Angeles,Onyx", "Meiryo,MS Gothic", "Monaco,Courier New",
    "Monotype Corsiva,ZapfChancery", "Monotype Sorts,ZapfDingbats", "MS LineDraw,Courier New",
    "MT Symbol,Symbol", "New Century Schlbk,Century Schoolbook", "New York,Times New Roman",
    "NewCenturySchlbk,New Century Schlbk", "NLQ,Roman 10cpi", "NLQDblHigh,NLQII 10cpi", "Palatino,Book Antiqua",
    "Pica,Roman 10cpi", "PicaD,Roman 5cpi", "PS,Roman PS", "PSD,Roman PX", "PSNLQ,Courier PS",
    "Roman 10cpi,Courier 10cpi", "Roman 12cpi,Courier 12cpi", "Roman 5cpi,Courier 5cpi",
    "Roman 6cpi,Courier 6cpi", "Roman PS,Courier PS", "StarSymbol,OpenSymbol", "Times,Times Roman",
    "Times New Roman,Times", "Times Roman,Times New Roman", "TimesNewRoman,Times New Roman",
    "Tms Rmn,Times Roman", "Univers,Univers (W1)", "Univers (W1),Arial", "Univers_Scale,Univers",
    "Zapf Chancery,Monotype Corsiva", "Zapf Dingbats,Monotype Sorts", "ZapfChancery,Zapf Chancery",
    "ZapfDingbats,Zapf Dingbats",
};

// Source names sorted ignoring case, each with its row; targets by row.
struct TSubstitutionTable {
    std::vector<std::pair<std::string, int32_t>> Sources;
    std::vector<std::string> Targets;

    TSubstitutionTable() {
        for (const std::string& row : FontSubstitutionRows()) {
            const size_t comma = row.find(',');
            // Targets.size() is read before the target is pushed, so it is this row's own index.
            // The sort below moves the sources, and the index still leads each one to its target.
            Sources.emplace_back(row.substr(0, comma), int32_t(Targets.size()));
            Targets.push_back(row.substr(comma + 1));
        }
        std::stable_sort(Sources.begin(), Sources.end(),
                         [](const auto& a, const auto& b) { return LessNoCase(a.first, b.first); });
    }

    // The target of a name's row; nullptr when the name has none.
    const std::string* Find(std::string_view name) const {
        // The search yields the first source not below the name, which may be a different name,
        // hence the equality test after it.
        auto it = std::lower_bound(Sources.begin(), Sources.end(), name,
                                   [](const auto& row, std::string_view n) { return LessNoCase(row.first, n); });
        if (it == Sources.end() || !SameTextAscii(it->first, name))
            return nullptr;
        return &Targets[it->second];
    }
};

const TSubstitutionTable& SubstitutionTable() {
    // Built on first use and then unchanged, so the pointers Find returns stay valid between
    // calls.
    static const TSubstitutionTable table;
    return table;
}

// A set without a code page of its own takes the user's code page, and 1252 when that is 0 as
// well.
uint32_t CodePageOfLogFontCharset(int32_t charset) {
    const uint32_t page = platform::CodePageOfCharset(charset);
    return page != 0 ? page : (UserCodePage != 0 ? UserCodePage : 1252);
}

// Splits at "||" and drops empty parts: "Arial||Symbol" has its first end at 5, goes on at 7 and
// yields two names, while a trailing "||" adds nothing. SetFavouriteFonts writes this form.
std::vector<std::string> SplitFontHistory(const std::string& text) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find("||", start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            names.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return names;
}

} // namespace

const std::vector<std::string>& FontSubstitutionRows() {
    static const std::vector<std::string> rows(std::begin(kSubstitutionRows), std::end(kSubstitutionRows));
    return rows;
}

// The feed receives the address of each font CreateSharedFont makes, as a plain number.
void SetFontEntropyFeed(std::function<void(uint64_t)> feed) { g_entropyFeed = std::move(feed); }
void SetFontChangeRelayout(std::function<void()> relayout) { g_relayoutAllDocuments = std::move(relayout); }
void SetReloadSymbolFonts(std::function<void()> reload) { g_reloadSymbolFonts = std::move(reload); }

// ---- Registry entries and shared fonts ----

void TRegFont::Assign(const TRegFont& source) {
    // The manager's lookup lists are keyed by FaceName and FamilyIndex and are not updated here,
    // so assigning to an entry that is already in the registry leaves them pointing by its old
    // values.
    RefersToFamily = source.RefersToFamily;
    FamilyIndex = source.FamilyIndex;
    FaceId = source.FaceId;
    FaceName = source.FaceName;
    Charset = source.Charset;
    LogFontCharset = source.LogFontCharset;
}

// Sums single-byte widths, so the text must be in the font's CodePage. The cast matters: where
// char is signed, bytes from 128 up would otherwise give negative indexes.
int32_t TSharedFont::TextWidth(std::string_view text) const {
    int32_t width = 0;
    for (char c : text)
        width += Widths[static_cast<uint8_t>(c)];
    return width;
}

// The size is a separate argument because a font can be made at another size than its format
// states; CreateSharedFont stores the made size in the copy that is compared here. An attribute
// that changes the made font has to be added to this test, or SelectFont will hand out a font made
// for other settings.
bool SameFontRequest(const TCharFormat& made, const TCharFormat& format, int32_t size) {
    return made[kCharFont] == format[kCharFont] && made[kCharSize] == size && made[kCharBold] == format[kCharBold] &&
           made[kCharItalic] == format[kCharItalic] && made[kCharStrikeout] == format[kCharStrikeout] &&
           made[kCharDoubleStrikeout] == format[kCharDoubleStrikeout] &&
           made[kCharUnderline] == format[kCharUnderline] && made[kCharScale] == format[kCharScale];
}

// ---- The manager ----

TFontManager::TFontManager(TFamilySource families) : m_familySource(std::move(families)) {
    // Private font files have to be registered before the families are enumerated below, or the
    // portable copy's own faces would be missing from the list.
    if (IsPortable()) {
        std::vector<std::string> files;
        for (const char* mask : {"*.otf", "*.ttc", "*.ttf"})
            ListFilesRecursive(ProgramFolder(), mask, files, TEmptyFolders::Skip);
        for (const std::string& file : files)
            if (platform::AddPrivateFontFile(file))
                m_privateFontFiles.push_back(file);
        if (!m_privateFontFiles.empty())
            platform::RefreshFontList();
    }
    m_favourites = SplitFontHistory(Options().Loose.FontHistory);
    std::stable_sort(m_favourites.begin(), m_favourites.end(), LessNoCase);

    // Binding looks families up in the sorted list, so enumeration comes first. It leaves each
    // family with at least one entry.
    EnumerateFamilies();
    BindRegistry();
    // Every face in every character set it was listed in gets its entry now,
    // so that the entries of the installed fonts come first.
    const std::vector<platform::TFontFamilyInfo> listed =
        m_familySource ? m_familySource() : platform::FontFamilies();
    // For a family listed with sets 0 and 238, binding has already made the entry for 0; the loop
    // finds that one and appends an entry for 238 with the same face id.
    for (const platform::TFontFamilyInfo& info : listed) {
        if (SkippedFamilyName(info.Name))
            continue;
        for (int32_t charset : info.Charsets)
            if (charset != platform::kCharsetOem)
                FontIndex(info.Name, charset, TShortening::Allowed);
    }
    // Asked for after the loop, so installed faces are found among the entries above. A missing
    // one gets an entry not bound to a family, unless its name without the last word is installed.
    m_arialEntry = FontIndex("Arial", UserCharset, TShortening::Allowed);
    m_timesEntry = FontIndex("Times New Roman", UserCharset, TShortening::Allowed);
    m_symbolEntry = FontIndex("Symbol", platform::kCharsetDefault, TShortening::Allowed);
}

// FIXME: the platform cannot withdraw a private font file; they stay until
// the process ends, which comes right after this at shutdown.
TFontManager::~TFontManager() = default;

// Rebuilds the family list from the source given at construction or, without one, from the
// platform. Positions can shift, so the FamilyIndex values in the registry are stale until
// BindRegistry has run.
void TFontManager::EnumerateFamilies() {
    m_families.clear();
    const std::vector<platform::TFontFamilyInfo> listed =
        m_familySource ? m_familySource() : platform::FontFamilies();
    // Points into `listed`, which outlives the loop. Only neighbours are compared, so a repeated
    // name is dropped when its listings follow each other.
    const std::string* previous = nullptr;
    for (const platform::TFontFamilyInfo& info : listed) {
        const bool repeated = previous && *previous == info.Name;
        previous = &info.Name;
        if (repeated || SkippedFamilyName(info.Name))
            continue;
        // A family's own set is its first one other than OEM; a family with nothing but OEM is
        // left out. FontIndex later takes this set as the sign of a symbol family.
        auto charset = std::find_if(info.Charsets.begin(), info.Charsets.end(),
                                    [](int32_t c) { return c != platform::kCharsetOem; });
        if (charset == info.Charsets.end())
            continue;
        m_families.push_back({info.Name, *charset, info.PitchAndFamily, 0});
    }
    std::stable_sort(m_families.begin(), m_families.end(),
                     [](const TFontFamily& a, const TFontFamily& b) { return LessNoCase(a.Name, b.Name); });
}

// Ties registry entries to the current families. Entries are rebound or appended, not removed or
// moved, because character formats store their positions.
void TFontManager::BindRegistry() {
    for (TFontFamily& family : m_families)
        family.HasRegistryEntry = 0;
    std::vector<bool> bound(m_registry.size(), false);
    auto bind = [&](size_t i, int32_t family) {
        m_registry[i]->RefersToFamily = 1;
        m_registry[i]->FamilyIndex = family;
        m_families[family].HasRegistryEntry = 1;
        bound[i] = true;
    };
    // Exact names go first, so that a full match is preferred to the shortened name tried in the
    // next pass.
    for (size_t i = 0; i < m_registry.size(); ++i)
        if (const int32_t family = SearchFamily(m_registry[i]->FaceName); family >= 0)
            bind(i, family);
    // An entry "Arial Black" without a family of that name binds to "Arial". Its FaceName is kept,
    // so the exact family wins again if it turns up at a later rebinding.
    for (size_t i = 0; i < m_registry.size(); ++i) {
        if (bound[i])
            continue;
        const std::string_view shorter = WithoutLastWord(m_registry[i]->FaceName);
        if (!shorter.empty())
            if (const int32_t family = SearchFamily(shorter); family >= 0)
                bind(i, family);
    }
    // What is still unbound is marked as not installed. The old FamilyIndex must go, since it may
    // now name another family or lie past the end.
    for (size_t i = 0; i < m_registry.size(); ++i) {
        if (!bound[i]) {
            m_registry[i]->RefersToFamily = 0;
            m_registry[i]->FamilyIndex = -1;
        }
    }
    // Families no entry refers to get one with a new face id, in the family's own set.
    for (size_t f = 0; f < m_families.size(); ++f) {
        if (m_families[f].HasRegistryEntry)
            continue;
        auto entry = std::make_unique<TRegFont>();
        entry->RefersToFamily = 1;
        entry->FamilyIndex = int32_t(f);
        entry->FaceId = m_nextFaceId++;
        entry->FaceName = m_families[f].Name;
        entry->Charset = entry->LogFontCharset = m_families[f].Charset;
        AppendEntry(std::move(entry));
        m_families[f].HasRegistryEntry = 1;
    }
    // Rebuilt from scratch because the family numbers have changed; this also replaces what
    // AppendEntry added just above. The list by name needs no such step, as binding changes
    // neither names nor positions.
    m_entriesOfFamily.clear();
    for (size_t i = 0; i < m_registry.size(); ++i)
        if (m_registry[i]->RefersToFamily)
            m_entriesOfFamily[m_registry[i]->FamilyIndex].push_back(int32_t(i));
}

// Folds ASCII letters only; bytes above 127 keep their value, so names that differ in the case of
// an accented letter get different keys.
std::string TFontManager::NameKey(std::string_view name) {
    std::string key(name);
    for (char& c : key)
        c = LowerAscii(c);
    return key;
}

// Returns a shared empty list for an unknown name. Finish walking the result before calling
// AppendEntry, which may grow the same vector and invalidate its iterators.
const std::vector<int32_t>& TFontManager::EntriesNamed(std::string_view name) const {
    static const std::vector<int32_t> none;
    const auto it = m_entriesNamed.find(NameKey(name));
    return it == m_entriesNamed.end() ? none : it->second;
}

const std::vector<int32_t>& TFontManager::EntriesOfFamily(int32_t family) const {
    static const std::vector<int32_t> none;
    const auto it = m_entriesOfFamily.find(family);
    return it == m_entriesOfFamily.end() ? none : it->second;
}

// Binary search, valid only while m_families is in LessNoCase order. Among names equal but for
// case it finds the first, whereas FindFamily finds the last.
int32_t TFontManager::SearchFamily(std::string_view name) const {
    auto it = std::lower_bound(m_families.begin(), m_families.end(), name,
                               [](const TFontFamily& f, std::string_view n) { return LessNoCase(f.Name, n); });
    if (it == m_families.end() || !SameTextAscii(it->Name, name))
        return -1;
    return int32_t(it - m_families.begin());
}

int32_t TFontManager::FindFamily(std::string_view name) const {
    for (int32_t i = int32_t(m_families.size()) - 1; i >= 0; --i)
        if (SameTextAscii(m_families[i].Name, name))
            return i;
    return -1;
}

// The earliest entry of that name, whatever its character set and whether installed or not; -1
// when there is none.
int32_t TFontManager::FindRegFontByName(std::string_view name) const {
    const std::vector<int32_t>& named = EntriesNamed(name);
    return named.empty() ? -1 : named.front();
}

// New entries go through here so that the registry and both lookup lists stay in step. The index
// is taken before the push, and FaceName and FamilyIndex must be final by then because they are
// the keys.
int32_t TFontManager::AppendEntry(std::unique_ptr<TRegFont> entry) {
    const int32_t index = int32_t(m_registry.size());
    m_entriesNamed[NameKey(entry->FaceName)].push_back(index);
    if (entry->RefersToFamily)
        m_entriesOfFamily[entry->FamilyIndex].push_back(index);
    m_registry.push_back(std::move(entry));
    return index;
}

// Finds the entry for a face in a set, or appends one, so the result is a valid index. An
// installed face is looked up among its family's entries, a missing one among the entries of the
// same name.
int32_t TFontManager::FontIndex(std::string_view name, int32_t charset, TShortening shortening) {
    int32_t family = SearchFamily(name);
    if (family < 0 && shortening == TShortening::Allowed) {
        // "Arial Black" falls back to the family "Arial" if it is not installed itself, but an
        // entry made below still keeps the full name that was asked for.
        const std::string_view shorter = WithoutLastWord(name);
        if (!shorter.empty())
            family = SearchFamily(shorter);
    }
    // The indexes list the entries of a name and of a family in registry
    // order; every condition is still checked on the entry itself.
    int32_t faceId = -1;
    if (family >= 0) {
        // In any set, the first entry of exactly this name will do. If there is none, the search
        // goes on with the user's set.
        if (charset == kAnyCharset) {
            for (int32_t i : EntriesNamed(name))
                if (m_registry[i]->RefersToFamily && m_registry[i]->FamilyIndex == family &&
                    SameTextAscii(m_registry[i]->FaceName, name))
                    return i;
            charset = UserCharset;
        }
        const std::vector<int32_t>& members = EntriesOfFamily(family);
        // Walks from the newest entry back, so the newest one in the wanted set wins.
        for (auto it = members.rbegin(); it != members.rend(); ++it) {
            const int32_t i = *it;
            const TRegFont& entry = *m_registry[i];
            if (!entry.RefersToFamily || entry.FamilyIndex != family)
                continue;
            if (entry.Charset == charset)
                return i;
            // Overwritten on each turn, so it ends as the face id of the family's earliest entry.
            // With members 3 and 40, neither in the wanted set, a new entry gets the id of 3 and
            // counts as the same face in SameFontFace.
            faceId = entry.FaceId;
        }
        const bool symbolFamily = m_families[family].Charset == platform::kCharsetSymbol;
        // A symbol face exists only in the symbol set. When that entry is
        // itself missing (an entry of the face in another set existed before
        // the face was installed) it is made below, instead of asking again.
        if (symbolFamily && charset != platform::kCharsetSymbol)
            return FontIndex(name, platform::kCharsetSymbol, TShortening::No);
        // The reverse case: a text face has no symbol set, so the user's set is asked for. The
        // test on UserCharset ends the recursion; without it the same call would repeat for a user
        // whose set is the symbol set.
        if (!symbolFamily && charset == platform::kCharsetSymbol && UserCharset != platform::kCharsetSymbol)
            return FontIndex(name, UserCharset, TShortening::No);
    } else {
        // An uninstalled face asked for in any set: its first entry, else the
        // default set, so that no entry is ever made without a set.
        if (charset == kAnyCharset) {
            for (int32_t i : EntriesNamed(name))
                if (!m_registry[i]->RefersToFamily && SameTextAscii(m_registry[i]->FaceName, name))
                    return i;
            charset = UserCharset;
        }
        // For a missing face the name alone links entries, and the first one found supplies the
        // face id.
        for (int32_t i : EntriesNamed(name)) {
            const TRegFont& entry = *m_registry[i];
            if (entry.RefersToFamily || !SameTextAscii(entry.FaceName, name))
                continue;
            if (entry.Charset == charset)
                return i;
            if (faceId < 0)
                faceId = entry.FaceId;
        }
    }
    auto entry = std::make_unique<TRegFont>();
    // The face id is shared with the other sets of the same face; a face met for the first time
    // takes the next free number.
    entry->FaceId = faceId >= 0 ? faceId : m_nextFaceId++;
    entry->FaceName = std::string(name);
    entry->FamilyIndex = family;
    entry->RefersToFamily = family >= 0 ? 1 : 0;
    entry->Charset = entry->LogFontCharset = charset;
    return AppendEntry(std::move(entry));
}

// The same face in another character set, by face id instead of name. An unknown id gives -1, and
// a missing combination is appended.
int32_t TFontManager::FontIndexWithCharset(int32_t faceId, int32_t charset) {
    const int32_t count = int32_t(m_registry.size());
    int32_t first = -1;
    for (int32_t i = 0; i < count && first < 0; ++i)
        if (m_registry[i]->FaceId == faceId)
            first = i;
    if (first < 0)
        return -1;
    // The reference stays valid through the append at the end, because the registry holds pointers
    // and only those move when it grows.
    const TRegFont& c = *m_registry[first];
    if (c.RefersToFamily) {
        const int32_t familyCharset = m_families[c.FamilyIndex].Charset;
        const bool symbolFamily = familyCharset == platform::kCharsetSymbol;
        // When exactly one of the family and the request is symbol, the family's own set is used:
        // a symbol face asked for set 0 stays symbol, and a text face asked for symbol gets its
        // own set.
        if (symbolFamily != (charset == platform::kCharsetSymbol))
            charset = familyCharset;
    }
    // Starting at `first` is enough, since no earlier entry carries this face id.
    for (int32_t i = first; i < count; ++i)
        if (m_registry[i]->FaceId == faceId && m_registry[i]->Charset == charset)
            return i;
    auto entry = std::make_unique<TRegFont>();
    entry->RefersToFamily = c.RefersToFamily;
    entry->FamilyIndex = c.FamilyIndex;
    entry->FaceId = c.FaceId;
    entry->FaceName = c.FaceName;
    entry->Charset = entry->LogFontCharset = charset;
    return AppendEntry(std::move(entry));
}

// Returns false when the name is refused and then leaves `index` as it was. A blank name passes
// only while the index is kUndefinedAttr, and the index stays undefined.
bool TFontManager::ValidateFontName(int32_t& index, const std::string& name) {
    const bool blank = IsBlank(name);
    if (index != kUndefinedAttr && blank) {
        ShowInfo("Font name cannot be blank.");
        return false;
    }
    if (blank)
        return true;
    // The question appears only for a name without any registry entry; a missing face that already
    // has an entry passes without asking.
    if (FindRegFontByName(name) < 0) {
        std::string text = OptionalMessage(kAbsentFontMessage).Text;
        text.replace(text.find("%s"), 2, name);
        if (ShowOptionalMessage(text, kMsgConfirm, kAbsentFontMessage) == kResultNo)
            return false;
    }
    // A stale index (beyond the registry) has no set of its own to keep.
    const bool known = index >= 0 && index < int32_t(m_registry.size());
    index = FontIndex(name, known ? m_registry[index]->Charset : 0, TShortening::Allowed);
    return true;
}

// Follows the table until a target is installed: "Helv" leads to "Helvetica" and, if that is
// missing, on to "Arial". The name itself is not tested, only its targets. An empty result means
// no installed substitute, except in WithObserved mode, which falls back to the name.
std::string TFontManager::GetSubstitute(std::string_view name, TSubstitution mode) const {
    std::string result(name);
    std::vector<std::string> visited{result};
    for (;;) {
        const std::string* target = SubstitutionTable().Find(result);
        // A target seen before closes a loop: with neither installed, "Courier" leads to "Courier
        // New" and back to "Courier", and the search ends with an empty result.
        if (!target || std::any_of(visited.begin(), visited.end(),
                                   [&](const std::string& v) { return SameTextAscii(v, *target); })) {
            result.clear();
            break;
        }
        result = *target;
        if (FindFamily(result) >= 0)
            break;
        visited.push_back(result);
    }
    // When the table gives nothing, the face the system really used for this name is taken, as
    // CreateSharedFont recorded it in m_observed. The first record wins.
    if (mode == TSubstitution::WithObserved && result.empty()) {
        result = std::string(name);
        for (const auto& [requested, used] : m_observed) {
            if (SameTextAscii(requested, name)) {
                result = used;
                break;
            }
        }
    }
    return result;
}

// An entry bound by its shortened name answers with the family's name, not the one it was created
// with.
std::string TFontManager::GetName(const TRegFont& entry) const {
    return entry.RefersToFamily ? m_families[entry.FamilyIndex].Name : entry.FaceName;
}

// An index outside the registry, such as an undefined or stale one, falls back to Times New Roman
// and then to entry 0, so the registry must not be empty.
const TRegFont& TFontManager::EntryOfFormat(const TCharFormat& format) const {
    const int32_t index = format[kCharFont];
    if (index >= 0 && index < int32_t(m_registry.size()))
        return *m_registry[index];
    return *m_registry[m_timesEntry >= 0 ? m_timesEntry : 0];
}

// Wraps the index in a format so that an invalid one gets the same fallback entry as in drawing.
uint32_t TFontManager::CodePageOf(int32_t index) const {
    TCharFormat format;
    format[kCharFont] = index;
    return CodePageOfLogFontCharset(EntryOfFormat(format).LogFontCharset);
}

// Favourites come first, in their stored spelling and only if installed. The flags keep a family
// from appearing twice, either as a repeated favourite or again among the rest.
void TFontManager::FillFontList(std::vector<TFontListItem>& list) const {
    list.clear();
    std::vector<bool> listed(m_families.size(), false);
    for (const std::string& name : m_favourites) {
        const int32_t family = FindFamily(name);
        if (family >= 0 && !listed[family]) {
            list.push_back({name, family});
            listed[family] = true;
        }
    }
    // With this option the list ends after the favourites, and it may be empty.
    if (Options().General.FavFonts)
        return;
    for (size_t f = 0; f < m_families.size(); ++f)
        if (!listed[f])
            list.push_back({m_families[f].Name, int32_t(f)});
}

// ---- Fonts ----

platform::TFontRequest LogFontFromFormat(const TCharFormat& format) {
    // Uses the global manager even when called from a manager's own method, so no font can be made
    // while the constructor is still running.
    const TFontManager& manager = FontManager();
    const TRegFont& entry = manager.EntryOfFormat(format);
    platform::TFontRequest request;
    request.Height = format[kCharSize];
    // Bold is 0 or 1; a damaged value must not overflow the weight.
    request.Weight = int32_t(std::clamp<int64_t>(int64_t(format[kCharBold]) * 300 + 400, 1, 1000));
    request.Italic = format[kCharItalic] != 0;
    request.Charset = entry.LogFontCharset;
    request.FaceName = entry.RefersToFamily ? manager.m_families[entry.FamilyIndex].Name
                                            : manager.GetSubstitute(entry.FaceName, TFontManager::TSubstitution::WithObserved);
    // Cuts by bytes, after the substitute has been chosen, so the table lookup still saw the whole
    // name.
    if (request.FaceName.size() > kMaxFaceLength)
        request.FaceName.resize(kMaxFaceLength);
    // FaceName may by now be a substitute, so the name written in the document is passed along
    // separately.
    if (!entry.RefersToFamily)
        request.WrittenFace = entry.FaceName;
    return request;
}

// Makes the font for a format, asking the system up to three times as it learns what it got, then
// takes its metrics. Each font made is selected into `dc`, so the final one is left selected
// there.
std::unique_ptr<TSharedFont> TFontManager::CreateSharedFont(const TCharFormat& format, TPreview preview,
                                                            platform::TDeviceContext& dc, int32_t size) {
    auto shared = std::make_unique<TSharedFont>();
    shared->Format = format;
    shared->Format[kCharSize] = size;
    const TRegFont& entry = EntryOfFormat(format);
    std::string face;
    bool known = true;
    if (entry.RefersToFamily) {
        face = m_families[entry.FamilyIndex].Name;
    } else {
        face = entry.FaceName;
        // True for an installed face, and for a missing one when the table leads to an installed
        // family.
        known = !GetSubstitute(face, TSubstitution::TableOnly).empty();
    }

    platform::TFontRequest request = LogFontFromFormat(shared->Format);
    if (entry.RefersToFamily) {
        const int32_t familyCharset = m_families[entry.FamilyIndex].Charset;
        // Families whose own set is one of these three East Asian sets are requested by name with
        // the default set, whatever set the entry has.
        if (familyCharset == platform::kCharsetShiftJis || familyCharset == platform::kCharsetGb2312 ||
            familyCharset == platform::kCharsetChineseBig5)
            request.Charset = platform::kCharsetDefault;
    }
    // Reads `request` by reference, so each change below takes effect with the next call.
    auto make = [&] {
        platform::TFontRef font = platform::MakeFont(request);
        if (g_entropyFeed)
            g_entropyFeed(reinterpret_cast<uintptr_t>(font.get()));
        dc.SelectFont(font);
        return font;
    };
    platform::TFontRef font = make();
    const int32_t scale = format[kCharScale];
    // A scaled width can only be worked out from a font made at normal width, hence the second
    // one: an average of 7 at 150 percent asks for 10, and a result of 0 is raised to 1.
    if (scale != 100) {
        const int64_t width = int64_t(font->Metrics().AveCharWidth) * scale / 100;
        request.Width = int32_t(std::clamp<int64_t>(width, 1, std::numeric_limits<int32_t>::max()));
        font = make();
    }

    // The document's bytes stay in the requested character set's code page
    // even when a face the system lacks is asked again without it: the
    // substitute draws them in that page.
    const int32_t textCharset = request.Charset;
    // The system reports at most a face field's length.
    if (SameTextAscii(font->FaceName(), std::string_view(face).substr(0, kMaxFaceLength))) {
        if (!known) {
            // A face the system has but cannot scale: the widest text face instead.
            request.FaceName = "Arial Unicode MS";
            font = make();
        }
    } else {
        const bool symbolFamily =
            entry.RefersToFamily && m_families[entry.FamilyIndex].Charset == platform::kCharsetSymbol;
        // Two cases are asked again in the default set: a missing face without a substitute wanted
        // in a specific set, and an installed text face wanted in the ANSI set. textCharset was
        // saved before this, so the code page does not follow the change.
        if ((request.Charset != platform::kCharsetAnsi && request.Charset != platform::kCharsetDefault && !known) ||
            (request.Charset == platform::kCharsetAnsi && entry.RefersToFamily && !symbolFamily)) {
            request.Charset = platform::kCharsetDefault;
            font = make();
        }
        const std::string used = font->FaceName();
        // Previews leave no record, so merely browsing fonts does not influence later answers of
        // GetSubstitute. A pair already recorded is not added twice.
        if (preview == TPreview::No && !SameTextAscii(used, face)) {
            const bool recorded = std::any_of(m_observed.begin(), m_observed.end(), [&](const auto& pair) {
                return SameTextAscii(pair.first, face) && pair.second == used;
            });
            if (!recorded)
                m_observed.emplace_back(face, used);
        }
    }

    shared->Font = font;
    shared->CodePage = CodePageOfLogFontCharset(textCharset);
    shared->Metrics = font->Metrics();
    // External leading is split above and below the line, with the odd pixel below: a leading of 3
    // adds 1 to the ascent and 2 to the descent, so the sum is kept.
    const int32_t halfLeading = shared->Metrics.ExternalLeading / 2;
    shared->Ascent = shared->Metrics.Ascent + halfLeading;
    shared->Descent = shared->Metrics.Descent + shared->Metrics.ExternalLeading - halfLeading;
    // Measured for the same code page that is stored with the font; TextWidth depends on the two
    // agreeing.
    shared->Widths = font->ByteWidths(shared->CodePage);
    return shared;
}

// m_fontSelected tells whether m_lastFont is the font in the context. It is cleared when the
// caller wants measures only, so that a later request for the same font still selects it.
void TFontManager::SelectShared(TSharedFont& font, TSelect select, platform::TDeviceContext& dc) {
    if (select == TSelect::Yes) {
        dc.SelectFont(font.Font);
        m_fontSelected = true;
    } else {
        m_fontSelected = false;
    }
}

// Tries the last font, then the made ones, then makes a new one. The reference stays valid until
// FontListChanged, since sorting or inserting moves only the pointers.
TSharedFont& TFontManager::SelectFont(const TCharFormat& format, int32_t size, TPreview preview, TSelect select,
                                      platform::TDeviceContext& dc) {
    // The quick way for runs of equal text. It does not raise UseCount, which therefore counts
    // switches to a font, not calls.
    if (m_lastFont && SameFontRequest(m_lastFont->Format, format, size)) {
        if (select == TSelect::Yes && !m_fontSelected) {
            dc.SelectFont(m_lastFont->Font);
            m_fontSelected = true;
        }
        return *m_lastFont;
    }
    for (const std::unique_ptr<TSharedFont>& font : m_sharedFonts) {
        if (font.get() == m_lastFont || !SameFontRequest(font->Format, format, size))
            continue;
        m_lastFont = font.get();
        SelectShared(*font, select, dc);
        ++font->UseCount;
        return *font;
    }
    // A new font goes to the front, where the next search meets it first.
    m_sharedFonts.insert(m_sharedFonts.begin(), CreateSharedFont(format, preview, dc, size));
    m_lastFont = m_sharedFonts.front().get();
    ++m_lastFont->UseCount;
    // Set even for TSelect::No, because making the font has already selected it into the context.
    m_fontSelected = true;
    return *m_lastFont;
}

// SelectFont searches in sequence, so the fonts switched to most often move to the front; equal
// counts keep their order.
void TFontManager::SortSharedFonts() {
    std::stable_sort(m_sharedFonts.begin(), m_sharedFonts.end(),
                     [](const auto& a, const auto& b) { return a->UseCount > b->UseCount; });
}

// The order matters: families and registry first, then the caches built on them, and last the
// hooks, which may ask for fonts again and must not meet old ones. References obtained from
// SelectFont are dead afterwards.
void TFontManager::FontListChanged() {
    EnumerateFamilies();
    BindRegistry();
    // Cleared together with the list, since it points at one of the fonts about to be destroyed.
    m_lastFont = nullptr;
    m_fontSelected = false;
    m_sharedFonts.clear();
    m_observed.clear();
    if (KerningManagerExists())
        KerningManager().Clear();
    if (g_relayoutAllDocuments)
        g_relayoutAllDocuments();
    if (g_reloadSymbolFonts)
        g_reloadSymbolFonts();
}

// ---- The single manager ----

void CreateFontManager(TFamilySource families) {
    // The entry numbers exist only once the constructor has filled the registry, so the two
    // defaults are set after it.
    g_fontManager = std::make_unique<TFontManager>(std::move(families));
    SetDefaultFontEntry(g_fontManager->TimesNewRomanEntry());
    SetLabelFontEntry(g_fontManager->ArialEntry());
}

void FreeFontManager() {
    // The defaults go back to the placeholder before the registry they index is destroyed.
    SetDefaultFontEntry(kPlaceholderFontEntry);
    SetLabelFontEntry(kPlaceholderFontEntry);
    g_fontManager.reset();
}

bool FontManagerExists() { return g_fontManager != nullptr; }
TFontManager& FontManager() { return *g_fontManager; }

// Two entries can be one face in different sets, so face ids are compared, not indexes. Without a
// manager, or with an index outside the registry, only equal numbers count as the same.
bool SameFontFace(int32_t entry, int32_t other) {
    if (!g_fontManager)
        return entry == other;
    const auto& registry = g_fontManager->Registry();
    const int32_t count = int32_t(registry.size());
    if (entry < 0 || other < 0 || entry >= count || other >= count)
        return entry == other;
    return registry[entry]->FaceId == registry[other]->FaceId;
}

// Answers 0 without a manager or for an index outside the registry.
uint8_t FontEntryCharset(int32_t entry) {
    if (!g_fontManager)
        return 0;
    const auto& registry = g_fontManager->Registry();
    if (entry < 0 || static_cast<size_t>(entry) >= registry.size())
        return 0;
    return static_cast<uint8_t>(registry[static_cast<size_t>(entry)]->Charset);
}

// ---- Font data ----

namespace {

// Big-endian reads within a table; false past its end.
struct TBigEndianReader {
    const uint8_t* Data;
    size_t Size;
    // Written as a subtraction so that a huge offset or length from the file cannot wrap round:
    // with Size 10, offset 8 and length 4, the test is 4 <= 2. Word and DWord do no checking, so
    // Has must have covered their bytes.
    bool Has(size_t offset, size_t length) const { return offset <= Size && length <= Size - offset; }
    uint16_t Word(size_t offset) const { return static_cast<uint16_t>((Data[offset] << 8) | Data[offset + 1]); }
    uint32_t DWord(size_t offset) const {
        return (uint32_t(Data[offset]) << 24) | (uint32_t(Data[offset + 1]) << 16) | (uint32_t(Data[offset + 2]) << 8) |
               uint32_t(Data[offset + 3]);
    }
};

// The segments of the first Unicode character map of the Windows platform,
// when it has format 4. False when there is none or it is damaged.
bool ReadCmapSegments(const std::vector<uint8_t>& cmap, std::vector<std::pair<uint16_t, uint16_t>>& segments) {
    const TBigEndianReader r{cmap.data(), cmap.size()};
    if (!r.Has(0, 4))
        return false;
    const uint16_t tables = r.Word(2);
    for (size_t i = 0; i < tables; ++i) {
        const size_t record = 4 + i * 8;
        if (!r.Has(record, 8))
            return false;
        const uint16_t platformId = r.Word(record);
        const uint16_t encodingId = r.Word(record + 2);
        if (platformId != 3 || (encodingId != 0 && encodingId != 1))
            continue;
        const size_t sub = r.DWord(record + 4);
        // The first matching map decides: if it has another format the search stops, even when a
        // later record would fit.
        if (!r.Has(sub, 14) || r.Word(sub) != 4)
            return false;
        const size_t segCount = r.Word(sub + 6) / 2;
        const size_t ends = sub + 14;
        // The start codes follow the end codes and one reserved word: 3 segments put them at sub +
        // 14 + 6 + 2 = sub + 22. Checking their range also covers the end codes, which lie before
        // it.
        const size_t starts = ends + segCount * 2 + 2;
        if (!r.Has(starts, segCount * 2))
            return false;
        for (size_t s = 0; s < segCount; ++s)
            segments.emplace_back(r.Word(starts + s * 2), r.Word(ends + s * 2));
        return true;
    }
    return false;
}

} // namespace

// Lists the codes to offer for the selected font. Without a readable map, `fromCmap` is false and
// the codes up to 255 stand in.
void ListFontCharacters(const platform::TDeviceContext& dc, std::vector<uint16_t>& list, bool& fromCmap) {
    list.clear();
    fromCmap = false;
    std::vector<std::pair<uint16_t, uint16_t>> segments;
    if (const platform::TFontRef& font = dc.Font())
        fromCmap = ReadCmapSegments(font->FontData(platform::FontTableTag("cmap")), segments);
    if (!fromCmap)
        segments = {{0, 255}, {0xFFFF, 0xFFFF}};
    for (const auto& [start, end] : segments) {
        // Skips the closing segment of a format 4 map and segments made of control codes only.
        if (end == 0xFFFF || end <= 31)
            continue;
        // From a segment of 0 to 255 this leaves 32 to 127, 161 to 172 and 174 to 255; 173 is the
        // soft hyphen.
        for (uint32_t code = std::max<uint32_t>(32, start); code <= end; ++code)
            if ((code < 128 || code > 160) && code != 173)
                list.push_back(static_cast<uint16_t>(code));
    }
}

// Covers the private use area of the basic plane; codes in the supplementary private planes answer
// false.
bool IsPrivateUseChar(uint32_t code) { return code >= 0xE000 && code <= 0xF8FF; }

namespace {

// Reads parts of a font file; every read is checked against the file's size.
class TFontFile {
public:
    explicit TFontFile(const std::string& path) : m_in(path, std::ios::binary) {
        if (m_in) {
            m_in.seekg(0, std::ios::end);
            // tellg gives -1 on failure, which becomes size 0, so that any read of at least one
            // byte is refused.
            m_size = static_cast<uint64_t>(std::max<std::streamoff>(0, m_in.tellg()));
        }
    }
    bool IsOpen() const { return bool(m_in); }
    uint64_t Size() const { return m_size; }
    bool Read(uint64_t offset, uint64_t length, std::vector<uint8_t>& out) {
        // Tested before the buffer is resized, so a damaged length field cannot cause an
        // allocation larger than the file.
        if (offset > m_size || length > m_size - offset)
            return false;
        out.resize(length);
        // A failed read leaves the stream in an error state in which further reads would fail as
        // well.
        m_in.clear();
        m_in.seekg(static_cast<std::streamoff>(offset));
        return length == 0 || bool(m_in.read(reinterpret_cast<char*>(out.data()), std::streamsize(length)));
    }

private:
    std::ifstream m_in;
    uint64_t m_size = 0;
};

// The first four bytes tell the kinds apart: a single font starts with one of the first two
// values, a collection with the third.
constexpr uint32_t kTrueTypeVersion = 0x00010000;
constexpr uint32_t kOpenTypeVersion = platform::FontTableTag("OTTO");
constexpr uint32_t kCollectionTag = platform::FontTableTag("ttcf");

bool IsFontVersion(uint32_t version) { return version == kTrueTypeVersion || version == kOpenTypeVersion; }

// A table of the font whose header lies at `base`; false when it is absent or cut off.
bool ReadTable(TFontFile& file, uint64_t base, uint32_t tag, std::vector<uint8_t>& table) {
    std::vector<uint8_t> header;
    if (!file.Read(base, 12, header))
        return false;
    const uint16_t count = TBigEndianReader{header.data(), header.size()}.Word(4);
    std::vector<uint8_t> directory;
    // Counted in 64 bits, as is the collection's offset list, so that the product cannot wrap.
    if (!file.Read(base + 12, uint64_t(count) * 16, directory))
        return false;
    const TBigEndianReader r{directory.data(), directory.size()};
    // Table offsets count from the start of the file, not from `base`, also inside a collection,
    // so nothing is added to them.
    for (size_t i = 0; i < count; ++i)
        if (r.DWord(i * 16) == tag)
            return file.Read(r.DWord(i * 16 + 8), r.DWord(i * 16 + 12), table);
    return false;
}

// The first non-empty family name (name id 1) of the font.
std::string FamilyName(const std::vector<uint8_t>& name) {
    const TBigEndianReader r{name.data(), name.size()};
    if (!r.Has(0, 6))
        return {};
    const size_t count = r.Word(2);
    const size_t strings = r.Word(4);
    for (size_t i = 0; i < count; ++i) {
        const size_t record = 6 + i * 12;
        if (!r.Has(record, 12))
            break;
        // Records of 12 bytes hold the encoding at 2, the name id at 6, the length at 8 and the
        // offset into the string area at 10. A string reaching past the table is skipped, while a
        // cut-off record ends the search.
        if (r.Word(record + 6) != 1)
            continue;
        const uint16_t encodingId = r.Word(record + 2);
        const size_t length = r.Word(record + 8);
        const size_t offset = strings + r.Word(record + 10);
        if (!r.Has(offset, length))
            continue;
        std::string text;
        // Encoding 1 is read as big-endian 16-bit units, ignoring an odd last byte; others are
        // taken byte by byte.
        if (encodingId == 1) {
            std::u16string wide;
            for (size_t k = 0; k + 1 < length; k += 2)
                wide.push_back(static_cast<char16_t>(r.Word(offset + k)));
            WideToAnsi(wide, 0, text);
        } else {
            text.assign(reinterpret_cast<const char*>(name.data() + offset), length);
        }
        // Cuts at the first zero byte. Latin text in 16-bit units that was taken as bytes starts
        // with zero, so it becomes empty and the next record is tried.
        text.resize(std::strlen(text.c_str()));
        if (!text.empty())
            return text;
    }
    return {};
}

// Adds one font, or nothing when it has no family name. A missing or short header table leaves
// style 0.
void AddFont(TFontFile& file, uint64_t base, const std::string& path, std::vector<TFontNameEntry>& names,
             std::vector<TFontFileEntry>& files) {
    std::vector<uint8_t> table;
    if (!ReadTable(file, base, platform::FontTableTag("name"), table))
        return;
    const std::string family = FamilyName(table);
    if (family.empty())
        return;
    int32_t style = 0;
    // The result is tested before the size because `table` may still hold the name table when the
    // read fails. The style word occupies bytes 44 and 45, hence 46.
    if (ReadTable(file, base, platform::FontTableTag("head"), table) && table.size() >= 46)
        style = TBigEndianReader{table.data(), table.size()}.Word(44) & 3;
    // The file goes in first, so that size() - 1 in the name entry is its index.
    files.push_back({path, style});
    names.push_back({family, int32_t(files.size()) - 1});
}

void AddFontFile(const std::string& path, std::vector<TFontNameEntry>& names, std::vector<TFontFileEntry>& files) {
    TFontFile file(path);
    std::vector<uint8_t> header;
    if (!file.IsOpen() || !file.Read(0, 12, header))
        return;
    const TBigEndianReader r{header.data(), header.size()};
    const uint32_t version = r.DWord(0);
    // A single font has its header at 0; a collection lists one offset per font, and each is
    // checked for a font version of its own before it is used.
    if (IsFontVersion(version)) {
        AddFont(file, 0, path, names, files);
        return;
    }
    if (version != kCollectionTag)
        return;
    const uint32_t count = r.DWord(8);
    std::vector<uint8_t> offsets;
    if (!file.Read(12, uint64_t(count) * 4, offsets))
        return;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = TBigEndianReader{offsets.data(), offsets.size()}.DWord(i * 4);
        std::vector<uint8_t> own;
        if (file.Read(offset, 4, own) && IsFontVersion(TBigEndianReader{own.data(), own.size()}.DWord(0)))
            AddFont(file, offset, path, names, files);
    }
}

} // namespace

void ListFontFiles(const std::vector<std::string>& paths, std::vector<TFontNameEntry>& names,
                   std::vector<TFontFileEntry>& files) {
    names.clear();
    files.clear();
    for (const std::string& path : paths)
        AddFontFile(path, names, files);
    // The grouping below compares neighbours, so equal names must stand together. The stable sort
    // keeps fonts of one family in the order of their paths.
    std::stable_sort(names.begin(), names.end(),
                     [](const TFontNameEntry& a, const TFontNameEntry& b) { return LessNoCase(a.Name, b.Name); });
    // Every family gets all four styles; a missing one points at the file
    // of its plainest style.
    std::vector<TFontNameEntry> complete;
    complete.reserve(names.size());
    for (size_t start = 0; start < names.size();) {
        size_t end = start + 1;
        while (end < names.size() && SameTextAscii(names[end].Name, names[start].Name))
            ++end;
        bool present[4] = {};
        // Starts with the family's first file and changes only for a lower style, so the earliest
        // path wins among equals.
        int32_t plainest = names[start].File;
        for (size_t i = start; i < end; ++i) {
            complete.push_back(names[i]);
            // Styles are 0 to 3, masked when the file was read, so they fit the array.
            const int32_t style = files[names[i].File].Style;
            present[style] = true;
            if (style < files[plainest].Style)
                plainest = names[i].File;
        }
        // A family with only regular (0) and bold (1) files gets entries for 2 and 3, both with
        // the path of the regular file but with their own style numbers.
        for (int32_t style = 0; style < 4; ++style) {
            if (present[style])
                continue;
            files.push_back({files[plainest].Path, style});
            complete.push_back({names[start].Name, int32_t(files.size()) - 1});
        }
        start = end;
    }
    names = std::move(complete);
}

void ListInstalledFontFiles(std::vector<TFontNameEntry>& names, std::vector<TFontFileEntry>& files) {
    // The folders fontconfig reads by default, and a portable copy's own fonts.
    std::vector<std::string> folders = {"/usr/share/fonts", "/usr/local/share/fonts"};
    const char* home = std::getenv("HOME");
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // An empty variable counts as unset. XDG_DATA_HOME replaces the default below the home folder,
    // while the older ~/.fonts is searched in either case.
    if (dataHome && *dataHome)
        folders.push_back(std::string(dataHome) + "/fonts");
    else if (home && *home)
        folders.push_back(std::string(home) + "/.local/share/fonts");
    if (home && *home)
        folders.push_back(std::string(home) + "/.fonts");
    std::vector<std::string> paths;
    for (const std::string& folder : folders) {
        if (!FolderExists(folder))
            continue;
        for (const char* mask : {"*.ttf", "*.otf", "*.ttc"})
            ListFilesRecursive(folder, mask, paths, TEmptyFolders::Skip);
    }
    if (IsPortable())
        for (const char* mask : {"*.otf", "*.ttc", "*.ttf"})
            ListFilesRecursive(ProgramFolder(), mask, paths, TEmptyFolders::Skip);
    ListFontFiles(paths, names, files);
}

// Sorts and stores the names in the form the constructor reads back: two names become
// "Arial||Symbol". The stored text is built before the names are moved away.
void TFontManager::SetFavouriteFonts(std::vector<std::string> names) {
    std::stable_sort(names.begin(), names.end(), LessNoCase);
    std::string stored;
    for (const std::string& name : names)
        stored += (stored.empty() ? "" : "||") + name;
    Options().Loose.FontHistory = stored;
    m_favourites = std::move(names);
}
