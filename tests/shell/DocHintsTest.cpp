/*
 * Checks what the mouse brings up over document text: the hint for a link, a note mark or the gap
 * between pages, and the context menu for a misspelt or doubled word. A test opens a document,
 * turns a paragraph and character offset into a window point and hands this point to the form's
 * hint or mouse handling. Menus are read back as a text dump of the last popup, and their items
 * are triggered by caption. What an item did is then looked up in the spell checker, the
 * autocorrect data or the document.
 */
#include "SpellDocWindowTestSupport.h"

#include "document/DocView.h"
#include "document/Line.h"
#include "document/Page.h"
#include "editing/Operations.h"
#include "foundation/system/Files.h"
#include "foundation/text/Languages.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/Menus.h"
#include "language/AutocorrectData.h"
#include "language/AutocorrectManager.h"
#include "platform/Menus.h"
#include "shell/ContextMenus.h"

#include <sstream>

using platform::TMouseMessage;
using platform::TPoint;

namespace {

// The dictionary the fixture loads. "qwick" is not in it and so counts as misspelt, with "quick"
// near enough to be suggested.
const std::vector<std::string> kWords = {"the", "quick", "brown", "fox", "see", "link", "text", "here", "first",
                                         "second", "sentence", "note", "is", "a"};

// Widens byte by byte, which is right for ASCII only; a longer UTF-8 sequence would become one
// unit for each byte.
std::u16string U(const std::string& text) { return std::u16string(text.begin(), text.end()); }

class DocHintsTest : public SpellDocWindowTest {
protected:
    void SetUp() override {
        SpellDocWindowTest::SetUp();
        // Dictionaries is read here, so a subclass that wants some must fill the list before it
        // calls this SetUp.
        English(kWords, Dictionaries);
    }
    // Gives the window point of a character. The offset counts from the paragraph's start and must
    // lie in its first line, the only one looked at; taking off FirstChar makes it an index into
    // that line. The 2 pixels across and dy down move the point off the edges, into the character
    // and the line.
    static TPoint PointAt(TDoc& doc, int32_t par, int32_t offset, int32_t dy = 4) {
        TLine& line = *doc.Par(par).Lines.front();
        const TPoint view{LineOriginX(doc, line) + ZoomedCharX(line, offset - line.FirstChar) + 2,
                          LineTopY(doc, line) + dy};
        return Form(doc).DocToWindow(view);
    }
    static std::u16string HintAt(TDoc& doc, TPoint at, int32_t* again = nullptr) {
        int32_t ms = 0;
        // HintText returns the text and sets a time in milliseconds through its last argument;
        // callers that do not check the time leave the pointer null.
        std::u16string hint = Form(doc).HintText(at.X, at.Y, ms);
        if (again)
            *again = ms;
        return hint;
    }
    static void RightClick(TDoc& doc, TPoint at) {
        TMouseMessage m;
        m.Kind = TMouseMessage::RightDown;
        m.X = at.X;
        m.Y = at.Y;
        m.Keys = TMouseMessage::kRight;
        // Only the press is sent; the tests read the menu straight after it, without a release.
        Form(doc).MouseMessage(m);
    }
    static std::string Dump() {
        TMenuView* view = LastCompositePopup();
        // With no popup the dump is empty, so searches in it fail instead of following a null
        // pointer.
        return view ? view->Native().Dump() : std::string();
    }
    // Clicks the item of the shown menu with this caption, under a parent
    // with that caption.
    static bool Click(const std::string& parent, const std::string& caption) {
        TMenuView* view = LastCompositePopup();
        if (!view)
            return false;
        for (int32_t id = 1; id < 5000; ++id) {
            TMenuItem* item = view->ItemOf(id);
            // The parent's caption is needed because the same item can stand under two parents:
            // "Mine" is listed both for adding to a dictionary and for editing one. Captions are
            // compared raw, with their ampersands.
            if (item && item->Caption == caption && item->Parent() && item->Parent()->Caption == parent)
                return view->Native().Trigger(id);
        }
        return false;
    }
    std::vector<std::string> Dictionaries;
};

const std::u16string kCtrlClick = u"\r\rUse Ctrl+Click to follow hyperlink";

TEST_F(DocHintsTest, LinkHintsTellWhereTheLinkLeads) {
    struct Case {
        std::string Instruction;
        std::u16string Expected;
        const char* Why;
    };
    // Four backslashes here are two in the RTF, which reads them as the single one that starts a
    // field switch. Both a tip and an address are given in the second case, and the tip wins. A
    // bookmark the document lacks has no text to show, so its name appears after a #.
    for (const Case& c : std::vector<Case>{
             {"HYPERLINK \"http://example.com/a\" \\\\l \"part\"", u"http://example.com/a#part" + kCtrlClick,
              "address # location"},
             {"HYPERLINK \"http://example.com/a\" \\\\o \"Our site\"", u"Our site" + kCtrlClick, "the screen tip"},
             {"HYPERLINK \"http://example.com/a\"", u"http://example.com/a" + kCtrlClick, "the address alone"},
             {"HYPERLINK \\\\l \"nowhere\"", u"#nowhere" + kCtrlClick, "an unknown bookmark"},
         }) {
        SCOPED_TRACE(c.Why);
        TDoc& doc = OpenEnglish("see {\\field{\\*\\fldinst " + c.Instruction + "}{\\fldrslt link}} text");
        int32_t again = 0;
        // "see " takes up offsets 0 to 3, so offset 5 falls inside the link.
        EXPECT_EQ(HintAt(doc, PointAt(doc, 0, 5), &again), c.Expected);
        EXPECT_EQ(again, 50) << "the hint follows the mouse";
    }
}

TEST_F(DocHintsTest, LinkHintWithoutTheCtrlClickSettingOrWithASelection) {
    TDoc& doc = OpenEnglish("see {\\field{\\*\\fldinst HYPERLINK \"http://x/\"}{\\fldrslt link}} text");
    Options().CtrlClkToFollowHLink = false;
    EXPECT_EQ(HintAt(doc, PointAt(doc, 0, 5)), u"http://x/");
    // With the setting on again, the selection alone can be the reason for the empty hint.
    Options().CtrlClkToFollowHLink = true;
    doc.SetSelection(0, 0, 0, 3, 0);
    EXPECT_EQ(HintAt(doc, PointAt(doc, 0, 5)), u"") << "a selection empties the hint";
}

TEST_F(DocHintsTest, BookmarkHintSkipsATypedNumber) {
    TDoc& doc = OpenEnglish("see {\\field{\\*\\fldinst HYPERLINK \\\\l \"target\"}{\\fldrslt link}} text\\par "
                            "{\\*\\bkmkstart target}{\\*\\bkmkend target}1. First sentence here. Second sentence "
                            "is a text of the note that is long enough to pass the limit of one hundred and "
                            "twenty-eight characters by quite a few more words.");
    const std::u16string hint = HintAt(doc, PointAt(doc, 0, 5));
    // The target paragraph is over the limit of 128 characters, so only its first sentence is
    // shown. The typed "1." has a full stop of its own, so it has to be passed over before the
    // sentence's end is sought.
    EXPECT_EQ(hint, u"First sentence here." + kCtrlClick);
}

TEST_F(DocHintsTest, BookmarkHintTakesAShortParagraphWhole) {
    TDoc& doc = OpenEnglish("see {\\field{\\*\\fldinst HYPERLINK \\\\l \"target\"}{\\fldrslt link}} text\\par "
                            "{\\*\\bkmkstart target}{\\*\\bkmkend target}First sentence. Second one.");
    // The same kind of target below the limit: both sentences appear, not just the first.
    EXPECT_EQ(HintAt(doc, PointAt(doc, 0, 5)), u"First sentence. Second one." + kCtrlClick);
}

TEST_F(DocHintsTest, NoteHintShowsTheFirstParagraphsAndCutsLongText) {
    std::string forty;
    for (int i = 1; i <= 40; ++i)
        forty += (i > 1 ? "\\par " : "") + std::string("note ") + std::to_string(i);
    struct Case {
        std::string Note;
        std::u16string Expected;
        const char* Why;
    };
    std::u16string seventeen;
    // The expected text has a carriage return between paragraphs and none before the first or
    // after the last.
    for (int i = 1; i <= 17; ++i)
        seventeen += (i > 1 ? u"\r" : u"") + U("note " + std::to_string(i));
    const std::string long3000(3000, 'a');
    for (const Case& c : std::vector<Case>{
             {forty, seventeen, "17 of 40 paragraphs"},
             {long3000, std::u16string(1024, u'a') + u"...", "cut to 1024 characters"},
         }) {
        SCOPED_TRACE(c.Why);
        // The note starts with its own copy of the mark and a space; neither appears in the
        // expected hint.
        TDoc& doc = OpenEnglish("text{\\super\\chftn}{\\footnote\\pard\\plain\\f0\\fs24{\\super\\chftn} " + c.Note +
                                "} here");
        int32_t again = 0;
        // "text" takes up offsets 0 to 3, so offset 4 is the note's mark.
        EXPECT_EQ(HintAt(doc, PointAt(doc, 0, 4), &again), c.Expected);
        EXPECT_EQ(again, 50);
    }
}

TEST_F(DocHintsTest, PageGapTellsHowToHideOrShowWhiteSpace) {
    TDoc& doc = OpenEnglish(Paragraphs(90, "the quick brown fox"));
    PaginateToPageCount(doc, 3);
    doc.ArrangePagesInView();
    ASSERT_GE(doc.PageCount(), 2);
    platform::TRect page{};
    doc.PageRect(1, page);
    // Brings the top of the second page (index 1) into the view with room above it, clamped to
    // what the document can scroll.
    doc.ScrollTo(doc.ClampScrollPos({doc.ScrollPos.X, page.Top - 100}));
    // Fetched again after the scroll, since the point in the gap must come from where the page is
    // now.
    doc.PageRect(1, page);
    const TPoint gap = Form(doc).DocToWindow({page.Left + 40, page.Top - 2});
    int32_t again = 0;
    EXPECT_EQ(HintAt(doc, gap, &again), u"Double-click to hide white space");
    // Over the gap the time is 200, not the 50 that links and notes give.
    EXPECT_EQ(again, 200);
}

TEST_F(DocHintsTest, TheToolTipShowsTheHint) {
    TDoc& doc = OpenEnglish("see {\\field{\\*\\fldinst HYPERLINK \"http://x/\"}{\\fldrslt link}} text");
    // Goes through the widget's own hint request instead of calling HintText, so the carriage
    // returns have become line feeds by the time the tip is shown.
    platform::SendHintRequestToWidget(Widget(doc), PointAt(doc, 0, 5));
    EXPECT_EQ(platform::ShownToolTip(), u"http://x/\n\nUse Ctrl+Click to follow hyperlink") << "lines broken as the toolkit breaks them";
}

// --- The spelling menu ---------------------------------------------------------------------

TEST_F(DocHintsTest, DoubledWordOffersItsDeletionAndNoSuggestions) {
    TDoc& doc = OpenEnglish("the the fox");
    // Offset 5 is in the second "the", the one that repeats.
    RightClick(doc, PointAt(doc, 0, 5));
    const std::string menu = Dump();
    // A reverse search limited to position 0 matches only at the very start, so this entry has to
    // be the first of the menu.
    EXPECT_EQ(menu.rfind("Delete Dou&bled Word", 0), 0u) << menu;
    EXPECT_EQ(menu.find("Add to AutoCo&rrect"), std::string::npos) << "no suggestions of any kind";
    EXPECT_EQ(menu.find("&Language"), std::string::npos);
}

TEST_F(DocHintsTest, MisspeltWordInALinkShowsSpellingThenLinkItems) {
    TDoc& doc = OpenEnglish("see {\\field{\\*\\fldinst HYPERLINK \"http://x/\"}{\\fldrslt qwick}} text");
    RightClick(doc, PointAt(doc, 0, 6));
    const std::string menu = Dump();
    const size_t spelling = menu.find("&Ignore All");
    const size_t link = menu.find("&Hyperlink");
    ASSERT_NE(spelling, std::string::npos) << menu;
    ASSERT_NE(link, std::string::npos) << menu;
    // The menu holds both groups, and their order is what counts: spelling entries stand above the
    // link's.
    EXPECT_LT(spelling, link);
    EXPECT_EQ(menu.rfind("quick", 0), 0u) << "the suggestion comes first";
}

TEST_F(DocHintsTest, MenuKeepsOffTheWordsLines) {
    TDoc& doc = OpenEnglish("the qwick fox");
    RightClick(doc, PointAt(doc, 0, 6));
    ASSERT_NE(LastCompositePopup(), nullptr);
    TLine& line = *doc.Par(0).Lines.front();
    // The popup's position is in screen coordinates, so the line's top goes from the document to
    // the window and from there to the screen.
    const TPoint lineTop = Form(doc).Native().ClientToScreen(Form(doc).DocToWindow({0, LineTopY(doc, line)}));
    EXPECT_GE(LastCompositePopup()->Native().PopupPosition().Y, lineTop.Y + 1) << "below the word's line";
}

class TwoDictionariesTest : public DocHintsTest {
protected:
    void SetUp() override {
        // Filled before the base SetUp, which passes the list on when it loads the words.
        Dictionaries = {"Mine.tlx", "Work & Play.tlx"};
        DocHintsTest::SetUp();
    }
};

TEST_F(TwoDictionariesTest, AddToDictionaryOpensASubmenuOfBoth) {
    TDoc& doc = OpenEnglish("the qwick fox");
    RightClick(doc, PointAt(doc, 0, 6));
    const std::string menu = Dump();
    // The dump indents submenu items by two spaces. Names lose their extension, and the ampersand
    // is doubled because a single one in a caption marks the access key.
    EXPECT_NE(menu.find("&Add to Dictionary\n  Mine\n  Work && Play\n"), std::string::npos) << menu;
    EXPECT_NE(menu.find("&Edit Dictionary\n  Mine"), std::string::npos) << menu;
    ASSERT_TRUE(Click("&Add to Dictionary", "Work && Play"));
    TSpellchecker* checker = GetSpellcheckManager().FindSpellchecker(1033, false);
    ASSERT_NE(checker, nullptr);
    // The word was unknown when the menu opened, so being correct now shows that the click reached
    // the checker's dictionary.
    EXPECT_EQ(checker->CheckWord("qwick", nullptr, false, nullptr, 1033), kWordCorrect);
}

TEST_F(DocHintsTest, AutoCorrectEntryLearnsTheReplacement) {
    TDoc& doc = OpenEnglish("the qwick fox");
    RightClick(doc, PointAt(doc, 0, 6));
    ASSERT_TRUE(Click("Add to AutoCo&rrect", "quick")) << Dump();
    const TAutocorrectLangOptions& options = AutocorrectManager().LangOptions(1033);
    // The index is negative when no entry exists for the word, hence the check before the pair is
    // read.
    const int32_t entry = FindReplacement(options, "qwick");
    ASSERT_GE(entry, 0);
    EXPECT_EQ(WideToUtf8(GetPair(options, entry).Wide), "quick");
    EXPECT_EQ(Text(doc, 0), "the qwick fox") << "the document is left as it is";
}

TEST_F(DocHintsTest, LanguageEntryGivesTheWordAloneThatLanguage) {
    // Puts the language into the history before the menu is built, so that the submenu has an
    // entry for it.
    GetLangManager().AddToHistory(1031);
    TDoc& doc = OpenEnglish("the qwick fox");
    RightClick(doc, PointAt(doc, 0, 6));
    ASSERT_TRUE(Click("&Language", EscapeMenuCaption(GetLangManager().LanguageName(1031)))) << Dump();
    // "qwick" covers offsets 4 to 8; offsets 1 and 11 below lie in the words before and after it.
    EXPECT_EQ(doc.LanguageAt(0, 5), 1031);
    EXPECT_EQ(doc.LanguageAt(0, 1), 1033) << "the words around keep theirs";
    EXPECT_EQ(doc.LanguageAt(0, 11), 1033);
    ASSERT_FALSE(UndoList(doc).empty());
    EXPECT_EQ(OperationNames[UndoList(doc).back()->NameIndex], std::string("change language"));
    // The history belongs to the shared manager, so it is emptied again for the tests that follow.
    GetLangManager().ClearHistory();
}

TEST_F(DocHintsTest, OneDictionaryEditsWithAnEllipsis) {
    Dictionaries = {"Mine.tlx"};
    // SetUp has already loaded the module with an empty list, so it is freed and loaded again with
    // the one dictionary.
    FreeSpellcheckModule();
    English(kWords, Dictionaries);
    TDoc& doc = OpenEnglish("the qwick fox");
    RightClick(doc, PointAt(doc, 0, 6));
    // With a single dictionary there is nothing to choose, so the entry stands by itself and not
    // as a submenu.
    EXPECT_NE(Dump().find("&Edit Dictionary..."), std::string::npos) << Dump();
}

} // namespace
