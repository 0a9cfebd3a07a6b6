/*
 * Checks how font names, character sets and formats become registry entries and drawable fonts,
 * and how kerning pairs are kept for them. Tests of the lookup rules run on a made-up list of
 * families, so their results do not depend on the machine, while tests of widths, metrics and
 * kerning draw with the installed fonts and expect Liberation Serif. The font manager and the
 * kerning manager are global, so the fixture creates them in that order and frees them in reverse.
 * Entries are named by registry index, and these indexes must stay valid when the font list
 * changes. The last part writes small font files byte by byte to test how files are matched to
 * families and styles.
 */
#include "foundation/drawing/FontManager.h"
#include "foundation/drawing/Kerning.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/text/CodePages.h"
#include "foundation/ui/MessageBoxes.h"
#include "support/MachineFonts.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

using platform::TFontFamilyInfo;

namespace {

TFontFamilyInfo Family(std::string name, std::vector<int32_t> charsets) {
    TFontFamilyInfo info;
    info.Name = std::move(name);
    // True only when the symbol set is the single one listed. This has to be worked out before the
    // next line moves the list away.
    info.Symbol = charsets == std::vector<int32_t>{platform::kCharsetSymbol};
    info.Charsets = std::move(charsets);
    return info;
}

// A made-up system: no Arial, no Helvetica.
std::vector<TFontFamilyInfo> FakeFamilies() {
    // The order counts: the first registry entries follow the order of the families. Fake Sans has
    // several sets so that lookups can differ by set, and Fake Symbol has the symbol set alone.
    return {Family("Courier New", {0}), Family("Fake Sans", {0, 204, 238}), Family("Fake Serif", {0}),
            Family("Fake Symbol", {2})};
}

// A test calls Create for the made-up families or CreateInstalled for those of the machine before
// it touches a manager; nothing is created in advance.
class FontsTest : public testing::Test {
protected:
    // The kerning manager goes first, the reverse of how they were created. The callbacks are
    // cleared because those set by tests refer to local variables of a test that has ended.
    void TearDown() override {
        FreeKerningManager();
        FreeFontManager();
        SetMessageDialog({});
        ClearShownMessages();
        SetFontChangeRelayout({});
    }

    // The families are read again at every font-list change, from m_families.
    void Create(std::vector<TFontFamilyInfo> families) {
        // Held through a shared pointer so that a test can change the list in place and have the
        // manager see it at the next font-list change.
        m_families = std::make_shared<std::vector<TFontFamilyInfo>>(std::move(families));
        Recreate();
    }
    void Recreate() {
        FreeKerningManager();
        FreeFontManager();
        // A local copy of the pointer is captured, not the fixture, so the callback keeps the list
        // alive by itself.
        auto families = m_families;
        CreateFontManager([families] { return *families; });
        CreateKerningManager();
    }
    void CreateInstalled() {
        CreateFontManager();
        CreateKerningManager();
    }

    // Starts from the default format and fixes the font, the styles and the scale, so a case
    // differs only in what it passes in. The size slot is left alone because SelectFont takes the
    // height separately.
    static TCharFormat Format(int32_t font, int32_t scale = 100) {
        TCharFormat format = DefaultCharFormat();
        format[kCharFont] = font;
        format[kCharBold] = format[kCharItalic] = format[kCharStrikeout] = format[kCharDoubleStrikeout] = 0;
        format[kCharUnderline] = 0;
        format[kCharScale] = scale;
        return format;
    }
    const TRegFont& Entry(int32_t index) { return FontManager().Entry(index); }

