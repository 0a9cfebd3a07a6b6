/*
 * Runs the date and time commands with their real handlers on a document loaded from RTF in
 * memory, and checks the text, language, fields, menus and undo that result. A test first calls
 * Open(), which loads "On " in a given language and leaves the caret behind it. It then runs a
 * command or opens a menu, and reads paragraph 0 back through Text(). Written() builds the
 * expected text from the current time with the program's own formatting routines. The choices of
 * format, letter case and field or text pass through the global Options(), which SetUp() clears
 * and TearDown() restores.
 */
#include "commands/CommandManager.h"
#include "commands/CommandsStartup.h"
#include "commands/Toolbars.h"
#include "document/CharFormats.h"
#include "document/DocWindowServices.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "editing/Operations.h"
#include "files/OpenDriver.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/text/LocaleDates.h"
#include "foundation/text/TextUtils.h"
#include "language/DateTimeDialogs.h"
#include "language/DateTimeFormats.h"
#include "language/OverusedWordsForm.h"
#include "platform/CodePage.h"
#include "platform/Environment.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <string>

namespace {

// These are Windows language identifiers. Open() writes them in decimal, as the RTF \lang word
// needs: 0x0407 becomes \lang1031.
constexpr int32_t kGerman = 0x0407;
constexpr int32_t kFrench = 0x040C;

// The program's own handlers run the date and time commands on a headless
// document made the active one; the user's locale is pinned.
class DateTimeCommandsTest : public SharedServicesTest {
protected:
    void SetUp() override {
        SharedServicesTest::SetUp();
        platform::SetUserLocaleTagOverride("en-GB");
        // The copy is taken before the clearing below, so that TearDown() gives back the settings
        // as they were.
        m_saved = Options();
        Options().DateTimeFormats.clear();
        Options().LastUsedDateTimeCaseFormat = 0;
        Options().UpdDtTm = false;
        InstallCommands();
    }
    void TearDown() override {
        SetDialogFormScript(nullptr);
        // The callback holds a bare pointer to the document, so it is replaced before the document
        // is destroyed.
        DocShellServices().ActiveDocument = [] { return static_cast<TDoc*>(nullptr); };
        m_doc.reset();
        Options() = m_saved;
        platform::SetUserLocaleTagOverride("");
        SharedServicesTest::TearDown();
    }
    // Replaces the fixture's document, so a reference returned by an earlier call is dead after
    // the next one.
    TDoc& Open(int32_t language) {
        const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\lang" + std::to_string(language) + " On \\par}";
        m_doc = std::make_unique<TDoc>();
        TDocOpeningOptions o;
        o.Source = kSourceMemory;
        o.Format = 0;
        // The buffer points into the local string, which must outlive the OpenDocument() call but
        // is gone once Open() returns.
        o.Buffer = reinterpret_cast<const uint8_t*>(rtf.data());
        o.Length = static_cast<int32_t>(rtf.size());
        EXPECT_TRUE(OpenDocument(*m_doc, o));
        TDoc* doc = m_doc.get();
        DocShellServices().ActiveDocument = [doc] { return doc; };
        // Position 3 is the end of "On ", so inserted text begins there.
        m_doc->SetCaretAt(0, 3, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
        return *m_doc;
    }
    // Leaves off the last byte, which is the paragraph's end and not text. The max() keeps an
    // empty paragraph at length 0, where -1 turned into size_t would be a huge length.
    std::string Text() const {
        const TMemory& t = m_doc->Par(0).PlainText();
        return std::string(reinterpret_cast<const char*>(t.Data()), size_t(std::max(0, t.Size() - 1)));
    }
    // The picture written now, as the paragraph holds it: code page 1252,
    // with the no-break spaces as their special-character code.
    static std::string Written(const std::string& picture, int32_t language, uint8_t caseFormat = 0) {
        // The no-break space becomes 0x0C only after the conversion to code page 1252, where it is
        // the single byte A0. In UTF-8 that byte also occurs inside other characters, such as C3
        // A0 for a small a with a grave accent, and replacing it there would break them.
        std::string text;
        FormatLocaleDateTime(picture, language, text, Now());
        text = ApplyDateCase(ReplaceAll(text, " ", "\xC2\xA0"), caseFormat);
        return ReplaceAll(platform::Utf16ToCodePage(1252, Utf8ToWide(text)), "\xA0", "\x0C");
    }

