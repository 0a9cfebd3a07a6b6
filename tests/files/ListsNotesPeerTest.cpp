// LibreOffice reads the numbered, bulleted and outline lists and the notes
// that the list and note commands make, as we write them in RTF.

#include "FilesTestSupport.h"
#include "support/CorpusText.h"
#include "support/LibreOffice.h"

#include "document/DocScript.h"
#include "editing/EditOperations.h"
#include "editing/NoteCommands.h"
#include "editing/OperationEntry.h"
#include "files/RtfWriter.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The helpers edit through ExecuteCommand, so the lists and notes written to RTF come from
// commands and not from hand-built paragraphs. They work on Doc, which is null until the test sets
// it.
class ListsNotesPeerTest : public ProgramFilesTest {
public:
    // The document owns the list after the call; the caller keeps only its handle. Of `levels`
    // only the value 1 makes a difference: it sets SingleLevel, while the loop fills in every
    // level either way.
    TAutoListHandle AddList(bool bullets, int32_t levels) {
        auto list = std::make_unique<TAutoList>();
        list->SingleLevel = levels == 1 ? 1 : 0;
        for (int32_t level = 0; level < kListLevelCount; ++level) {
            TListLevel& l = list->Levels[static_cast<size_t>(level)];
            l.LevelParFormat[kParLeftIndent] = 360 * (level + 1);
            l.LevelParFormat[kParFirstIndent] = -360;
            if (bullets) {
                l.NumberFormat = kFormatBullet;
                l.LevelText = std::u16string(u"\u2022");
                continue;
            }
            l.NumberFormat = kFormatArabic;
            // A character whose code is a level's index stands for that level's number. Level
            // index 2 gets the codes 0, 1 and 2, each with a period after it, and shows as
            // "1.1.1.". The braces append by count, which matters because the first code is a zero
            // character.
            for (int32_t shown = 0; shown <= level; ++shown)
                l.LevelText += {static_cast<char16_t>(shown), u'.'};
        }
        return Doc->Lists.Add(std::move(list));
    }
    void ApplyTo(int32_t first, int32_t last, TAutoListHandle list) {
        // CharCount includes the paragraph mark, so the selection ends just before it: "2. Pears"
        // counts 9 and the end offset is 8.
        Doc->SetSelection(first, 0, TDoc::kSelReplace, Doc->Par(last).CharCount() - 1, last);
        ExecuteCommand(*Doc, TApplyListArgs{list});
    }
    void Type(const std::string& text) {
        TMemory memory;
        memory.SetData(text.data(), static_cast<int32_t>(text.size()));
        ExecuteCommand(*Doc, TInputTextArgs{&memory, 0});
    }
    void NoteAt(int32_t par, int32_t offset, uint8_t story, const std::string& text) {
        Doc->SetCaretAt(par, offset, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
        TInsertNote_Options options;
        options.Story = story;
        // The command has to leave the caret in the new note's text, because Type inserts at the
        // caret without placing it first.
        ExecuteCommand(*Doc, TInsertNoteArgs{&options});
        Type(text);
    }
    // Does not own the document: it points at the one Edited holds.
    TDoc* Doc = nullptr;
    // Edited as in a window: each command's refresh puts the caret where the
    // command left it.
    std::unique_ptr<TDoc> Edited;
};

} // namespace

TEST_F(ListsNotesPeerTest, LibreOfficeReadsOurListsAndNotes) {
    if (!libre_office::Installed())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    Edited = std::make_unique<TDoc>();
    Doc = Edited.get();
    BuildDocumentFromScript("par\ntext \"1. Apples\"\npar\ntext \"2. Pears\"\n"
                            "par\ntext \"- Red\"\npar\ntext \"- Green\"\n"
                            "par\ntext \"Chapter\"\npar left=720\ntext \"Section\"\npar left=1440\ntext \"Point\"\n"
                            "par left=720\ntext \"Another section\"\n"
                            "par\ntext \"Body with notes here.\"\n",
                            *Doc);
    Doc->RebuildSectionRanges();
    Doc->UpdateSectionPixelMetrics();
    Doc->RefreshAfterChange();
    Doc->SetCaretAt(0, 0, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    ApplyTo(0, 1, AddList(false, 1));
    ApplyTo(2, 3, AddList(true, 1));
    // No level is passed here. The left indents 0, 720, 1440 and 720 are expected to come out as
    // levels 1, 2, 3 and 2, although 1440 is the indent of this list's fourth level.
    ApplyTo(4, 7, AddList(false, 9));
    // Offset 9 is right after "Body with".
    NoteAt(8, 9, 1, "A footnote.");
    // CharCount is read after the first note went in, since that note's reference mark made the
    // paragraph longer. The offset then falls between the final period and the paragraph mark.
    NoteAt(8, Doc->Par(8).CharCount() - 1, 2, "An endnote.");
    Doc->RepaginateAll();

    const fs::path in = fs::path(Folder) / "in";
    const fs::path out = fs::path(Folder) / "out";
    fs::create_directories(in);
    fs::create_directories(out);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the converter opens it.
    std::ofstream(in / "lists.rtf", std::ios::binary) << WriteRtfToString(*Doc, true);
    ASSERT_TRUE(libre_office::Convert({in / "lists.rtf"}, out, "txt:Text", fs::path(Folder) / "profile"));
    // The text filter leaves note texts out; the web page has them.
    ASSERT_TRUE(libre_office::Convert({in / "lists.rtf"}, out, "html", fs::path(Folder) / "profile"));
    std::vector<std::string> lines;
    {
        std::istringstream text(ReadFile((out / "lists.txt").string()));
        for (std::string line; std::getline(text, line);) {
            const size_t start = line.find_first_not_of(" \t\r");
            // A byte order mark may precede the first text and is no blank, so it is cut off
            // before the blanks are looked for again. The npos test comes first because compare
            // throws on a position past the end.
            if (start != std::string::npos && line.compare(start, 3, "\xEF\xBB\xBF") == 0)
                line = line.substr(start + 3);
            const size_t first = line.find_first_not_of(" \t\r");
            if (first != std::string::npos)
                lines.push_back(line.substr(first, line.find_last_not_of(" \t\r") - first + 1));
        }
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"1. Apples", "2. Pears", "\xE2\x80\xA2 Red", "\xE2\x80\xA2 Green",
                                               "1. Chapter", "1.1. Section", "1.1.1. Point", "1.2. Another section",
                                               "Body with1 notes here.i"}))
        << "typed markers gone, numbers, bullets and outline levels as ours, note references numbered";
    const std::string page = ReadFile((out / "lists.html").string());
    EXPECT_NE(page.find("A footnote."), std::string::npos);
    EXPECT_NE(page.find("An endnote."), std::string::npos);
}