    std::shared_ptr<std::vector<TFontFamilyInfo>> m_families;
    // Each test gets its own device context, so no font selected by one test is still in place for
    // another.
    std::unique_ptr<platform::TMemoryDC> m_dc = platform::CreateMemoryDC();
};

using TShortening = TFontManager::TShortening;
using TSubstitution = TFontManager::TSubstitution;
using TPreview = TFontManager::TPreview;
using TSelect = TFontManager::TSelect;

TEST_F(FontsTest, SubstitutionFollowsTheTableToAnInstalledFamily) {
    // Pins the size of the table, so a row added or removed has to be reflected here.
    ASSERT_EQ(FontSubstitutionRows().size(), 71u);
    struct Case { bool ArialInstalled; const char* Name; TSubstitution Mode; const char* Result; const char* Why; };
    // With TableOnly a failed search gives an empty string, and with WithObserved it gives the
    // asked name back. A chain may return to a name it has visited, as Arial and Helvetica point
    // to each other, so the search must remember its path or it would never end.
    for (const Case& c : std::vector<Case>{
             {false, "Arial", TSubstitution::TableOnly, "", "Arial -> Helvetica -> Arial returns to a visited name"},
             {false, "Helvetica", TSubstitution::TableOnly, "", "the same chain from its other end"},
             {false, "Helv", TSubstitution::TableOnly, "", "a chain that enters a loop"},
             {false, "Monaco", TSubstitution::TableOnly, "Courier New", "one row to an installed family"},
             {false, "monaco", TSubstitution::TableOnly, "Courier New", "names ignore case"},
             {false, "Courier", TSubstitution::TableOnly, "Courier New", "Courier -> Courier New"},
             {false, "Courier New", TSubstitution::TableOnly, "", "the name itself is not a result"},
             {false, "No Such Face", TSubstitution::TableOnly, "", "no row"},
             {false, "No Such Face", TSubstitution::WithObserved, "No Such Face", "nothing observed: the name"},
             {false, "Arial", TSubstitution::WithObserved, "Arial", "a failed chain falls back to the name"},
             {true, "Helvetica", TSubstitution::TableOnly, "Arial", "Helvetica is drawn in Arial"},
             {true, "Univers_Scale", TSubstitution::TableOnly, "Arial", "three rows: Univers, Univers (W1), Arial"},
             {true, "Arial", TSubstitution::TableOnly, "", "Arial -> Helvetica -> Arial again"}}) {
        SCOPED_TRACE(c.Why);
        std::vector<TFontFamilyInfo> families = FakeFamilies();
        if (c.ArialInstalled)
            families.push_back(Family("Arial", {0}));
        // The managers are made anew for each case, so nothing observed in one case can answer in
        // the next.
        Create(families);
        EXPECT_EQ(FontManager().GetSubstitute(c.Name, c.Mode), c.Result);
    }
}

TEST_F(FontsTest, FontIndexFindsOrMakesTheEntryOfAFaceInACharset) {
    Create(FakeFamilies());
    TFontManager& fm = FontManager();
    // These two are fetched ahead of the table so that the checks after it can show that other
    // requests lead to the very same entries.
    const int32_t symbol2 = fm.FontIndex("Fake Symbol", 2, TShortening::No);
    const int32_t sans0 = fm.FontIndex("Fake Sans", 0, TShortening::No);
    struct Case { const char* Name; int32_t Charset; TShortening Shortening; const char* Face; int32_t EntryCharset;
                  bool Family; const char* Why; };
    // The order of the rows matters. Ghost gets an entry in set 0 first, so a later request for
    // any set finds that one. Phantom has no entry when any set is asked for, so one is made in
    // the user's set; kAnyCharset itself must never be stored.
    for (const Case& c : std::vector<Case>{
             {"Fake Symbol", 0, TShortening::No, "Fake Symbol", 2, true, "a symbol family answers its symbol entry"},
             {"Fake Sans", 2, TShortening::No, "Fake Sans", UserCharset, true, "a text family answers the default set"},
             {"Fake Sans", 204, TShortening::No, "Fake Sans", 204, true, "each listed set has its entry"},
             {"fake sans", 0, TShortening::No, "Fake Sans", 0, true, "the family ignores case"},
             {"Fake Sans Condensed", 0, TShortening::Allowed, "Fake Sans", 0, true, "a last word is dropped"},
             {"Fake Sans Condensed", 0, TShortening::No, "Fake Sans Condensed", 0, false, "only when allowed"},
             {"Fake Sans", kAnyCharset, TShortening::No, "Fake Sans", 0, true, "any set: the family's first entry"},
             {"Ghost", 0, TShortening::Allowed, "Ghost", 0, false, "a face that is not installed"},
             {"Ghost", kAnyCharset, TShortening::No, "Ghost", 0, false, "any set: its first entry"},
             {"Phantom", kAnyCharset, TShortening::No, "Phantom", UserCharset, false, "never an entry without a set"}}) {
        SCOPED_TRACE(c.Why);
        const int32_t index = fm.FontIndex(c.Name, c.Charset, c.Shortening);
        ASSERT_GE(index, 0);
        const TRegFont& entry = Entry(index);
        EXPECT_EQ(fm.GetName(entry), c.Face);
        EXPECT_EQ(entry.Charset, c.EntryCharset);
        EXPECT_EQ(entry.LogFontCharset, c.EntryCharset);
        // A free entry has a name but no installed family behind it. It is still a valid entry, so
        // a document can keep the name of a font this machine lacks.
        EXPECT_EQ(entry.RefersToFamily != 0, c.Family);
        EXPECT_EQ(fm.FontIndex(c.Name, c.Charset, c.Shortening), index) << "asking again makes nothing";
    }
    EXPECT_EQ(fm.FontIndex("Fake Symbol", 0, TShortening::No), symbol2);
    EXPECT_EQ(fm.FontIndex("Fake Sans", 2, TShortening::No), fm.FontIndex("Fake Sans", UserCharset, TShortening::No));
    EXPECT_EQ(fm.FontIndex("Fake Sans", kAnyCharset, TShortening::No), sans0);
    // Entries of one face share its id whatever their set.
    EXPECT_EQ(Entry(fm.FontIndex("Ghost", 204, TShortening::No)).FaceId, Entry(fm.FontIndex("Ghost", 0, TShortening::No)).FaceId);
    EXPECT_NE(Entry(fm.FontIndex("Ghost", 0, TShortening::No)).FaceId, Entry(sans0).FaceId);
    // Set 161 is not among those Fake Sans lists, yet the entry made for it still belongs to the
    // same face.
    EXPECT_EQ(Entry(fm.FontIndex("Fake Sans", 161, TShortening::No)).FaceId, Entry(sans0).FaceId);
}

TEST_F(FontsTest, CreationMakesTheDefaultEntriesAndCompletesTheDefaultFormats) {
    const std::string history = Options().Loose.FontHistory;
    // One installed name, an empty piece and a name that is not installed; only the first may show
    // up in the list.
    Options().Loose.FontHistory = "Fake Serif||Not Installed";
    Create(FakeFamilies());
    // Put back right after creation, before any check can end the test early. FillFontList still
    // shows the favourite below, so the history has been read by then.
    Options().Loose.FontHistory = history;
    TFontManager& fm = FontManager();
    // None of the default faces is in the made-up list; their entries exist all the same and keep
    // the names as written.
    EXPECT_EQ(Entry(fm.TimesNewRomanEntry()).FaceName, "Times New Roman");
    EXPECT_EQ(Entry(fm.TimesNewRomanEntry()).Charset, UserCharset);
    EXPECT_EQ(Entry(fm.ArialEntry()).FaceName, "Arial");
    EXPECT_EQ(Entry(fm.SymbolEntry()).FaceName, "Symbol");
    EXPECT_EQ(Entry(fm.SymbolEntry()).Charset, platform::kCharsetDefault);
    EXPECT_EQ(DefaultCharFormat()[kCharFont], fm.TimesNewRomanEntry());
    EXPECT_EQ(LabelCharFormat()[kCharFont], fm.ArialEntry());
    // Every family has an entry in its own set, made before any other entry.
    for (size_t f = 0; f < fm.Families().size(); ++f) {
        SCOPED_TRACE(fm.Families()[f].Name);
        // Holds only because creation adds the families first: entry 0 is family 0, entry 1 is
        // family 1 and so on.
        const TRegFont& entry = Entry(int32_t(f));
        EXPECT_EQ(entry.FamilyIndex, int32_t(f));
        EXPECT_EQ(entry.Charset, fm.Families()[f].Charset);
    }
    // Favourites that are installed come first.
    std::vector<TFontListItem> list;
    fm.FillFontList(list);
    // The total equals the number of families, so a favourite is moved to the front and not listed
    // twice.
    ASSERT_EQ(list.size(), fm.Families().size());
    EXPECT_EQ(list[0].Name, "Fake Serif");
    EXPECT_EQ(list[1].Name, "Courier New");
    EXPECT_EQ(list[2].Name, "Fake Sans");
}

TEST_F(FontsTest, FontIndexWithCharset) {
    Create(FakeFamilies());
    TFontManager& fm = FontManager();
    const int32_t sans = fm.FontIndex("Fake Sans", 0, TShortening::No);
    const int32_t symbol = fm.FontIndex("Fake Symbol", 2, TShortening::No);
    // This lookup starts from a face id, which all entries of a face share, and not from a
    // registry index.
    const int32_t sansFace = Entry(sans).FaceId;
    EXPECT_EQ(fm.FontIndexWithCharset(sansFace, 204), fm.FontIndex("Fake Sans", 204, TShortening::No));
    EXPECT_EQ(fm.FontIndexWithCharset(sansFace, 2), sans) << "a text face keeps its own set for symbol text";
    // The reverse case: a symbol face has no text set, so asking for set 0 leads back to its
    // symbol entry.
    EXPECT_EQ(fm.FontIndexWithCharset(Entry(symbol).FaceId, 0), symbol);
    // The size is noted because set 161 is not listed for Fake Sans: the first request must add
    // exactly one entry, and the repeated one below must return the same index.
    const size_t before = fm.Registry().size();
    const int32_t greek = fm.FontIndexWithCharset(sansFace, 161);
    EXPECT_EQ(fm.Registry().size(), before + 1);
    EXPECT_EQ(Entry(greek).FaceName, "Fake Sans");
    EXPECT_EQ(Entry(greek).FamilyIndex, Entry(sans).FamilyIndex);
    EXPECT_EQ(Entry(greek).Charset, 161);
    EXPECT_EQ(fm.FontIndexWithCharset(sansFace, 161), greek);
    // An id that no entry has gives -1 and makes nothing up, since there is no name to create an
    // entry from.
    EXPECT_EQ(fm.FontIndexWithCharset(123456, 0), -1);
}

// Documents refer to fonts by registry index, so after a change of the list each index must still
// mean the same name, face and set. Only the link to a family may change.
TEST_F(FontsTest, RegistryIndexesKeepTheirFacesAcrossAFontListChange) {
    Create(FakeFamilies());
    int relayouts = 0;
    SetFontChangeRelayout([&] { ++relayouts; });
    TFontManager& fm = FontManager();
    const int32_t serif = fm.FontIndex("Fake Serif", 0, TShortening::No);
    const int32_t ghost = fm.FontIndex("Ghost Mono", 0, TShortening::No);
    // Puts one font and one set of pairs into the caches, so that finding them empty after the
    // change means something.
    fm.SelectFont(Format(serif), -16, TPreview::No, TSelect::Yes, *m_dc);
    KerningManager().SelectPairs(Format(serif), -16, *m_dc);
    struct TFace { std::string Name; int32_t FaceId, Charset; };
    std::vector<TFace> before;
    // The fields are copied out because the entries themselves are updated by the change.
    for (const auto& entry : fm.Registry())
        before.push_back({entry->FaceName, entry->FaceId, entry->Charset});

    // Fake Serif goes; new families sort in before the others and shift them.
    *m_families = {Family("Aardvark", {0}), Family("Courier New", {0}), Family("Fake Sans", {0, 204, 238}),
                   Family("Fake Symbol", {2}), Family("Ghost", {0})};
    // Reads the family list again, binds the entries to it anew, empties the caches and asks for
    // one relayout.
    fm.FontListChanged();

    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(before[i].Name);
        const TRegFont& entry = Entry(int32_t(i));
        EXPECT_EQ(entry.FaceName, before[i].Name);
        EXPECT_EQ(entry.FaceId, before[i].FaceId);
        EXPECT_EQ(entry.Charset, before[i].Charset);
        if (entry.RefersToFamily) {
            // After the change the family index no longer equals the entry index: Fake Sans was
            // family 1 and is now family 2. An index that was not renewed would lead to a wrong
            // name here.
            const std::string& family = fm.Families()[entry.FamilyIndex].Name;
            // Only the start has to agree, because an entry can be bound to a family with a
            // shorter name, as "Ghost Mono" is to Ghost.
            EXPECT_EQ(entry.FaceName.substr(0, family.size()), family);
        }
    }
    EXPECT_FALSE(Entry(serif).RefersToFamily) << "an uninstalled face stays a valid free entry";
    EXPECT_EQ(Entry(serif).FamilyIndex, -1);
    EXPECT_EQ(fm.GetName(Entry(ghost)), "Ghost") << "bound through its name without the last word";
    EXPECT_EQ(fm.GetName(Entry(fm.FontIndex("Fake Sans", 0, TShortening::No))), "Fake Sans");
    EXPECT_GE(fm.FindRegFontByName("Aardvark"), int32_t(before.size())) << "a new family gets a new entry";
    EXPECT_EQ(fm.FontIndex("Fake Serif", 0, TShortening::No), serif);

