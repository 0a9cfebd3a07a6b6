// List numbers and bullets of RTF files: what each paragraph's label shows
// once the file is open, and how the text and RTF writers spell them out.

#include "FilesTestSupport.h"

#include "document/Page.h"
#include "editing/EditingStartup.h"
#include "editing/ListNumbers.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "editing/Primitives.h"
#include "files/FilesStartup.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// One list level of an RTF list table. In `text` "%0" to "%8" stand for
// the numbers of levels 1 to 9.
std::string Level(int nfc, int start, const std::string& text, const std::string& extra = "") {
    std::string escaped;
    int length = 0;
    for (size_t i = 0; i < text.size(); ++i, ++length) {
        if (text[i] == '%') {
            escaped += "\\'0" + std::string(1, text[++i]);
        } else if (text[i] == '\\') {
            // A control word stands for one character: "\u8226 ?".
            const size_t end = text.find('?', i);
            escaped += text.substr(i, end + 1 - i);
            i = end;
        } else {
            escaped += text[i];
        }
    }
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "\\'%02x", length);
    return "{\\listlevel\\levelnfc" + std::to_string(nfc) + "\\levelstartat" + std::to_string(start) + extra +
           "{\\leveltext" + prefix + escaped + ";}{\\levelnumbers;}}";
}

// A document with one list of the levels (list 1; a level the list does
// not give counts from 1 in decimal), then the body.
std::string ListDocument(const std::string& levels, const std::string& body, const std::string& styles = "") {
    return "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}" + styles + "{\\*\\listtable{\\list\\listtemplateid1" +
           levels + "\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}" +
           body + "}";
}

// A paragraph of list 1 at the level.
std::string Item(int level, const std::string& text) {
    return "\\pard\\ls1\\ilvl" + std::to_string(level) + " " + text + "\\par ";
}

// Each main-text paragraph as its label's characters, "|" and its text.
std::vector<std::string> Labelled(TDoc& doc) {
    std::vector<std::string> lines;
    for (int32_t p = 0; p < doc.StoryCounts[kStoryMain]; ++p) {
        TPar& par = doc.Par(p);
        std::string label;
        if (par.ListMarker) {
            par.ListMarker->BuildWideText();
            for (int32_t i = 0; i < par.ListMarker->CharCount(); ++i) {
                const char16_t c = par.ListMarker->WideChar(i);
                label += c == u'\t' ? std::string("\\t") : c == u'\u2022' ? std::string("(bullet)")
                                                                            : std::string(1, char(c));
            }
        }
        std::string text(reinterpret_cast<const char*>(par.PlainText().Data()), static_cast<size_t>(par.CharCount()));
        while (!text.empty() && static_cast<uint8_t>(text.back()) < 32)
            text.pop_back();
        if (!label.empty() || !text.empty())
            lines.push_back(label + "|" + text);
    }
    return lines;
}

class ListNumbersTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        InstallEditing();
        InstallFileFormats();
    }

    TDoc& OpenRtf(const std::string& rtf) { return OpenMemory(rtf, kFormatRtf); }
};

