/*
 * Checks the date and time formats that each language offers, from the stored settings through to
 * the two dialogs. Formats are known by number: 0 and 1 are the regional ones, then come the
 * language's other dates, then its times. Stored entries are read into a format info object, which
 * replaces numbers out of range, and the modified languages are written back. The dialog tests
 * work the forms through their controls and look at the lists, the buttons or the settings
 * afterwards. The fixture pins the user's locale because the regional formats belong to that
 * locale alone.
 */
#include "language/DateTimeDialogs.h"
#include "language/DateTimeFormats.h"

#include "foundation/dialogs/StrEdit.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/text/LocaleDates.h"
#include "foundation/ui/MessageBoxes.h"
#include "language/OverusedWordsForm.h"
#include "platform/Environment.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int32_t kEnglishUS = 0x0409;
constexpr int32_t kEnglishUK = 0x0809;
constexpr int32_t kFrench = 0x040C;
constexpr int32_t kGerman = 0x0407;

// A moment that cannot be encoded is reported as a failure, and 0 is returned. EXPECT is used
// because the ASSERT macros return without a value and so cannot stand in a function that returns
// one.
TDateTime At(int year, int month, int day, int hour = 0, int minute = 0) {
    TDateParts p;
    p.Year = year;
    p.Month = month;
    p.Day = day;
    p.Hour = hour;
    p.Minute = minute;
    TDateTime out = 0;
    EXPECT_TRUE(TryEncodeDateTime(p, out));
    return out;
}

// Keeps just the format numbers, so that lists can be searched without regard to their pictures.
std::vector<int32_t> Indexes(const std::vector<TDateTimeFormatRow>& rows) {
    std::vector<int32_t> out;
    for (const TDateTimeFormatRow& r : rows)
        out.push_back(r.Index);
    return out;
}

// The user's locale is pinned for each test, and the settings come back as
// they were.
class DateTimeFormatsTest : public SharedServicesTest {
protected:
    // With en-GB pinned, kEnglishUK is the language that owns formats 0 and 1. The settings are
    // copied first and then emptied, so the tests start from built-in choices whatever was set
    // before.
    void SetUp() override {
        SharedServicesTest::SetUp();
        platform::SetUserLocaleTagOverride("en-GB");
        m_saved = Options();
        Options().DateTimeFormats.clear();
        Options().LastUsedDateTimeCaseFormat = 0;
        Options().UpdDtTm = false;
    }
    // The hooks go first, since the functions that tests install refer to their local variables.
    void TearDown() override {
        SetDialogFormScript(nullptr);
        SetMessageDialog(nullptr);
        Options() = m_saved;
        platform::SetUserLocaleTagOverride("");
        SharedServicesTest::TearDown();
    }

private:
    TOptions m_saved;
};

TEST_F(DateTimeFormatsTest, NewLanguagesTakeTheirSetsDefaults) {
    struct Case {
        int32_t Language;
        // Dates counts the two regional formats too, so it is also the number of the first time
        // format: 18 for German, whose times are 18 to 21, and 28 for French, whose times are 28
        // to 30. All is one more than the last number.
        int32_t Date, Time, Last, Dates, All;
    };
    for (const Case& c : std::vector<Case>{
             {kEnglishUK, 0, 18, 0, 18, 22}, // the user's default locale keeps the regional formats
             {kGerman, 2, 18, 2, 18, 22},
             {kEnglishUS, 2, 18, 2, 18, 22},
             {kFrench, 2, 28, 2, 28, 31},
             {0x080C, 2, 28, 2, 28, 31}, // every French locale
         }) {
        SCOPED_TRACE(c.Language);
        TDateTimeFormatInfo info;
        TLangDateTimeFormatInfo& lang = info.GetLangFormatInfo(c.Language);
        EXPECT_EQ(lang.DefaultDateFormat, c.Date);
        EXPECT_EQ(lang.DefaultTimeFormat, c.Time);
        EXPECT_EQ(lang.LastUsedFormat, c.Last);
        EXPECT_FALSE(lang.Modified);
        EXPECT_EQ(DateFormatCount(c.Language), c.Dates);
        EXPECT_EQ(AllFormatCount(c.Language), c.All);
        // Asking for a language creates its entry when there is none, and later calls must find
        // that one. The addresses are compared, since a second entry with the same values would
        // lose changes made to the first.
        EXPECT_EQ(&info.GetLangFormatInfo(c.Language), &lang) << "asked again, the same entry";
    }
    EXPECT_EQ(BuiltInDateTimeFormat(kEnglishUS, 2), "MMMM dd, yyyy");
    EXPECT_EQ(BuiltInDateTimeFormat(kFrench, 30), "hh 'h' mm");
    // 22 is the first number past the German formats, and the answer is an empty picture, not a
    // failure.
    EXPECT_EQ(BuiltInDateTimeFormat(kGerman, 22), "");
}