    // Cached fonts and pairs were made from the old list, so both caches must be empty and no last
    // font or current pairs may still point into them.
    EXPECT_TRUE(fm.SharedFonts().empty());
    EXPECT_EQ(fm.LastSharedFont(), nullptr);
    EXPECT_TRUE(KerningManager().Pairs().empty());
    EXPECT_EQ(KerningManager().CurrentPairs(), nullptr);
    EXPECT_EQ(relayouts, 1);
}

// Regression: a face with entries made before it was installed, installed as
// a symbol font, once asked for its symbol entry without end.
TEST_F(FontsTest, AFaceInstalledLaterAsASymbolFontGetsItsSymbolEntry) {
    Create(FakeFamilies());
    TFontManager& fm = FontManager();
    // Made while the face is not installed, so it is a free entry in set 0.
    const int32_t before = fm.FontIndex("Dingbats Two", 0, TShortening::No);
    m_families->push_back(Family("Dingbats Two", {2}));
    fm.FontListChanged();
    const int32_t symbol = fm.FontIndex("Dingbats Two", 2, TShortening::No);
    EXPECT_NE(symbol, before);
    EXPECT_EQ(Entry(symbol).Charset, 2);
    EXPECT_TRUE(Entry(symbol).RefersToFamily);
    EXPECT_EQ(Entry(symbol).FaceId, Entry(before).FaceId);
    // The older entry still answers for set 0 although the face now has only the symbol set, so
    // text that uses this index keeps it.
    EXPECT_EQ(fm.FontIndex("Dingbats Two", 0, TShortening::No), before);
}

