/*
 * Checks list definitions from a single level up to the table a document keeps them in. The tests
 * build lists in memory, then ask for their kind and levels, compare and copy them, and turn
 * counts into marker text. One rule runs through the queries: a single-level list answers for
 * level 0 whatever level is asked, while an outline rejects a level outside 0 to 8. Picture
 * bullets are held as object handles, which mean something only together with the document that
 * owns the object, so comparing and copying across documents needs extra arguments. The last test
 * reaches the same rules through the handles stored in paragraph formats.
 */
#include "document/AutoLists.h"
#include "document/DocObjects.h"
#include "document/Document.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The expected "1st" and "Twenty-one" are English wording, so number conversion is given this
// language explicitly.
constexpr int32_t kEnglishUS = 1033;

// Sets the format of level 0 only. The other eight levels keep the arabic default, so a query that
// looked at the wrong level would report numbers where a bullet is expected.
std::unique_ptr<TAutoList> SingleLevelList(int32_t format) {
    auto list = std::make_unique<TAutoList>();
    list->SingleLevel = 1;
    list->Levels[0].NumberFormat = format;
    return list;
}

// Placeholder characters cannot end a literal comfortably: "#1" .. "#9" stand
// for the placeholders 0 .. 8.
std::u16string LevelText(std::u16string_view pattern) {
    // The result can hold a zero character, since "#1" turns into the value 0. It is therefore
    // built and passed on as a string with a length, never as a terminated literal.
    std::u16string text;
    for (size_t i = 0; i < pattern.size(); ++i) {
        // A '#' at the very end has no digit after it and is copied as it stands. The length test
        // also keeps the increment below inside the pattern.
        if (pattern[i] == u'#' && i + 1 < pattern.size()) {
            // The increment consumes the digit, so it isn't copied as text too: "#3" gives the one
            // character '3' - '1' = 2. The digit isn't range-checked, so patterns must keep to 1
            // through 9.
            text.push_back(static_cast<char16_t>(pattern[++i] - u'1'));
        } else {
            text.push_back(pattern[i]);
        }
    }
    return text;
}

} // namespace

TEST(AutoListTest, ANewListIsAnOutlineOfNineDefaultLevels) {
    TAutoList list;
    EXPECT_EQ(list.Kind(), 2);
    EXPECT_EQ(list.LevelCount(), 9);
    EXPECT_EQ(list.LinkedList, kNoAutoList);
    // The marker and paragraph formats start undefined, which means a new level overrides nothing.
    for (const TListLevel& level : list.Levels) {
        EXPECT_EQ(level.StartNumber, 1);
        EXPECT_EQ(level.NumberFormat, kFormatArabic);
        EXPECT_TRUE(level.LevelText.empty());
        EXPECT_EQ(level.PictureBullet, kNoObject);
        EXPECT_TRUE(IsCharFormatUndefined(level.MarkerFormat));
        EXPECT_TRUE(IsParFormatUndefined(level.LevelParFormat));
    }
    EXPECT_FALSE(list.HasNoNumberedLevel());
}

// Kind is 0 for a single bullet level, 1 for any other single level, even one without a number,
// and 2 for an outline. An outline stays 2 even when its first level is a bullet.
TEST(AutoListTest, KindAndLevelQueries) {
    struct Case { uint8_t SingleLevel; int32_t Format0; int32_t Kind; int32_t Levels; };
    // The pair 0x81 and 0x80 shows that the lowest bit alone makes a list single-level: the first
    // has one level, the second nine, although both bytes are nonzero.
    for (const Case& c : std::vector<Case>{{1, kFormatBullet, 0, 1},
                                           {1, kFormatNone, 1, 1},
                                           {1, kFormatArabic, 1, 1},
                                           {0x81, kFormatBullet, 0, 1},
                                           {0x80, kFormatBullet, 2, 9},
                                           {0, kFormatBullet, 2, 9}}) {
        SCOPED_TRACE(c.SingleLevel);
        TAutoList list;
        list.SingleLevel = c.SingleLevel;
        list.Levels[0].NumberFormat = c.Format0;
        EXPECT_EQ(list.Kind(), c.Kind);
        EXPECT_EQ(list.LevelCount(), c.Levels);
    }

    const auto single = SingleLevelList(kFormatBullet);
    // Level 4 is made arabic on purpose. Asking for level 4 must still give the bullet of level 0,
    // and the numbered level 4 must not make the list count as numbered.
    single->Levels[4].NumberFormat = kFormatArabic;
    EXPECT_TRUE(single->IsBulletLevel(4)) << "a single-level list answers for level 0";
    EXPECT_FALSE(single->IsNumberedLevel(4));
    EXPECT_TRUE(single->HasNoNumberedLevel()) << "unused levels do not count";

    TAutoList outline;
    outline.Levels[4].NumberFormat = kFormatBullet;
    EXPECT_TRUE(outline.IsBulletLevel(4));
    EXPECT_FALSE(outline.IsBulletLevel(0));
    // A level number can come from a file and be anything. Out of range, both format questions say
    // no and the level pointer is null, instead of indexing past the nine entries.
    for (int32_t level : {-1, 9, 1000, kUndefinedAttr}) {
        SCOPED_TRACE(level);
        EXPECT_FALSE(outline.IsBulletLevel(level)) << "regression: a level slot from a file";
        EXPECT_FALSE(outline.IsNumberedLevel(level));
        EXPECT_EQ(outline.UsedLevel(level), nullptr);
    }
    // One level left arabic would be enough to make this false, so the loop covers all nine.
    for (TListLevel& level : outline.Levels)
        level.NumberFormat = kFormatBullet;
    EXPECT_TRUE(outline.HasNoNumberedLevel());
}