TEST_F(ListNumbersTest, LabelsCountTheItemsOfEachLevel) {
    const std::string decimal = Level(0, 1, "%0.");
    struct Case {
        std::string Levels;
        std::string Body;
        std::vector<std::string> Expected;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {decimal, Item(0, "a") + Item(0, "b") + Item(0, "c"), {"1.\\t|a", "2.\\t|b", "3.\\t|c"}, "decimal"},
             {Level(1, 4, "%0)"), Item(0, "x") + Item(0, "y"), {"IV)\\t|x", "V)\\t|y"}, "upper roman from 4"},
             {Level(2, 9, "(%0)"), Item(0, "x") + Item(0, "y"), {"(ix)\\t|x", "(x)\\t|y"}, "lower roman"},
             {Level(3, 26, "%0."), Item(0, "x") + Item(0, "y"), {"Z.\\t|x", "AA.\\t|y"}, "letters go on doubled"},
             {Level(4, 1, "%0)"), Item(0, "x") + Item(0, "y"), {"a)\\t|x", "b)\\t|y"}, "lower letters"},
             {Level(22, 9, "%0"), Item(0, "x") + Item(0, "y"), {"09\\t|x", "10\\t|y"}, "a leading zero below 10"},
             {Level(5, 1, "%0"), "\\lang1033" + Item(0, "x") + Item(0, "y"), {"1st\\t|x", "2nd\\t|y"},
              "ordinals in the paragraph's language"},
             {Level(23, 1, "\\u8226 ?"), Item(0, "x") + Item(0, "y"), {"(bullet)\\t|x", "(bullet)\\t|y"},
              "bullets"},
             {Level(0, 1, "%0.", "\\levelfollow1"), Item(0, "x"), {"1. |x"}, "a blank follows"},
             {Level(0, 1, "", "\\levelfollow2"), Item(0, "x"), {"|x"}, "nothing follows an empty text: no label"},
             {decimal + Level(0, 1, "%0.%1."),
              Item(0, "a") + Item(1, "a1") + Item(1, "a2") + Item(0, "b") + Item(1, "b1"),
              {"1.\\t|a", "1.1.\\t|a1", "1.2.\\t|a2", "2.\\t|b", "2.1.\\t|b1"},
              "nested levels restart after a higher item"},
             {decimal + Level(4, 1, "%1)", "\\levelnorestart1"),
              Item(0, "a") + Item(1, "x") + Item(0, "b") + Item(1, "y"), {"1.\\t|a", "a)\\t|x", "2.\\t|b", "b)\\t|y"},
              "a level that goes on after higher items"},
             {decimal + Level(0, 1, "%1."), Item(1, "deep") + Item(0, "top") + Item(0, "next"),
              {"1.\\t|deep", "2.\\t|top", "3.\\t|next"}, "an item after deeper ones only counts as the second"},
             {Level(1, 1, "%0.") + Level(0, 1, "%0.%1", "\\levellegal1"), Item(0, "a") + Item(1, "b"),
              {"I.\\t|a", "1.1\\t|b"}, "legal numbering shows the higher level in decimal"},
             {decimal, Item(0, "a") + "\\pard\\plain\\par " + Item(0, "b"), {"1.\\t|a", "2.\\t|b"},
              "a paragraph outside the list does not restart it"}}) {
        SCOPED_TRACE(c.Why);
        TDoc& doc = OpenRtf(ListDocument(c.Levels, c.Body));
        EXPECT_EQ(Labelled(doc), c.Expected);
    }
}

TEST_F(ListNumbersTest, AListOfAStyleNumbersItsParagraphs) {
    const std::string styles = "{\\stylesheet{\\s0 Normal;}{\\s1\\ls1\\ilvl0 Numbered;}}";
    TDoc& doc = OpenRtf(ListDocument(Level(0, 1, "%0."), "\\pard\\s1 one\\par\\pard\\s1 two\\par ", styles));
    EXPECT_EQ(Labelled(doc), (std::vector<std::string>{"1.\\t|one", "2.\\t|two"}));
}