TEST_F(FontsTest, ValidateFontName) {
    Create(FakeFamilies());
    TFontManager& fm = FontManager();
    // The accepted names below are expected in set 204, which shows that the set comes from the
    // old entry and not from a default.
    const int32_t cyrillic = fm.FontIndex("Fake Sans", 204, TShortening::No);
    const std::string absent = "The \"Ghost\" font is absent from the System Font List. Use this font anyway?";
    constexpr uint8_t kAbsentFont = 10; // the optional message's number
    // A reference into the global options: each row sets it before the call, and the last line of
    // the test puts back the value saved below.
    uint8_t& remembered = Options().Internal.OptMsgs.at(kAbsentFont);
    const uint8_t rememberedBefore = remembered;
    // Answer bytes: 0 asks; 128 + a button kind answers with that button.
    struct Case { int32_t Index; const char* Name; uint8_t Remembered; uint16_t Answer; bool Accepted;
                  const char* Message; const char* Face; int32_t Charset; const char* Why; };
    // The rows build on each other. Accepting Ghost creates its entry, so the row after it, with
    // No as the prepared answer, is still accepted without a question. That is why Wraith, a new
    // name, is used for the remembered Yes.
    for (const Case& c : std::vector<Case>{
             {cyrillic, "", 0, kResultYes, false, "Font name cannot be blank.", nullptr, 0, "blank with an index"},
             {cyrillic, "  ", 0, kResultYes, false, "Font name cannot be blank.", nullptr, 0, "only spaces is blank"},
             {kUndefinedAttr, "", 0, kResultYes, true, nullptr, nullptr, 0, "blank without an index changes nothing"},
             {kUndefinedAttr, "Fake Serif", 0, kResultYes, true, nullptr, "Fake Serif", 0, "undefined: charset 0"},
             {cyrillic, "Fake Serif", 0, kResultYes, true, nullptr, "Fake Serif", 204, "keeps the entry's set"},
             {cyrillic, "Ghost", 0, kResultNo, false, absent.c_str(), nullptr, 0, "an absent font refused"},
             {cyrillic, "Ghost", 128 + kBtnNo, kResultYes, false, nullptr, nullptr, 0, "a remembered No, not asked"},
             {cyrillic, "Ghost", 0, kResultYes, true, absent.c_str(), "Ghost", 204, "an absent font accepted"},
             {cyrillic, "Ghost", 0, kResultNo, true, nullptr, "Ghost", 204, "once entered, not asked again"},
             {cyrillic, "Wraith", 128 + kBtnYes, kResultNo, true, nullptr, "Wraith", 204, "a remembered Yes, not asked"},
             {99999, "Fake Serif", 0, kResultYes, true, nullptr, "Fake Serif", 0, "a stale index"}}) {
        SCOPED_TRACE(c.Why);
        remembered = c.Remembered;
        std::vector<TShownMessage> shown;
        // Records the message instead of showing it and gives the row's answer, so both the text
        // and the number of questions can be checked.
        SetMessageDialog([&](const TShownMessage& message) {
            shown.push_back(message);
            return c.Answer;
        });
        // The function changes the index it is given when it accepts a name, so each row works on
        // its own copy.
        int32_t index = c.Index;
        EXPECT_EQ(fm.ValidateFontName(index, c.Name), c.Accepted);
        if (c.Message) {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].Text, c.Message);
            // Compares pointers, not text: the rows about an absent font hold the very pointer
            // that absent.c_str() returns, which stays the same because the string is not
            // modified.
            const bool optional = c.Message == absent.c_str();
            EXPECT_EQ(shown[0].OptionalId, optional ? kAbsentFont : kNoButton);
            EXPECT_EQ(shown[0].Buttons, optional ? kButtonsYesNo : kButtonsOK);
            EXPECT_EQ(shown[0].CheckBox.empty(), !optional) << "only the optional message offers to stop asking";
        } else {
            EXPECT_TRUE(shown.empty());
        }
        if (!c.Face) {
            EXPECT_EQ(index, c.Index) << "unchanged";
            continue;
        }
        ASSERT_GE(index, 0);
        EXPECT_EQ(Entry(index).FaceName, c.Face);
        EXPECT_EQ(Entry(index).Charset, c.Charset);
    }

    // Ticking "Do not ask again" and pressing No keeps No for the next time.
    remembered = 0;
    // The second value stands for the ticked box, which a plain result code leaves out.
    SetMessageDialog([](const TShownMessage&) { return TMessageAnswer(kResultNo, true); });
    int32_t index = cyrillic;
    EXPECT_FALSE(fm.ValidateFontName(index, "Phantom"));
    EXPECT_EQ(remembered, 128 + kBtnNo);
    // Empties the record, so that finding it empty after the next call proves that the stored byte
    // gave the answer.
    ClearShownMessages();
    EXPECT_FALSE(fm.ValidateFontName(index, "Phantom"));
    EXPECT_TRUE(ShownMessages().empty());
    remembered = rememberedBefore;
}

// ---- With the installed fonts ----