TEST_F(DateTimeFormatsTest, StoredChoicesAreCheckedWhenRead) {
    struct Case {
        TDateTimeFormatEntry Stored;
        int32_t Date, Time, Last;
        size_t OverrideCount;
        const char* Why;
    };
    // The fields stored are language, date, time, last used, overrides and the modified flag. In
    // the first row the time 3 is not within 18 to 21 and becomes 18, and the last used 40 is past
    // 21 and becomes the default date, 4. In the last row 28 is a time and 27 a date, so both
    // defaults change to 2 and 28, and 31 is one past the end, so the last used becomes 2.
    for (const Case& c : std::vector<Case>{
             {{kGerman, 4, 3, 40, "", true}, 4, 18, 4, 22, "time 3 and last 40 out of range"},
             {{kGerman, 1, 19, 0, "", true}, 2, 19, 2, 22, "regional formats belong to the default locale"},
             {{kEnglishUK, 1, 21, 1, "", true}, 1, 21, 1, 22, "the default locale keeps them"},
             {{kFrench, 27, 30, 30, "", true}, 27, 30, 30, 31, "the last French formats"},
             {{kFrench, 28, 27, 31, "", true}, 2, 28, 2, 31, "a time as date, a date as time"},
         }) {
        SCOPED_TRACE(c.Why);
        Options().DateTimeFormats = {c.Stored};
        TDateTimeFormatInfo info = ReadDateTimeFormats(Options());
        ASSERT_EQ(info.LanguageInfos.size(), 1u);
        const TLangDateTimeFormatInfo& lang = *info.LanguageInfos[0];
        EXPECT_EQ(lang.DefaultDateFormat, c.Date);
        EXPECT_EQ(lang.DefaultTimeFormat, c.Time);
        EXPECT_EQ(lang.LastUsedFormat, c.Last);
        EXPECT_EQ(lang.Overrides.size(), c.OverrideCount);
        EXPECT_TRUE(lang.Modified) << "read back, so written back";
    }
}

TEST_F(DateTimeFormatsTest, OverridesAreCutOrFilledToOneEntryPerFormat) {
    std::string many;
    // Thirty entries go in, joined by line breaks, and the first 22 stay, so the last one kept is
    // "p21".
    for (int i = 0; i < 30; ++i)
        many += (i ? "\r\n" : "") + std::string("p") + std::to_string(i);
    TLangDateTimeFormatInfo cut(kGerman, many, -1, -1, -1);
    ASSERT_EQ(cut.Overrides.size(), 22u);
    EXPECT_EQ(cut.Overrides[21], "p21");
    // The place in the text is the format's number: two empty lines stand for formats 0 and 1, and
    // the picture after them is for format 2. The three -1 values leave the choices to the
    // language's defaults.
    TLangDateTimeFormatInfo filled(kGerman, "\r\n\r\nd.M.yy", -1, -1, -1);
    ASSERT_EQ(filled.Overrides.size(), 22u);
    EXPECT_EQ(filled.Picture(2), "d.M.yy");
    EXPECT_EQ(filled.Picture(3), "dd/MM/yy") << "empty entries show the built-in picture";
    EXPECT_TRUE(filled.HasOverrides());
    // Writing the overrides as text and reading that text again must give the same list, empty
    // entries included.
    EXPECT_EQ(TLangDateTimeFormatInfo(kGerman, filled.OverridesText(), -1, -1, -1).Overrides, filled.Overrides);
}