// Each case starts from two alike lists and changes one thing in the second. Start numbers count
// only under Compare and only on levels in use: a changed start on level 5 is a difference in an
// outline but not in a single-level list, where level 0 alone matters.
TEST(AutoListTest, Equality) {
    struct Case {
        const char* Why;
        std::function<void(TAutoList&)> Change;
        bool SingleLevel;
        bool EqualIgnoringStarts, Equal;
    };
    for (const Case& c : std::vector<Case>{
             {"the same", [](TAutoList&) {}, false, true, true},
             {"level 5 start", [](TAutoList& l) { l.Levels[5].StartNumber = 7; }, false, true, false},
             {"level 5 start, single level", [](TAutoList& l) { l.Levels[5].StartNumber = 7; }, true, true, true},
             {"level 5 format, single level", [](TAutoList& l) { l.Levels[5].NumberFormat = 3; }, true, true, true},
             {"level 0 start, single level", [](TAutoList& l) { l.Levels[0].StartNumber = 7; }, true, true, false},
             {"format", [](TAutoList& l) { l.Levels[8].NumberFormat = 3; }, false, false, false},
             {"marker slot", [](TAutoList& l) { l.Levels[2].MarkerFormat[kCharBold] = 1; }, false, false, false},
             {"paragraph slot", [](TAutoList& l) { l.Levels[2].LevelParFormat[kParLeftIndent] = 360; }, false, false, false},
             {"alignment", [](TAutoList& l) { l.Levels[1].Alignment = kMarkerRight; }, false, false, false},
             {"text", [](TAutoList& l) { l.Levels[1].LevelText = u"x"; }, false, false, false},
             {"follow", [](TAutoList& l) { l.Levels[1].Follow = kFollowSpace; }, false, false, false},
             {"no restart", [](TAutoList& l) { l.Levels[1].NoRestart = 1; }, false, false, false},
             {"legal", [](TAutoList& l) { l.Levels[1].Legal = 1; }, false, false, false},
             {"single-level byte", [](TAutoList& l) { l.SingleLevel ^= kSingleLevelMarkBit; }, false, false, false},
             {"one picture bullet", [](TAutoList& l) { l.Levels[3].PictureBullet = 4; }, false, false, false},
             {"another picture object", [](TAutoList& l) { l.Levels[0].PictureBullet = 12; }, false, false, false},
             {"identity and written number are no part", [](TAutoList& l) { l.Identifier = 5; l.WrittenNumber = 3; }, false, true, true}}) {
        SCOPED_TRACE(c.Why);
        TAutoList a, b;
        a.SingleLevel = b.SingleLevel = c.SingleLevel ? 1 : 0;
        // Both lists begin with the same picture handle, so a change to 12 is a real difference.
        // No documents are passed here, and the handles themselves have to settle the comparison.
        a.Levels[0].PictureBullet = b.Levels[0].PictureBullet = 2;
        c.Change(b);
        EXPECT_EQ(AutoListsEqual(a, b, TStartNumbers::Ignore), c.EqualIgnoringStarts);
        EXPECT_EQ(AutoListsEqual(a, b, TStartNumbers::Compare), c.Equal);
    }
}