// Liberation Serif stands for "Times New Roman": H 1479, e 909, l 569, o 1024
// of 2048 units; 12 pt is an em of 16 pixels on screen and 128 in layout.
TEST_F(FontsTest, SharedFontWidthsAndMetricsOfTimesNewRoman) {
    CreateInstalled();
    TFontManager& fm = FontManager();
    struct Case { int32_t Height; int32_t Hello, Ascent, Descent; const char* Why; };
    for (const Case& c : std::vector<Case>{
             // 11.55 + 7.10 + 4.45 * 2 + 8; ascent 14 + 1/2, descent 3 + 1 - 0
             {-16, 12 + 7 + 4 + 4 + 8, 14, 4, "screen"},
             // 92.44 + 56.81 + 35.56 * 2 + 64; ascent 114 + 5/2, descent 28 + 5 - 2
             {-128, 92 + 57 + 36 + 36 + 64, 116, 31, "layout"}}) {
        SCOPED_TRACE(c.Why);
        // The negative height is an em height, so -16 means an em of 16 pixels.
        const TSharedFont& font = fm.SelectFont(Format(fm.TimesNewRomanEntry()), c.Height, TPreview::No, TSelect::Yes, *m_dc);
        int32_t sum = 0;
        for (char ch : std::string("Hello"))
            sum += font.Widths[uint8_t(ch)];
        // Each width is rounded before the sum, and TextWidth must agree with that. In layout size
        // the sum is 92 + 57 + 36 + 36 + 64 = 285, while rounding the exact total of 284.37 would
        // give 284.
        EXPECT_EQ(sum, c.Hello);
        EXPECT_EQ(font.TextWidth("Hello"), c.Hello);
        EXPECT_EQ(font.Ascent, c.Ascent);
        EXPECT_EQ(font.Descent, c.Descent);
        EXPECT_EQ(font.Format[kCharSize], c.Height);
        // The entry keeps the written name; this is the face the system really drew with.
        EXPECT_EQ(font.Font->FaceName(), "Liberation Serif") << MachineFontNote("Liberation Serif");
        EXPECT_EQ(m_dc->Font(), font.Font);
    }
    // The face the system used is remembered for the name.
    EXPECT_EQ(fm.GetSubstitute("Times New Roman", TSubstitution::WithObserved), "Liberation Serif");
    // Two fonts of different height were made for the same name, yet one face is remembered.
    EXPECT_EQ(fm.ObservedFaces().size(), 1u);
}

TEST_F(FontsTest, ASubstitutedFaceDrawsTheBytesOfItsCharacterSet) {
    CreateInstalled();
    TFontManager& fm = FontManager();
    // Greek lambda, Cyrillic zhe, Latin ae.
    struct Case { int32_t Charset; uint32_t Page; uint8_t Byte; };
    // The byte 0xE6 appears twice on purpose: it is zhe in page 1251 and ae in page 1252, so a
    // width taken from the wrong page would be noticed.
    for (const Case& c : std::vector<Case>{{161, 1253, 0xEB}, {204, 1251, 0xE6}, {0, 1252, 0xE6}}) {
        SCOPED_TRACE(c.Charset);
        const int32_t entry = fm.FontIndex("Times New Roman", c.Charset, TShortening::No);
        const TSharedFont& font = fm.SelectFont(Format(entry), -16, TPreview::No, TSelect::Yes, *m_dc);
        EXPECT_EQ(font.CodePage, c.Page) << "the bytes are in the set's page whichever face draws them";
        EXPECT_EQ(font.Widths[c.Byte], font.Font->ByteWidths(c.Page)[c.Byte]);
    }
}

// Wingdings bullets drew as boxes where the face is missing: the face that
// stands in is asked by its own name, and only the written face says what the
// bytes mean. The second selection goes through the observed substitute.
TEST_F(FontsTest, AMissingSymbolFaceKeepsItsCharactersThroughItsSubstitute) {
    CreateInstalled();
    TFontManager& fm = FontManager();
    const int32_t entry = fm.FontIndex("Wingdings", platform::kCharsetSymbol, TShortening::No);
    // With the real face installed nothing has to be substituted, so there is nothing to test.
    if (Entry(entry).RefersToFamily)
        GTEST_SKIP() << "a Wingdings face is installed";
    for (int32_t height : {-16, -24}) {
        SCOPED_TRACE(height);
        const TSharedFont& font = fm.SelectFont(Format(entry), height, TPreview::No, TSelect::Yes, *m_dc);
        ASSERT_TRUE(font.Font->HasSymbolStandIns());
        // The width must be that of the Unicode check mark in the substituted font, not that of
        // whatever character this byte has in a text page.
        EXPECT_EQ(font.Widths[0xFC], font.Font->CharWidth(U'\u2714')) << "the check mark";
    }
}

// Passing previews would otherwise fill the list that GetSubstitute consults, and so change later
// answers.
TEST_F(FontsTest, PreviewFontsRecordNoObservedFace) {
    CreateInstalled();
    TFontManager& fm = FontManager();
    fm.SelectFont(Format(fm.TimesNewRomanEntry()), -16, TPreview::Yes, TSelect::Yes, *m_dc);
    EXPECT_TRUE(fm.ObservedFaces().empty());
}

TEST_F(FontsTest, ScaleNarrowsTheAverageWidth) {
    CreateInstalled();
    TFontManager& fm = FontManager();
    struct Case { int32_t Height, Scale, Normal, Scaled; };
    // The scaled width is cut to a whole number, 9 * 50 % = 4.5 giving 4, but never falls below 1:
    // at height -1 half of 1 would be 0.
    for (const Case& c : std::vector<Case>{{-128, 50, 70, 35}, {-16, 50, 9, 4}, {-1, 50, 1, 1}, {-128, 200, 70, 140}}) {
        SCOPED_TRACE(testing::Message() << c.Height << " at " << c.Scale << "%");
        const int32_t entry = fm.TimesNewRomanEntry();
        // This reference is still read after the next selection, so adding a font to the cache
        // must not move the ones already there.
        const TSharedFont& normal = fm.SelectFont(Format(entry), c.Height, TPreview::No, TSelect::Yes, *m_dc);
        EXPECT_EQ(normal.Metrics.AveCharWidth, c.Normal);
        const TSharedFont& scaled = fm.SelectFont(Format(entry, c.Scale), c.Height, TPreview::No, TSelect::Yes, *m_dc);
        // The scale belongs to what tells two cached fonts apart.
        EXPECT_NE(&scaled, &normal);
        EXPECT_EQ(scaled.Metrics.AveCharWidth, c.Scaled);
        EXPECT_EQ(scaled.Metrics.Height, normal.Metrics.Height) << "only the width changes";
    }
}