TEST_F(DateTimeFormatsTest, OnlyModifiedLanguagesGoBackToTheSettings) {
    Options().DateTimeFormats = {{kGerman, 3, 19, 5, "a\r\n\r\nb", true}};
    TDateTimeFormatInfo info = ReadDateTimeFormats(Options());
    info.GetLangFormatInfo(kFrench); // looked at only
    TLangDateTimeFormatInfo& us = info.GetLangFormatInfo(kEnglishUS);
    // The entry is changed directly here, so the flag has to be set by hand as well. Without it
    // this language would be left out like the French one.
    us.DefaultTimeFormat = 20;
    us.Modified = true;
    info.CaseFormat = 4;
    info.UpdateAutomatically = true;
    WriteDateTimeFormats(info, Options());
    ASSERT_EQ(Options().DateTimeFormats.size(), 2u);
    EXPECT_EQ(Options().DateTimeFormats[0].Lang, kGerman);
    EXPECT_EQ(Options().DateTimeFormats[0].LastDateFmt, 5);
    // The first three overrides come back with their line breaks. The eight characters are "a", a
    // break, the break of the empty entry, "b" and its break.
    EXPECT_EQ(Options().DateTimeFormats[0].Overrides.substr(0, 8), "a\r\n\r\nb\r\n");
    EXPECT_EQ(Options().DateTimeFormats[1].Lang, kEnglishUS);
    EXPECT_EQ(Options().DateTimeFormats[1].DefTimeFmt, 20);
    EXPECT_EQ(Options().LastUsedDateTimeCaseFormat, 4);
    EXPECT_TRUE(Options().UpdDtTm);

    // A copy checks every entry again and keeps the flags, not the options.
    TDateTimeFormatInfo copy;
    // 2 is a date, so the copy puts the German default time, 18, in its place. The entries keep
    // their order: German, French, US English. The case choice 4 set above does not come across,
    // and the copy keeps 0.
    info.LanguageInfos[0]->DefaultTimeFormat = 2;
    copy.CopyFrom(info);
    ASSERT_EQ(copy.LanguageInfos.size(), 3u);
    EXPECT_EQ(copy.LanguageInfos[0]->DefaultTimeFormat, 18);
    EXPECT_FALSE(copy.LanguageInfos[1]->Modified);
    EXPECT_EQ(copy.CaseFormat, 0);

    // Two sections of one language: the lower-numbered one counts.
    Options().DateTimeFormats = {{kGerman, 3, -1, -1, "", true}, {kGerman, 4, -1, -1, "", true}};
    EXPECT_EQ(ReadDateTimeFormats(Options()).GetLangFormatInfo(kGerman).DefaultDateFormat, 3);
}

TEST_F(DateTimeFormatsTest, ListsTheKindsAskedFor) {
    TDateTimeFormatInfo info;
    struct Case {
        int32_t Language;
        uint8_t Kinds;
        size_t Rows;
        int32_t First;
    };
    // For a language other than the user's own the two regional rows are left out: German has 22 -
    // 2 = 20 rows, 16 dates and 4 times, and French 31 - 2 = 29. The first row then has number 2,
    // so a row's place and its format number differ.
    for (const Case& c : std::vector<Case>{{kEnglishUK, kListDateFormats | kListTimeFormats, 22, 0},
                                           {kGerman, kListDateFormats | kListTimeFormats, 20, 2},
                                           {kGerman, kListDateFormats, 16, 2},
                                           {kGerman, kListTimeFormats, 4, 18},
                                           {kFrench, kListTimeFormats, 3, 28},
                                           {kFrench, kListDateFormats | kListTimeFormats, 29, 2}}) {
        SCOPED_TRACE(c.Language);
        const auto rows = ListDateTimeFormats(info.GetLangFormatInfo(c.Language), c.Kinds, false);
        ASSERT_EQ(rows.size(), c.Rows);
        EXPECT_EQ(rows.front().Index, c.First);
    }
}