// Picture bullets of two documents are the same when their data is.
TEST(AutoListTest, PictureBulletsCompareByTheirData) {
    TDoc first(THeadless::Yes), second(THeadless::Yes);
    // The document's object table takes ownership of the picture, and the tests keep just the
    // handle.
    auto add = [](TDoc& doc, const std::vector<uint8_t>& bytes) {
        auto picture = std::make_unique<TDocPicture>(doc);
        picture->Picture->Kind = kImagePng;
        picture->Picture->StoreData(bytes.data(), bytes.size());
        return doc.Objects.Add(std::move(picture));
    };
    const TObjectHandle a = add(first, {1, 2, 3, 4});
    // Added ahead of the copy, so the two pictures with equal bytes come at different places in
    // the order of adding and a match has to rest on their data.
    const TObjectHandle differs = add(second, {9, 9});
    const TObjectHandle copy = add(second, {1, 2, 3, 4});
    // The first four bytes agree with the original, so comparing only the shorter length would
    // wrongly report a match. The next picture has the right length but ends in 5 instead of 4.
    const TObjectHandle longer = add(second, {1, 2, 3, 4, 5});
    const TObjectHandle other = add(second, {1, 2, 3, 5});
    // Two absent pictures are equal, while one present and one absent are not.
    EXPECT_TRUE(PictureBulletsEqual(nullptr, nullptr));
    EXPECT_FALSE(PictureBulletsEqual(first.Objects.Get(a), nullptr));
    EXPECT_TRUE(PictureBulletsEqual(first.Objects.Get(a), first.Objects.Get(a)));
    EXPECT_TRUE(PictureBulletsEqual(first.Objects.Get(a), second.Objects.Get(copy)));
    EXPECT_FALSE(PictureBulletsEqual(first.Objects.Get(a), second.Objects.Get(longer)));
    EXPECT_FALSE(PictureBulletsEqual(first.Objects.Get(a), second.Objects.Get(other)));

    TAutoList inFirst, inSecond;
    inFirst.Levels[2].PictureBullet = a;
    inSecond.Levels[2].PictureBullet = copy;
    // Each handle is looked up in the document given for its own list: the first in `first`, the
    // second in `second`.
    EXPECT_TRUE(AutoListsEqual(inFirst, inSecond, TStartNumbers::Compare, &first, &second));
    EXPECT_FALSE(AutoListsEqual(inFirst, inSecond, TStartNumbers::Compare, &first, &first))
        << "the handle names another object in the first document";
    inSecond.Levels[2].PictureBullet = differs;
    EXPECT_FALSE(AutoListsEqual(inFirst, inSecond, TStartNumbers::Compare, &first, &second));
    inSecond.Levels[2].PictureBullet = kNoObject;
    EXPECT_FALSE(AutoListsEqual(inFirst, inSecond, TStartNumbers::Compare, &first, &second));
}

TEST(AutoListTest, AssignCopiesLevelsAndPictures) {
    TAutoList source;
    source.SingleLevel = 1;
    source.Identifier = 77;
    source.Levels[0].LevelText = u"\u2022";
    source.Levels[0].PictureBullet = 3;
    source.Levels[6].PictureBullet = 4; // unused by a single-level list
    source.Levels[6].LinkedStyle = 12;

    TAutoList plain;
    // Handles are copied unchanged by this call, so the picture on level 0 is still 3.
    plain.AssignLevels(source);
    EXPECT_EQ(plain.SingleLevel, 1);
    EXPECT_EQ(plain.Identifier, 0) << "only the levels are assigned";
    EXPECT_EQ(plain.Levels[0].LevelText, u"\u2022");
    EXPECT_EQ(plain.Levels[6].LinkedStyle, 12);
    EXPECT_EQ(plain.Levels[0].PictureBullet, 3u);

    std::vector<TObjectHandle> copied;
    TAutoList target;
    // The callback receives a source handle and returns the one to store, which is how pictures
    // move to another document. It runs in level order and skips levels without a picture, hence
    // exactly 3 and 4, becoming 103 and 104. Level 6 is included although a single-level list
    // doesn't use it, because it could become used later.
    target.AssignWithPictures(source, [&copied](TObjectHandle picture) {
        copied.push_back(picture);
        return picture + 100;
    });
    EXPECT_EQ(copied, (std::vector<TObjectHandle>{3, 4}))
        << "regression: no level keeps an object of the other document";
    EXPECT_EQ(target.Levels[0].PictureBullet, 103u);
    EXPECT_EQ(target.Levels[6].PictureBullet, 104u);
    EXPECT_EQ(target.Levels[1].PictureBullet, kNoObject);
}

TEST(ListNumberTextTest, Formats) {
    struct Case { int32_t Number, Format; const char* Text; };
    // Letters start doubling after Z, so 27 is "AA". Leading zero pads a single digit only: 7
    // gives "07", 10 stays, and -3 gets no padding. Bullet, none and symbol formats produce no
    // number text at all.
    for (const Case& c : std::vector<Case>{{12, kFormatArabic, "12"},
                                           {14, kFormatUpperRoman, "XIV"},
                                           {14, kFormatLowerRoman, "xiv"},
                                           {27, kFormatUpperLetters, "AA"},
                                           {2, kFormatLowerLetters, "b"},
                                           {7, kFormatLeadingZero, "07"},
                                           {0, kFormatLeadingZero, "00"},
                                           {10, kFormatLeadingZero, "10"},
                                           {-3, kFormatLeadingZero, "-3"},
                                           {1, kFormatOrdinal, "1st"},
                                           {21, kFormatCardinalText, "Twenty-one"},
                                           {21, kFormatOrdinalText, "Twenty-first"},
                                           {3, kFormatBullet, ""},
                                           {3, kFormatNone, ""},
                                           {3, kFormatSymbols, ""}}) {
        SCOPED_TRACE(c.Format);
        EXPECT_EQ(ListNumberText(c.Number, c.Format, kEnglishUS), c.Text);
    }
}