// Formats from damaged documents: a font index outside the registry, an
// undefined bold slot, an enormous scale.
TEST_F(FontsTest, DamagedFormatsStillGetAFont) {
    CreateInstalled();
    TFontManager& fm = FontManager();
    struct Case { int32_t Font, Bold, Scale; const char* Why; };
    // The index is tried above the range, below it and undefined, and the scale far too large and
    // negative. Each time a usable font must come out, so lookups check the index before using it.
    for (const Case& c : std::vector<Case>{{99999, 0, 100, "index beyond the registry"},
                                           {-7, 0, 100, "negative index"},
                                           {kUndefinedAttr, kUndefinedAttr, 100, "undefined font and bold"},
                                           {fm.TimesNewRomanEntry(), 0, INT32_MAX, "enormous scale"},
                                           {fm.TimesNewRomanEntry(), 0, -50, "negative scale"}}) {
        SCOPED_TRACE(c.Why);
        TCharFormat format = Format(c.Font, c.Scale);
        format[kCharBold] = c.Bold;
        const platform::TFontRequest request = LogFontFromFormat(format);
        // An undefined bold slot must not reach the request as a weight; the result is held
        // between 1 and 1000.
        EXPECT_GE(request.Weight, 1);
        EXPECT_LE(request.Weight, 1000);
        const TSharedFont& font = fm.SelectFont(format, -16, TPreview::No, TSelect::Yes, *m_dc);
        EXPECT_EQ(font.Font->FaceName(), "Liberation Serif") << "the default entry's face";
        // A width of 0 or less could later be divided by or leave text without extent, so at least
        // 1 is required.
        EXPECT_GE(font.Metrics.AveCharWidth, 1);
    }
}

TEST_F(FontsTest, SelectFontAnswersFromItsCache) {
    CreateInstalled();
    TFontManager& fm = FontManager();
    const TCharFormat format = Format(fm.TimesNewRomanEntry());
    // Held by reference so that later calls can be compared by address: the same address means the
    // same cached font.
    TSharedFont& small = fm.SelectFont(format, -16, TPreview::No, TSelect::Yes, *m_dc);
    EXPECT_EQ(small.UseCount, 1);
    EXPECT_TRUE(fm.FontSelected());

    TCharFormat coloured = format;
    coloured[kCharColor] = 0x0000FF;
    coloured[kCharSize] = 99; // the size asked for counts, not the slot
    EXPECT_EQ(&fm.SelectFont(coloured, -16, TPreview::No, TSelect::Yes, *m_dc), &small) << "colour is drawn, not a font";
    EXPECT_EQ(small.UseCount, 1) << "the last font is not counted again";

    // Only the height differs, and that is enough for a font of its own.
    TSharedFont& large = fm.SelectFont(format, -128, TPreview::No, TSelect::Yes, *m_dc);
    EXPECT_NE(&large, &small);
    EXPECT_EQ(fm.SharedFonts().front().get(), &large) << "new fonts go to the front";

    // A cached font selected without selecting it leaves the device context alone.
    EXPECT_EQ(&fm.SelectFont(format, -16, TPreview::No, TSelect::No, *m_dc), &small);
    EXPECT_EQ(small.UseCount, 2);
    EXPECT_FALSE(fm.FontSelected());
    EXPECT_EQ(m_dc->Font(), large.Font);
    // The small font is already the last one used. If only that were checked, the call would
    // return early and the device context would keep the large font; the flag makes it select.
    fm.SelectFont(format, -16, TPreview::No, TSelect::Yes, *m_dc);
    EXPECT_EQ(m_dc->Font(), small.Font);
    EXPECT_TRUE(fm.FontSelected());

    TCharFormat bold = format;
    bold[kCharBold] = 1;
    EXPECT_NE(&fm.SelectFont(bold, -16, TPreview::No, TSelect::Yes, *m_dc), &small);
    EXPECT_EQ(fm.SharedFonts().size(), 3u);
    EXPECT_EQ(fm.LastSharedFont()->Metrics.Weight, 700);

    fm.SortSharedFonts();
    // The small font has been counted twice and the other two once each, so sorting by use brings
    // it to the front, past the newer ones.
    EXPECT_EQ(fm.SharedFonts().front().get(), &small);
}

TEST_F(FontsTest, KerningPairsOfTimesNewRoman) {
    CreateInstalled();
    TFontManager& fm = FontManager();
    const TCharFormat format = Format(fm.TimesNewRomanEntry());
    fm.SelectFont(format, -128, TPreview::No, TSelect::Yes, *m_dc);
    TKerningPairs& pairs = KerningManager().SelectPairs(format, -128, *m_dc);
    EXPECT_EQ(KerningManager().CurrentPairs(), &pairs);
    // KerningAmount takes no device context, so SelectPairs keeps what the later reading needs and
    // the cost arises only at the first lookup.
    EXPECT_FALSE(pairs.PairsRead()) << "selected, not yet measured";
    // "AV" is -264 of 2048 units: -16.5 pixels at em 128, away from zero.
    EXPECT_EQ(KerningAmount(&pairs, 'A', 'V'), -17);
    EXPECT_TRUE(pairs.PairsRead());
    EXPECT_EQ(KerningAmount(&pairs, 'o', 'o'), 0);
    // A pair is looked up in its order: "AT" and "TA" kern apart, "TL" not at all.
    EXPECT_EQ(KerningAmount(&pairs, 'A', 'T'), -14);
    EXPECT_EQ(KerningAmount(&pairs, 'T', 'A'), -10);
    EXPECT_EQ(KerningAmount(&pairs, 'L', 'T'), -12);
    EXPECT_EQ(KerningAmount(&pairs, 'T', 'L'), 0);
    // Without pairs the amount is 0, so callers need no check of their own.
    EXPECT_EQ(KerningAmount(nullptr, 'A', 'V'), 0);
    // Every pair the font gives is found through its row.
    const auto& all = m_dc->Font()->KerningPairs(1252);
    // The counts are compared first: the loop below alone would not notice pairs that the manager
    // holds beyond those of the font.
    ASSERT_EQ(pairs.PairCount(), int32_t(all.size()));
    for (const platform::TKerningPair& pair : all)
        ASSERT_EQ(KerningAmount(&pairs, uint8_t(pair.First), uint8_t(pair.Second)), pair.Amount)
            << pair.First << "," << pair.Second;

    // Asking again for the same font returns the same object, so the pairs already read are kept.
    EXPECT_EQ(&KerningManager().SelectPairs(format, -128, *m_dc), &pairs);
    fm.SelectFont(format, -16, TPreview::No, TSelect::Yes, *m_dc);
    TKerningPairs& small = KerningManager().SelectPairs(format, -16, *m_dc);
    EXPECT_NE(&small, &pairs);
    EXPECT_EQ(KerningAmount(&small, 'A', 'V'), -2);
    EXPECT_EQ(&KerningManager().SelectPairs(format, -128, *m_dc), &pairs) << "found again in the list";
}