TEST_F(DateTimeFormatsTest, DroppingDuplicatesComparesTheWrittenMoment) {
    // Two pictures that differ only in "d" and "dd" write alike from the 10th on.
    TDateTimeFormatInfo info;
    TLangDateTimeFormatInfo& de = info.GetLangFormatInfo(kGerman);
    // Format 3 is "dd/MM/yy". On the 2nd the two pictures write 2/02/21 and 02/02/21 and both
    // stay. On the 12th both write 12/02/21, and the later row is dropped.
    de.Overrides[2] = "d/MM/yy";
    auto dates = [&](TDateTime moment) { return Indexes(ListDateTimeFormats(de, kListDateFormats, true, moment)); };
    const std::vector<int32_t> early = dates(At(2021, 2, 2));
    const std::vector<int32_t> late = dates(At(2021, 2, 12));
    EXPECT_NE(std::find(early.begin(), early.end(), 3), early.end());
    EXPECT_EQ(std::find(late.begin(), late.end(), 3), late.end());
    EXPECT_EQ(late.front(), 2) << "the first of equal pictures stays";

    // The regional short date of a French user writes as format 4 does.
    platform::SetUserLocaleTagOverride("fr-FR");
    // With the user now French, the French list has the regional rows. The picture is checked
    // first because the loss of row 4 below depends on the regional date being written the same
    // way.
    std::string shortDate;
    GetLocaleString(kLocaleUserDefault, TLocaleInfo::ShortDate, shortDate);
    ASSERT_EQ(shortDate, "dd/MM/yyyy");
    TDateTimeFormatInfo fr;
    const auto rows = Indexes(ListDateTimeFormats(fr.GetLangFormatInfo(kFrench), kListDateFormats, true, At(2021, 2, 2)));
    EXPECT_EQ(rows.front(), 0);
    EXPECT_EQ(std::find(rows.begin(), rows.end(), 4), rows.end());
}

TEST_F(DateTimeFormatsTest, CaseChoicesAndTheFieldInstruction) {
    std::string text;
    FormatLocaleDateTime("dddd d MMMM yyyy", kFrench, text, At(2021, 2, 2));
    ASSERT_EQ(text, "mardi 2 février 2021");
    // The numbers are those of the dialog's case list: 0 leaves the text alone, 1 is all capitals,
    // 2 all small letters, 3 a capital on the first letter, 4 a capital on each word. The accented
    // letters must change as well.
    EXPECT_EQ(ApplyDateCase(text, 0), "mardi 2 février 2021");
    EXPECT_EQ(ApplyDateCase(text, 1), "MARDI 2 FÉVRIER 2021");
    EXPECT_EQ(ApplyDateCase(text, 2), "mardi 2 février 2021");
    EXPECT_EQ(ApplyDateCase(text, 3), "Mardi 2 février 2021");
    EXPECT_EQ(ApplyDateCase(text, 4), "Mardi 2 Février 2021");
    EXPECT_EQ(ApplyDateCase("12-dec.-21", 4), "12-Dec.-21") << "a hyphen and a full stop end words";

    // The picture stands in quotes after the date switch, and a case choice other than 0 adds a
    // switch of its own. A quote or backslash inside the picture gets a backslash in front, so the
    // third picture, "x\" d, becomes \"x\\\" d within its quotes.
    EXPECT_EQ(DateTimeFieldInstruction("'le' d MMMM", 0), "\\@ \"'le' d MMMM\"");
    EXPECT_EQ(DateTimeFieldInstruction("HH:mm", 3), "\\@ \"HH:mm\" \\* FirstCap");
    EXPECT_EQ(DateTimeFieldInstruction("\"x\\\" d", 4), "\\@ \"\\\"x\\\\\\\" d\" \\* Caps");
    std::string expanded;
    ExpandLocaleFormatTokens("ddddd", expanded);
    EXPECT_EQ(DateTimeFieldInstruction("ddddd", 1), "\\@ \"" + expanded + "\" \\* Upper")
        << "the regional picture is written out, so the field keeps it on another machine";
}

// --- The dialogs ------------------------------------------------------------------

TDlgButton& Ok(TStdDlgForm& form) { return *form.ButtonRow->ButtonsByKind[kDlgOK]; }

// Finds the list row that shows a format. The two differ when the regional rows are missing:
// German format 2 is row 0. The answer is -1 for a format that is not listed.
int RowOf(const TDateTimeForm& form, int32_t index) {
    for (size_t r = 0; r < form.RowFormats.size(); ++r)
        if (form.RowFormats[r].Index == index)
            return int(r);
    return -1;
}