TEST_F(ListNumbersTest, AnOverrideThatRestartsCountsAnew) {
    // Override 2 of the same list starts again at 5.
    const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}{\\*\\listtable{\\list\\listtemplateid1" +
                            Level(0, 1, "%0.") + "\\listid1}}{\\*\\listoverridetable"
                            "{\\listoverride\\listid1\\listoverridecount0\\ls1}"
                            "{\\listoverride\\listid1\\listoverridecount1{\\lfolevel\\listoverridestartat"
                            "\\levelstartat5}\\ls2}}" +
                            Item(0, "a") + Item(0, "b") + "\\pard\\ls2 c\\par\\pard\\ls2 d\\par}";
    EXPECT_EQ(Labelled(OpenRtf(rtf)), (std::vector<std::string>{"1.\\t|a", "2.\\t|b", "5.\\t|c", "6.\\t|d"}));
}

TEST_F(ListNumbersTest, OverridesCountedFromZeroNumberTheirParagraphs) {
    // Some writers number their overrides from 0, paragraphs included.
    const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}{\\*\\listtable{\\list\\listtemplateid1" +
                            Level(0, 1, "%0.") + "\\listid1}}{\\*\\listoverridetable"
                            "{\\listoverride\\listid1\\listoverridecount0\\ls0}}"
                            "\\pard\\ls0 a\\par\\pard\\ls0 b\\par\\pard\\ls1 c\\par}";
    EXPECT_EQ(Labelled(OpenRtf(rtf)), (std::vector<std::string>{"1.\\t|a", "2.\\t|b", "3.\\t|c"}))
        << "the override's own number is 1 as well";
}

TEST_F(ListNumbersTest, TextAndRtfWritersSpellOutTheLabels) {
    const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}{\\*\\listtable"
                            "{\\list\\listtemplateid1" + Level(0, 1, "%0.") + "\\listid1}"
                            "{\\list\\listtemplateid2" + Level(23, 1, "\\u8226 ?") + "\\listid2}}"
                            "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}"
                            "{\\listoverride\\listid2\\listoverridecount0\\ls2}}"
                            "\\pard\\ls1 one\\par\\pard\\ls1 two\\par\\pard\\ls2 first\\par\\pard\\ls2\\par "
                            "\\pard\\plain last}";
    TDoc& doc = OpenRtf(rtf);
    EXPECT_EQ(WriteToFile(doc, "list.txt"), "1. one\r\n2. two\r\n* first\r\n* \r\nlast");
    const std::string written = WriteToFile(doc, "list.rtf", 0, nullptr, kFormatRtf);
    // The numbers' characters are 16-bit items of the label.
    EXPECT_NE(written.find("\\u49?\\u46?\\tab}"), std::string::npos) << written;
    EXPECT_NE(written.find("\\u50?\\u46?\\tab}"), std::string::npos) << written;
    EXPECT_EQ(written.find("\\u8226?\\tab}"), std::string::npos) << "a bullet is no number text";
    // Reading our own file gives the same labels.
    TDoc& again = OpenRtf(written);
    EXPECT_EQ(Labelled(again), Labelled(doc));
}

TEST_F(ListNumbersTest, RenumberingWithoutChangesKeepsTheLabels) {
    TDoc& doc = OpenRtf(ListDocument(Level(0, 1, "%0."), Item(0, "a") + Item(0, "b")));
    ASSERT_TRUE(doc.Par(1).ListMarker);
    const TPar* label = doc.Par(1).ListMarker.get();
    ASSERT_FALSE(label->Lines.empty());
    const TLine* line = label->Lines[0].get();
    RenumberLists(doc);
    EXPECT_EQ(doc.Par(1).ListMarker.get(), label);
    EXPECT_EQ(label->Lines[0].get(), line) << "an unchanged label keeps its laid-out line";

    // A new layout of the text (a switch of the view mode) keeps the labels.
    doc.DropParagraphLines();
    ASSERT_FALSE(label->Lines.empty()) << "only the numbering builds a label's lines";
    RenumberLists(doc);
    EXPECT_EQ(label->Lines[0].get(), line);

    // The label's tab follows the default tab width once the labels are laid out again.
    const int32_t end = line->Positions.back();
    doc.DefaultTabWidth *= 2;
    RelayoutListLabels(doc);
    ASSERT_FALSE(doc.Par(1).ListMarker->Lines.empty());
    EXPECT_GT(doc.Par(1).ListMarker->Lines[0]->Positions.back(), end);

    // A paragraph taken out of the list loses its label text.
    doc.Par(0).Format[kParList] = kNoAutoList;
    RenumberLists(doc);
    EXPECT_EQ(Labelled(doc), (std::vector<std::string>{"|a", "1.\\t|b"}));
    const TAutoList* list = doc.Lists.Get(doc.Par(1).Format[kParList]);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->NumberedParagraphs, (std::vector<TPar*>{&doc.Par(1)}));
}

TEST_F(ListNumbersTest, ARightAlignedNumberEndsWhereALeftAlignedOneStarts) {
    // The text starts at the left indent in both cases: the tab after the
    // number reaches the same stop.
    const auto firstTextX = [this](const std::string& justification, int32_t& shift) {
        TDoc& doc = OpenRtf(ListDocument(Level(2, 1, "%0.", justification), "\\pard\\ls1\\li1440\\fi-360 text\\par "));
        TPar& par = doc.Par(0);
        EXPECT_TRUE(par.ListMarker);
        shift = par.ListMarker ? par.ListMarker->MarkerShift : -1;
        par.RebuildLines(true, 9000);
        const TLine* label = par.ListMarker && !par.ListMarker->Lines.empty() ? par.ListMarker->Lines[0].get() : nullptr;
        RenumberLists(doc);
        EXPECT_EQ(par.ListMarker && !par.ListMarker->Lines.empty() ? par.ListMarker->Lines[0].get() : nullptr, label)
            << "renumbering again keeps the shifted label";
        return par.Lines.empty() ? -1 : par.Lines[0]->Positions.front();
    };
    int32_t leftShift = 0;
    int32_t rightShift = 0;
    const int32_t left = firstTextX("\\leveljc0", leftShift);
    const int32_t right = firstTextX("\\leveljc2", rightShift);
    EXPECT_EQ(leftShift, 0);
    EXPECT_GT(rightShift, 0) << "the width of \"i.\"";
    EXPECT_EQ(right, left);
}

// Renumbering reflows in place each item whose label changed, after the
// edit's own paragraphs have freed their lines: every page must still list
// each line that names it, in the slot the line names.
class ListLayoutTest : public ProgramFilesTest {
protected:
    // A document with a window, as the program opens one: a headless
    // document keeps no undo list.
    TDoc& OpenWithWindow(const std::string& rtf) {
        Docs.push_back(std::make_unique<TDoc>());
        TDoc& doc = *Docs.back();
        TDocOpeningOptions o;
        o.Source = kSourceMemory;
        o.Format = kFormatRtf;
        o.Buffer = reinterpret_cast<const uint8_t*>(rtf.data());
        o.Length = static_cast<int32_t>(rtf.size());
        EXPECT_TRUE(OpenDocument(doc, o));
        return doc;
    }

    // The lines of main-text paragraphs that a page does not list where they
    // say, as "paragraph/line"; empty when every line is where it says.
    static std::string MisplacedLines(TDoc& doc) {
        std::string misplaced;
        for (int32_t p = 0; p < doc.StoryCounts[kStoryMain]; ++p)
            for (const auto& line : doc.Par(p).Lines) {
                const TPage* page = line->Page;
                const bool listed = page && line->PageSlot >= 0 &&
                                    line->PageSlot < static_cast<int32_t>(page->Lines.size()) &&
                                    page->Lines[static_cast<size_t>(line->PageSlot)] == line.get();
                if (!listed)
                    misplaced += std::to_string(p) + "/" + std::to_string(line->LineIndex) + " ";
            }
        return misplaced;
    }
};

TEST_F(ListLayoutTest, AnEditThatRenumbersAndItsUndoKeepEveryLineOnItsPage) {
    std::string body = "\\pard first paragraph\\par ";
    for (const char* text : {"one", "two", "three", "four", "five", "six"})
        body += Item(0, text);
    const auto deletion = [](TDoc& doc, int32_t from, int32_t to) {
        doc.SetSelection(from, 2, TDoc::kSelReplace, 2, to);
        const uint16_t flags = 0;
        ExecuteCommand(doc, TDeleteTextArgs{&doc.Selection, nullptr, flags});
    };
    struct Case {
        const char* Why;
        std::function<void(TDoc&)> Edit;
    };
    for (const Case& c : std::vector<Case>{
             {"Enter before the first item",
              [](TDoc& doc) {
                  doc.SetCaretAt(1, 0, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
                  const char enter = '\r';
                  TMemory text;
                  text.SetData(&enter, 1);
                  const uint16_t flags = 0;
                  ExecuteCommand(doc, TInputTextArgs{&text, flags});
              }},
             {"deletion across items", [&](TDoc& doc) { deletion(doc, 1, 3); }},
             // The joined item takes the first paragraph's format with a step
             // of its own, whose undo puts the second item back in the list.
             {"deletion from a paragraph outside the list into an item", [&](TDoc& doc) { deletion(doc, 0, 2); }}}) {
        SCOPED_TRACE(c.Why);
        TDoc& doc = OpenWithWindow(ListDocument(Level(0, 1, "%0."), body));
        doc.RebuildSectionRanges();
        doc.Paginate(0, INT32_MAX, 0);
        ASSERT_EQ(MisplacedLines(doc), "");
        c.Edit(doc);
        doc.RepaginateAll();
        EXPECT_EQ(MisplacedLines(doc), "") << "after the edit";
        ASSERT_FALSE(UndoList(doc).empty());
        UndoAll(doc);
        doc.RepaginateAll();
        EXPECT_EQ(MisplacedLines(doc), "") << "after its undo";
        doc.Paginate(0, INT32_MAX, 0);
        EXPECT_EQ(MisplacedLines(doc), "") << "paginated again";
        EXPECT_EQ(Labelled(doc), (std::vector<std::string>{"|first paragraph", "1.\\t|one", "2.\\t|two", "3.\\t|three",
                                                           "4.\\t|four", "5.\\t|five", "6.\\t|six"}))
            << "the labels are back";
    }
}

} // namespace