TEST_F(FontsTest, AFontWithoutPairsGivesEmptyPairs) {
    CreateInstalled();
    auto dc = platform::CreateMemoryDC();
    // No font was ever selected into this device context. The result is still an object, just an
    // empty one, and lookups in it give 0.
    TKerningPairs& pairs = KerningManager().SelectPairs(Format(0), -16, *dc);
    EXPECT_EQ(pairs.PairCount(), 0);
    EXPECT_EQ(KerningAmount(&pairs, 'A', 'V'), 0);
}

TEST_F(FontsTest, ListFontCharactersLeavesOutControlCodesAndTheSoftHyphen) {
    CreateInstalled();
    TFontManager& fm = FontManager();
    auto excluded = [](uint16_t code) { return code < 32 || (code >= 128 && code <= 160) || code == 173; };
    std::vector<uint16_t> list;
    // Starts as true so that the false expected below must have been written by the function; the
    // second call then has to turn it back to true.
    bool fromCmap = true;

    auto empty = platform::CreateMemoryDC();
    ListFontCharacters(*empty, list, fromCmap);
    EXPECT_FALSE(fromCmap);
    // 224 codes from 32 to 255, less 33 for 128 to 160 and one for the soft hyphen 173, leave 190.
    EXPECT_EQ(list.size(), 224u - 33u - 1u) << "32..255 without the excluded codes";
    EXPECT_EQ(list.front(), 32);
    EXPECT_EQ(list.back(), 255);
    EXPECT_TRUE(std::none_of(list.begin(), list.end(), excluded));

    fm.SelectFont(Format(fm.TimesNewRomanEntry()), -16, TPreview::No, TSelect::Yes, *m_dc);
    ListFontCharacters(*m_dc, list, fromCmap);
    EXPECT_TRUE(fromCmap);
    EXPECT_TRUE(std::none_of(list.begin(), list.end(), excluded));
    // The euro sign and the Cyrillic letter lie above 255, so with a font selected the list holds
    // Unicode codes and not bytes of a page.
    for (uint16_t code : {u'A', u'\u00E9', u'\u20AC', u'\u0416'})
        EXPECT_NE(std::find(list.begin(), list.end(), code), list.end()) << code;
}

TEST(FontDataTest, PrivateUseCharacters) {
    struct Case { uint32_t Code; bool PrivateUse; };
    // The range runs from E000 to F8FF with both ends included, and the rows test the neighbours
    // on either side.
    for (const Case& c : std::vector<Case>{{0xDFFF, false}, {0xE000, true}, {0xF041, true}, {0xF8FF, true}, {0xF900, false}}) {
        SCOPED_TRACE(c.Code);
        EXPECT_EQ(IsPrivateUseChar(c.Code), c.PrivateUse);
    }
}

// ---- Font files ----

struct TNameRecord {
    uint16_t Platform, Encoding, NameId;
    std::string Bytes;
};

// Font files store numbers with the high byte first: 0x0102 is written as 01 02. Only the low 16
// bits are kept, and the buffer must already reach past at + 1.
void PutWord(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    out[at] = uint8_t(value >> 8);
    out[at + 1] = uint8_t(value);
}
void PutDWord(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    PutWord(out, at, value >> 16);
    PutWord(out, at + 2, value & 0xFFFF);
}

// Puts a zero byte before each character, which is correct UTF-16 for ASCII only: "A" becomes 00
// 41.
std::string Utf16Be(std::string_view ascii) {
    std::string bytes;
    for (char c : ascii) {
        bytes.push_back('\0');
        bytes.push_back(c);
    }
    return bytes;
}

// Appends a font with only a 'head' and a 'name' table; offsets count from
// the start of the file, as in a collection.
void AppendFont(std::vector<uint8_t>& file, const std::vector<TNameRecord>& records, uint16_t macStyle) {
    // Positions are kept as offsets and not as pointers, because each resize may move the buffer.
    const size_t base = file.size();
    // A header of 12 bytes and two table records of 16 bytes each. They are left as zeros here and
    // filled in at the end, when the offsets and lengths are known.
    file.resize(base + 12 + 2 * 16);
    PutDWord(file, base, 0x00010000);
    PutWord(file, base + 4, 2);
    const size_t head = file.size();
    file.resize(head + 54);
    // The style bits of the font: 1 is bold, 2 italic and 3 both, the same numbers the expected
    // styles use.
    PutWord(file, head + 44, macStyle);
    const size_t name = file.size();
    file.resize(name + 6 + records.size() * 12);
    PutWord(file, name + 2, uint32_t(records.size()));
    // Where the strings begin, counted from the start of the name table: right after its 6 byte
    // header and the 12 bytes of each record.
    PutWord(file, name + 4, uint32_t(6 + records.size() * 12));
    size_t strings = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        const size_t r = name + 6 + i * 12;
        PutWord(file, r, records[i].Platform);
        PutWord(file, r + 2, records[i].Encoding);
        PutWord(file, r + 6, records[i].NameId);
        PutWord(file, r + 8, uint32_t(records[i].Bytes.size()));
        // The offset of a string is the sum of the lengths before it, so the strings have to be
        // appended below in the same order as the records.
        PutWord(file, r + 10, uint32_t(strings));
        strings += records[i].Bytes.size();
    }
    for (const TNameRecord& record : records)
        file.insert(file.end(), record.Bytes.begin(), record.Bytes.end());
    // Must stay after the strings are appended, since the length of the name table is taken from
    // the size of the file at this point.
    const struct { const char* Tag; size_t Offset, Length; } tables[] = {
        {"head", head, 54}, {"name", name, file.size() - name}};
    for (size_t i = 0; i < 2; ++i) {
        const size_t t = base + 12 + i * 16;
        std::copy(tables[i].Tag, tables[i].Tag + 4, file.begin() + t);
        PutDWord(file, t + 8, uint32_t(tables[i].Offset));
        PutDWord(file, t + 12, uint32_t(tables[i].Length));
    }
}