TEST(ListNumberTextTest, MarkerText) {
    TAutoList list;
    list.Levels[0].NumberFormat = kFormatUpperRoman;
    list.Levels[1].NumberFormat = kFormatLowerLetters;
    list.Levels[2].NumberFormat = kFormatArabic;
    list.Levels[2].LevelText = LevelText(u"#1.#2.#3)");
    list.Levels[1].LevelText = LevelText(u"(#2)");
    list.Levels[1].Follow = kFollowSpace;
    list.Levels[0].LevelText = LevelText(u"#1");
    list.Levels[0].Follow = kFollowNothing;
    // One current count per level, indexed by level. A placeholder picks its count by position and
    // formats it in the style of the level it names, not of the level being shown.
    const std::array<int32_t, kListLevelCount> numbers{2, 3, 4, 1, 1, 1, 1, 1, 1};

    // Level 2 reads counts 2, 3 and 4 as II, c and 4, then adds the closing bracket. The tab comes
    // from the default follow setting, which this level leaves alone.
    EXPECT_EQ(ListMarkerText(list, 2, numbers, kEnglishUS), u"II.c.4)\t");
    EXPECT_EQ(ListMarkerText(list, 1, numbers, kEnglishUS), u"(c) ");
    EXPECT_EQ(ListMarkerText(list, 0, numbers, kEnglishUS), u"II");
    // Legal numbering affects only how the higher levels are written: II and c become 2 and 3,
    // while the counts stay the same.
    list.Levels[2].Legal = 1;
    EXPECT_EQ(ListMarkerText(list, 2, numbers, kEnglishUS), u"2.3.4)\t") << "legal: higher levels in arabic";
    EXPECT_EQ(ListMarkerText(list, 12, numbers, kEnglishUS), u"");

    // Level 5 now falls back to level 0, including its follow setting of nothing, so no tab is
    // added.
    list.SingleLevel = 1;
    EXPECT_EQ(ListMarkerText(list, 5, numbers, kEnglishUS), u"II") << "a single-level list shows level 0";
}

TEST(AutoListTableTest, ParagraphsAskTheirDocumentsLists) {
    TDoc doc(THeadless::Yes);
    TAutoListTable& lists = doc.Lists;
    auto outline = std::make_unique<TAutoList>();
    outline->Levels[1].NumberFormat = kFormatBullet;
    outline->Levels[2].Follow = kFollowSpace;
    const TAutoListHandle outlineHandle = lists.Add(std::move(outline));
    const TAutoListHandle bulletHandle = lists.Add(SingleLevelList(kFormatBullet));

    struct Case { TAutoListHandle List; int32_t Level; bool Numbered; const char* Why; };
    // A paragraph is numbered only if its handle finds a list and its level exists there with a
    // number format. The single-level bullet case asks for level 5, whose own slot is arabic, so
    // reading that slot directly would wrongly say true.
    for (const Case& c : std::vector<Case>{{outlineHandle, 0, true, "numbered level"},
                                           {outlineHandle, 1, false, "bullet level"},
                                           {outlineHandle, 9, false, "no such level"},
                                           {outlineHandle, -4, false, "negative level"},
                                           {bulletHandle, 5, false, "single level answers for level 0"},
                                           {99, 0, false, "unknown list"},
                                           {-1, 0, false, "negative handle"}}) {
        SCOPED_TRACE(c.Why);
        TPar par(&doc);
        // Reset first, so the two list slots set below are the only ones the answer can depend on.
        ResetParFormat(par.Format);
        par.Format[kParList] = c.List;
        par.Format[kParListLevel] = c.Level;
        EXPECT_EQ(par.IsNumbered(), c.Numbered);
    }
    const std::optional<TListLevelInfo> info = lists.LevelInfo(outlineHandle, 2);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->Follow, kFollowSpace);
    EXPECT_TRUE(lists.IsSingleLevel(bulletHandle));
    EXPECT_FALSE(lists.IsSingleLevel(outlineHandle));

    // A paragraph can still hold a handle after its list is removed. Lookups then return null or
    // an empty optional, so callers have to test the result.
    lists.Remove(bulletHandle);
    EXPECT_EQ(lists.Get(bulletHandle), nullptr);
    EXPECT_FALSE(lists.LevelInfo(bulletHandle, 0).has_value());
}