// The refresh is called by hand after the row is set, so that the buttons and texts follow the new
// choice before a test looks at them.
void Pick(TDateTimeForm& form, int32_t index) {
    form.FmtLstBx->SetItemIndex(RowOf(form, index));
    form.RefreshFormats();
}

// The language id is kept as the data of the list item, so the search does not depend on the
// displayed name or its place.
int LanguageItem(const TDateTimeForm& form, int32_t language) {
    for (int i = 0; i < form.LangCmbBx->ItemCount(); ++i)
        if (form.LangCmbBx->ItemData(i) == language)
            return i;
    return -1;
}

TEST_F(DateTimeFormatsTest, DialogOpensOnTheLanguagesLastFormat) {
    Options().DateTimeFormats = {{kGerman, -1, -1, 7, "", true}, {kEnglishUK, -1, -1, 20, "", true}};
    Options().LastUsedDateTimeCaseFormat = 2;
    Options().UpdDtTm = true;
    TDateTimeForm form(kGerman);
    EXPECT_EQ(form.Caption(), "Date & Time");
    EXPECT_EQ(form.HelpContext(), 8000);
    EXPECT_EQ(form.SelectedLanguage(), kGerman);
    EXPECT_EQ(form.SelectedFormat(), 7);
    EXPECT_EQ(form.RowFormats.front().Index, 2) << "no regional rows for another language";
    EXPECT_EQ(form.CaseLstBx->ItemIndex(), 2);
    EXPECT_TRUE(form.AutoUpdateChkBx->Checked());
    // The hint depends on the point under the mouse: near the left edge it explains the mark of a
    // default format, and further right it names a regional format. Row 0 is format 2 here, the
    // default date, and it has no regional name.
    EXPECT_EQ(form.ListHint(5, 0), "Default date format for the selected language");
    EXPECT_EQ(form.ListHint(20, 0), "");

    TDateTimeForm unlisted(0x7777);
    EXPECT_EQ(unlisted.SelectedLanguage(), kEnglishUK) << "a language not listed: the user's own";
    EXPECT_EQ(unlisted.SelectedFormat(), 20);
    EXPECT_EQ(unlisted.RowFormats.front().Index, 0);
    // The list opened on format 20, near its end, and may have scrolled. It is moved back to the
    // top so that height 0 means format 0 and height 16 the row below it.
    unlisted.FmtLstBx->SetTopIndex(0);
    EXPECT_EQ(unlisted.ListHint(5, 0), "Default date format for the selected language");
    EXPECT_EQ(unlisted.ListHint(20, 0), "\"Short Date\" format from the Windows Regional Settings");
    EXPECT_EQ(unlisted.ListHint(20, 16), "\"Long Date\" format from the Windows Regional Settings");

    // A regional format stored for a language that no longer owns it.
    Options().DateTimeFormats = {{kGerman, -1, -1, 1, "", true}};
    platform::SetUserLocaleTagOverride("en-GB");
    TDateTimeForm fallen(kGerman);
    // The stored format 1 belongs to the user's own locale, so German falls back to its default
    // date, format 2, which is row 0 of its list.
    EXPECT_EQ(fallen.FmtLstBx->ItemIndex(), 0);
}

TEST_F(DateTimeFormatsTest, DialogButtonsFollowTheSelectedRow) {
    TDateTimeForm form(kEnglishUK);
    struct Step {
        int32_t Format;
        bool Time, DefDate, DefTime, Edit;
    };
    // The rows stand at the borders between the kinds: 0 and 1 are regional and cannot be edited,
    // 2 and 17 are the first and last of the other dates, 18 and 21 the first and last times.
    // Restore stays off throughout, as nothing has been overridden.
    for (const Step& s : std::vector<Step>{{0, false, true, false, false},
                                           {1, false, true, false, false},
                                           {2, false, true, false, true},
                                           {17, false, true, false, true},
                                           {18, true, false, true, true},
                                           {21, true, false, true, true}}) {
        SCOPED_TRACE(s.Format);
        Pick(form, s.Format);
        EXPECT_EQ(form.TimeRowSelected, s.Time);
        EXPECT_EQ(form.DefDateFmtBtn->Enabled(), s.DefDate);
        EXPECT_EQ(form.DefTimeFmtBtn->Enabled(), s.DefTime);
        EXPECT_EQ(form.EditBtn->Enabled(), s.Edit);
        EXPECT_FALSE(form.RestoreBtn->Enabled());
    }
}