std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = ScratchFolder().string() + "/" + name;
    // The stream is a temporary and is closed at the end of this statement, so the file is
    // complete when the path is returned.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

TEST(FontFilesTest, FamiliesGetAllFourStyles) {
    std::vector<std::string> paths;
    std::vector<uint8_t> file;
    AppendFont(file, {{3, 1, 1, Utf16Be("Alpha")}}, 0);
    const std::string alpha = WriteFile("alpha.ttf", file);
    file.clear();
    // The full name comes first and has to be skipped: only name id 1 is the family, so this file
    // belongs to Alpha and not to "Alpha Bold".
    AppendFont(file, {{3, 1, 4, Utf16Be("Alpha Bold")}, {3, 1, 1, Utf16Be("Alpha")}}, 1);
    const std::string alphaBold = WriteFile("alpha-bold.ttf", file);
    file.clear();
    // A collection of two fonts; the first name record of one is empty.
    file.resize(20);
    std::copy_n("ttcf", 4, file.begin());
    PutDWord(file, 4, 0x00010000);
    PutDWord(file, 8, 2);
    // The size is read before the font is appended, so it is the position where that font will
    // start.
    PutDWord(file, 12, uint32_t(file.size()));
    AppendFont(file, {{1, 0, 1, "Beta"}}, 2);
    PutDWord(file, 16, uint32_t(file.size()));
    // The explicit length keeps the zero byte and the text behind it in the record; the family
    // name must end at the zero byte.
    AppendFont(file, {{1, 0, 1, ""}, {1, 0, 1, std::string("Gamma\0junk", 10)}}, 3);
    const std::string collection = WriteFile("beta-gamma.ttc", file);
    // Damaged files are passed over.
    file.clear();
    AppendFont(file, {{3, 1, 1, Utf16Be("Cut")}}, 0);
    // The header and the two table records need 44 bytes, so the cut falls inside the second
    // record.
    file.resize(40);
    const std::string cut = WriteFile("cut.ttf", file);
    file.assign(12, 0);
    std::copy_n("ttcf", 4, file.begin());
    // A count far beyond what 12 bytes can hold. The reader must check it against the size of the
    // file before using it to loop or to reserve memory.
    PutDWord(file, 8, 0x7FFFFFFF);
    const std::string hugeCount = WriteFile("huge.ttc", file);
    file.clear();
    // Carries a style name but no family name, so there is nothing to list it under.
    AppendFont(file, {{3, 1, 2, Utf16Be("Regular")}}, 0);
    const std::string nameless = WriteFile("nameless.ttf", file);
    const std::string text = WriteFile("text.ttf", std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o', '!', '!', '!', '!', '!', '!', '!'});

    std::vector<TFontNameEntry> names;
    std::vector<TFontFileEntry> files;
    // The bold file comes first and the plain one last, with the damaged and missing ones between,
    // so the result can't depend on the plain style being met first or on files lying next to each
    // other.
    ListFontFiles({alphaBold, collection, cut, hugeCount, nameless, text, ScratchFolder().string() + "/missing.ttf", alpha},
                  names, files);
    struct Row { const char* Name; std::string Path; int32_t Style; };
    // Each family lists the styles it has first and then the missing ones with a borrowed file.
    // Alpha has 1 and 0, and its styles 2 and 3 come from the plain file and not from the bold
    // one. Beta has style 2 alone, so that file serves for 0, 1 and 3 as well.
    const std::vector<Row> expected = {
        {"Alpha", alphaBold, 1}, {"Alpha", alpha, 0}, {"Alpha", alpha, 2}, {"Alpha", alpha, 3},
        {"Beta", collection, 2}, {"Beta", collection, 0}, {"Beta", collection, 1}, {"Beta", collection, 3},
        {"Gamma", collection, 3}, {"Gamma", collection, 0}, {"Gamma", collection, 1}, {"Gamma", collection, 2}};
    ASSERT_EQ(names.size(), expected.size());
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(names[i].Name, expected[i].Name);
        // The index is checked first, as a wrong one would read outside the list on the next line.
        ASSERT_LT(size_t(names[i].File), files.size());
        EXPECT_EQ(files[names[i].File].Path, expected[i].Path);
        EXPECT_EQ(files[names[i].File].Style, expected[i].Style);
    }
}

TEST(FontFilesTest, InstalledFontsIncludeLiberationSerif) {
    std::vector<TFontNameEntry> names;
    std::vector<TFontFileEntry> files;
    ListInstalledFontFiles(names, files);
    int32_t styles = 0;
    for (const TFontNameEntry& name : names) {
        if (name.Name != "Liberation Serif")
            continue;
        // Sets one bit for each style found: styles 0 to 3 give 1 + 2 + 4 + 8 = 0xF, whatever
        // their order and however often one appears.
        styles |= 1 << files[name.File].Style;
        EXPECT_TRUE(std::filesystem::exists(files[name.File].Path));
    }
    EXPECT_EQ(styles, 0xF) << MachineFontNote("Liberation Serif");
}

} // namespace