    std::unique_ptr<TDoc> m_doc;

private:
    TOptions m_saved;
};

TEST_F(DateTimeCommandsTest, InsertsTheDefaultDateAsTextInOneUndoStep) {
    TDoc& doc = Open(kGerman);
    ASSERT_TRUE(CommandManager().IsCommandEnabled(3540));
    CommandManager().ExecuteCommand(3540);
    EXPECT_EQ(Text(), "On " + Written("dd MMMM yyyy", kGerman));
    // The insertion starts at 3, so position 4 lies inside the new text.
    EXPECT_EQ(doc.LanguageAt(0, 4), kGerman);
    Undo(doc);
    EXPECT_EQ(Text(), "On ");
}

TEST_F(DateTimeCommandsTest, FormatCommandsTakeTheFormatByIndex) {
    struct Case {
        int32_t Id;
        const char* Picture;
    };
    // The format's index is the id less 4260, so 4264 takes format 4. A null picture means that
    // the command must leave the text as it was.
    for (const Case& c : std::vector<Case>{{4260 + 4, "yyyy-MM-dd"},
                                           {4260 + 9, "MMM-yy"},
                                           {4260 + 0, nullptr}, // the regional format is not German's
                                           {4260 + 22, nullptr}}) {
        SCOPED_TRACE(c.Id);
        Open(kGerman);
        CommandManager().ExecuteCommand(c.Id);
        EXPECT_EQ(Text(), "On " + (c.Picture ? Written(c.Picture, kGerman) : std::string()));
    }
    Open(kGerman);
    // The second value of an entry is the language's date format and the third its time format, so
    // 3560 uses 19 here.
    Options().DateTimeFormats = {{kGerman, -1, 19, -1, "", true}};
    Options().LastUsedDateTimeCaseFormat = 1;
    CommandManager().ExecuteCommand(3560);
    // Only the length, 11, is compared, since the seconds may change between the command and this
    // check.
    EXPECT_EQ(Text().size(), std::string("On 12:00:00").size()) << "the default time, 19";
}

TEST_F(DateTimeCommandsTest, UpdatingChoiceInsertsAFieldThatWritesTheSameText) {
    TDoc& doc = Open(kGerman);
    Options().UpdDtTm = true;
    Options().LastUsedDateTimeCaseFormat = 1;
    // The string holds one replacement picture per line, counted from 0. Seven line breaks come
    // before this one, so it replaces format 7, the date format the entry names.
    Options().DateTimeFormats = {{kGerman, 7, 20, -1, "\r\n\r\n\r\n\r\n\r\n\r\n\r\n'der' d. MMMM", true}};
    CommandManager().ExecuteCommand(3540);
    std::vector<TObjectHandle> fields = doc.FieldsByStart();
    ASSERT_EQ(fields.size(), 1u);
    const TField* field = doc.Fields.Get(fields[0]);
    EXPECT_EQ(field->Type, kFieldTypeDate);
    EXPECT_NE(field->Instruction.find("\\@ \"'der' d. MMMM\" \\* Upper"), std::string::npos) << field->Instruction;
    std::string text;
    FormatLocaleDateTime("'der' d. MMMM", kGerman, text, Now());
    // The field's text keeps ordinary spaces, so Written(), which turns them into 0x0C, would not
    // match.
    const std::string shown = platform::Utf16ToCodePage(1252, Utf8ToWide(ApplyDateCase(text, 1)));
    EXPECT_NE(Text().find(shown), std::string::npos) << Text();
    Undo(doc);
    EXPECT_EQ(Text(), "On ");

    // UpdDtTm is still on, so the time command must insert a field too. From here the test goes
    // through m_doc, because doc refers to the document just replaced.
    Open(kGerman);
    CommandManager().ExecuteCommand(3560);
    fields = m_doc->FieldsByStart();
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(m_doc->Fields.Get(fields[0])->Type, kFieldTypeTime);
}

TEST_F(DateTimeCommandsTest, TheDialogChoosesLanguageAndFormatAndCancelInsertsNothing) {
    TDoc& doc = Open(kGerman);
    SetDialogFormScript([](platform::TForm&) { return uint16_t(2); });
    CommandManager().ExecuteCommand(3520);
    EXPECT_EQ(Text(), "On ");
    EXPECT_TRUE(Options().DateTimeFormats.empty());

    // The order matters: the language is chosen first and the formats are refreshed for it, and
    // only then can a row be looked up. Rows are not format indexes, so format 16 is searched for
    // in RowFormats.
    SetDialogFormScript([](platform::TForm& f) {
        auto& form = dynamic_cast<TDateTimeForm&>(f);
        for (int i = 0; i < form.LangCmbBx->ItemCount(); ++i)
            if (form.LangCmbBx->ItemData(i) == kFrench)
                form.LangCmbBx->SetItemIndex(i);
        form.RefreshFormats();
        for (size_t r = 0; r < form.RowFormats.size(); ++r)
            if (form.RowFormats[r].Index == 16)
                form.FmtLstBx->SetItemIndex(int(r));
        form.RefreshFormats();
        form.ButtonRow->ButtonsByKind[kDlgOK]->Click();
        return form.ModalResult();
    });
    CommandManager().ExecuteCommand(3520);
    EXPECT_EQ(Text(), "On " + Written("MMMM yyyy", kFrench));
    EXPECT_EQ(doc.LanguageAt(0, 4), kFrench);
    EXPECT_EQ(ReadDateTimeFormats(Options()).GetLangFormatInfo(kFrench).LastUsedFormat, 16);
    Undo(doc);
    EXPECT_EQ(Text(), "On ");
}

TEST_F(DateTimeCommandsTest, DropDownsOfferTheLanguagesFormatsOnceWithTheDefaultFirstChosen) {
    Open(kGerman);
    Options().DateTimeFormats = {{kGerman, 7, 21, -1, "\r\n\r\n\r\n\r\n\r\ndd.MM.yyyy", true}};
    // Each row gives the command, the index of the first format offered and the number of items.
    for (const auto& [id, first, count] : std::vector<std::tuple<int32_t, int32_t, int>>{{3540, 2, 15}, {3560, 18, 4}}) {
        SCOPED_TRACE(id);
        ToolbarManager().DropDownMenuPopup(TDropDownMenu::General, id);
        TMenuItem& items = ToolbarManager().Menu(TDropDownMenu::General).Items();
        ASSERT_EQ(items.Count(), count) << "format 5 overridden to write as format 6 is offered once";
        EXPECT_EQ(items.Item(0).Tag, 4260 + first);
        // Collecting the tags makes both a missing and a second default fail. The expected ones
        // are 4260 + 7 and 4260 + 21, from the entry above.
        std::vector<int32_t> defaults;
        for (int i = 0; i < items.Count(); ++i)
            if (items.Item(i).Default)
                defaults.push_back(items.Item(i).Tag);
        EXPECT_EQ(defaults, std::vector<int32_t>{id == 3540 ? 4267 : 4281});
    }
    ToolbarManager().FreeToolbars();
}

} // namespace