TEST_F(DateTimeFormatsTest, RowsShowTheDialogsMomentInTheChosenCase) {
    TDateTimeForm form(kFrench);
    // A fixed moment makes the row texts predictable. It is set before the first refresh that the
    // test looks at.
    form.DialogTime = At(2021, 2, 2);
    Pick(form, 9);
    form.CaseLstBx->SetItemIndex(3);
    form.RefreshFormats();
    EXPECT_EQ(form.RowTexts[size_t(RowOf(form, 9))], "Mardi 2 février 2021");
    form.CaseLstBx->SetItemIndex(4);
    form.RefreshFormats();
    EXPECT_EQ(form.RowTexts[size_t(RowOf(form, 9))], "Mardi 2 Février 2021");
    form.CaseLstBx->SetItemIndex(1);
    form.RefreshFormats();
    EXPECT_EQ(form.RowTexts[size_t(RowOf(form, 9))], "MARDI 2 FÉVRIER 2021");
    EXPECT_EQ(form.RowFormats.size(), 29u);

    // Another language lists its own set.
    form.LangCmbBx->SetItemIndex(LanguageItem(form, kGerman));
    // The handler is called directly, as a choice by the user would call it; it is what fills the
    // list again for the new language.
    form.LangCmbBx->OnChange(form.LangCmbBx);
    EXPECT_EQ(form.RowFormats.size(), 20u);
    EXPECT_EQ(form.LangInfo->Language, kGerman);
}

TEST_F(DateTimeFormatsTest, OkTakesEveryChangeAndCancelNone) {
    const auto before = Options().DateTimeFormats;
    // Makes the same changes for both ways of closing: two defaults for the language the dialog
    // opens on, then another language, a format there, the case and the automatic update.
    auto change = [](TDateTimeForm& form) {
        Pick(form, 5);
        form.DefDateFmtBtnClick();
        Pick(form, 19);
        form.DefTimeFmtBtnClick();
        form.LangCmbBx->SetItemIndex(LanguageItem(form, kFrench));
        form.LangCmbBx->OnChange(form.LangCmbBx);
        Pick(form, 12);
        form.CaseLstBx->SetItemIndex(4);
        form.AutoUpdateChkBx->SetChecked(true);
    };
    // The script returns 2 without a click on OK. The defaults changed in the form must then not
    // reach the settings, and the caller's language must stay as it was.
    SetDialogFormScript([&](platform::TForm& f) {
        change(dynamic_cast<TDateTimeForm&>(f));
        return uint16_t(2);
    });
    int32_t language = kGerman;
    EXPECT_FALSE(ShowDateTimeDialog(language));
    EXPECT_EQ(language, kGerman);
    EXPECT_EQ(Options().DateTimeFormats, before);
    EXPECT_FALSE(Options().UpdDtTm);

    SetDialogFormScript([&](platform::TForm& f) {
        auto& form = dynamic_cast<TDateTimeForm&>(f);
        change(form);
        Ok(form).Click();
        return form.ModalResult();
    });
    EXPECT_TRUE(ShowDateTimeDialog(language));
    EXPECT_EQ(language, kFrench);
    // The settings are read again through the usual path, so this checks what was stored and not
    // what the form held. The French format selected when OK was clicked has become that
    // language's last used one.
    TDateTimeFormatInfo info = ReadDateTimeFormats(Options());
    EXPECT_EQ(info.GetLangFormatInfo(kGerman).DefaultDateFormat, 5);
    EXPECT_EQ(info.GetLangFormatInfo(kGerman).DefaultTimeFormat, 19);
    EXPECT_EQ(info.GetLangFormatInfo(kFrench).LastUsedFormat, 12);
    EXPECT_EQ(info.CaseFormat, 4);
    EXPECT_TRUE(info.UpdateAutomatically);
}

TEST_F(DateTimeFormatsTest, EditAndRestorePictures) {
    std::vector<std::string> asked;
    // The answer depends on how many questions came before: No to the first, Yes to the next.
    SetMessageDialog([&](const TShownMessage& m) {
        asked.push_back(m.Text);
        return TMessageAnswer(asked.size() == 1 ? kResultNo : kResultYes);
    });
    // The script refers to this variable and does not copy it, so changing the text below changes
    // what the editor is given the next time it opens.
    std::string typed = "yyyy-MM-dd";
    SetDialogFormScript([&](platform::TForm& f) {
        auto& edit = dynamic_cast<TEditDateFmtForm&>(f);
        edit.FormatEdt->SetText(typed);
        Ok(edit).Click();
        return edit.ModalResult();
    });
    TDateTimeForm form(kGerman);
    // The built-in picture of format 4 is "yyyy-MM-dd", the same text the editor types first. OK
    // on an unchanged picture must leave the overrides empty.
    Pick(form, 4);
    form.EditBtnClick();
    EXPECT_FALSE(form.LangInfo->HasOverrides()) << "the unchanged picture makes no override";
    typed = "'am' d.M.";
    form.EditBtnClick();
    EXPECT_EQ(form.LangInfo->Overrides[4], "'am' d.M.");
    EXPECT_EQ(form.RowFormats[size_t(RowOf(form, 4))].Picture, "'am' d.M.");
    EXPECT_TRUE(form.RestoreBtn->Enabled());

    // The first question is answered No and the override stays. The second call asks again, gets
    // Yes, and the built-in picture returns to the row.
    form.RestoreBtnClick(); // No
    EXPECT_TRUE(form.LangInfo->HasOverrides());
    form.RestoreBtnClick(); // Yes
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], "Do you want to restore the original date/time formats for the selected language?");
    EXPECT_FALSE(form.LangInfo->HasOverrides());
    EXPECT_EQ(form.RowFormats[size_t(RowOf(form, 4))].Picture, "yyyy-MM-dd");
    EXPECT_FALSE(form.RestoreBtn->Enabled());
}

TEST_F(DateTimeFormatsTest, TheEditorRefusesAnEmptyPicture) {
    std::vector<std::string> shown;
    SetMessageDialog([&](const TShownMessage& m) {
        shown.push_back(m.Text);
        return TMessageAnswer(kResultOK);
    });
    TEditDateFmtForm form("HH:mm", true, kGerman);
    // The preview writes this moment, so its text can be known in advance.
    form.PreviewTime = At(2021, 2, 2, 9, 5);
    form.FormatEdt->SetText("H:mm 'Uhr'");
    EXPECT_EQ(form.PreviewEdt->Text(), "9:05 Uhr");
    EXPECT_EQ(form.LegendMemo->Text().substr(0, 2), "h\t") << "the time legend starts at the hours";
    form.FormatEdt->SetText("");
    EXPECT_EQ(form.PreviewEdt->Text(), "");
    Ok(form).Click();
    // 0 means that the form is still open: OK showed the message and did not close it.
    EXPECT_EQ(form.ModalResult(), 0);
    EXPECT_EQ(shown, std::vector<std::string>{"Please specify a non-blank format."});
    form.FormatEdt->SetText("  ");
    Ok(form).Click();
    EXPECT_EQ(form.ModalResult(), 1) << "spaces are a picture";
    // The box cuts its text to 100 characters.
    form.FormatEdt->SetText(std::string(120, 'd'));
    EXPECT_EQ(form.FormatEdt->Text().size(), 100u);

    // The preview of a picture in a language beyond ASCII shows its letters.
    TEditDateFmtForm french("d MMMM", false, 1036);
    french.PreviewTime = At(2021, 12, 1, 9, 5);
    french.FormatEdt->SetWideText(u"d MMMM '\u00E0' H'h'");
    // The French preview writes the first of a month as "1er", and the quoted letters pass through
    // as typed, the accented one included.
    EXPECT_EQ(french.PreviewEdt->WideText(), u"1er d\u00E9cembre \u00E0 9h");

    // The full legend puts the dates first, then the times, then a note. The searches below look
    // at the two places where the parts meet, with the blank lines between them.
    const std::string full = DateTimeLegend(false);
    EXPECT_EQ(full.substr(0, 2), "d\t");
    EXPECT_NE(full.find("(e.g. \"2008\",\n\tor \"2017\").\n\n\nh\t"), std::string::npos);
    EXPECT_NE(full.find("AM or PM.\n\n\nNote that"), std::string::npos);
}

} // namespace
