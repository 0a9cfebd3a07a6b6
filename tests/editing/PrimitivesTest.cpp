/*
 * Checks text insertion and deletion on a headless document by comparing paragraph texts, undo
 * records, the caret and the selection with expected values. SetParagraphs writes the starting
 * streams directly; the change then goes through Insert, InsertWide or DeleteText. Where a change
 * has to be undoable, InOperation wraps it into a committed operation, and Snapshot compares
 * streams and formats around Undo and Redo. A position starts with the paragraph index and the
 * character offset, and the end mark counts as one character, so "abc" has four.
 */
#include "editing/Primitives.h"

#include "document/Document.h"
#include "document/Fields.h"
#include "document/ParStream.h"
#include "document/PostActions.h"
#include "editing/EditingStartup.h"
#include "editing/Operations.h"
#include "editing/WordContext.h"
#include "foundation/drawing/FontManager.h"
#include "platform/Environment.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

// Builds one eight-byte stream item with the kind in byte 1 and the value in bytes 3 to 6, lowest
// byte first: 0x0102 is stored as 02 01 00 00. The layout has to agree with what TStreamWalker
// reads back as Kind and Value.
TBytes Item(uint8_t kind, uint32_t value) {
    return {0, kind, 0, static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24), 1};
}

// Gives each test a new document and helpers to fill, change and read it. The helpers are public
// because the lambdas of the undo table call them through a PrimitivesTest reference.
class PrimitivesTest : public SharedServicesTest {
public:
    void SetUp() override {
        SharedServicesTest::SetUp();
        platform::SetUserLocaleTagOverride("en-US");
        ResetAutocorrectServices();
        InstallEditing();
        m_doc = std::make_unique<TDoc>(THeadless::Yes);
    }
    void TearDown() override {
        // The document goes before the services it was created with; in the other order its
        // destructor would run after their reset.
        m_doc.reset();
        ResetDocEditingServices();
        ResetAutocorrectServices();
        platform::SetUserLocaleTagOverride("");
        SharedServicesTest::TearDown();
    }

    // Main-text paragraphs of plain text, each with its end mark.
    void SetParagraphs(const std::vector<std::string>& texts) {
        TDoc& doc = *m_doc;
        // Deletes from the back so that paragraph 0 survives and is refilled below, which lets a
        // test call this again on a used document. An empty list would leave paragraph 0 with its
        // old content.
        while (doc.ParCount() > 1)
            doc.DeleteParagraph(doc.ParCount() - 1);
        for (size_t i = 0; i < texts.size(); ++i) {
            TPar& par = i == 0 ? doc.Par(0) : doc.InsertParagraph(static_cast<int32_t>(i), kStoryMain);
            par.Format = DefaultParFormat();
            TBytes s(texts[i].begin(), texts[i].end());
            const TBytes end = Item(kItemSpecialChar, kCodeParEnd);
            s.insert(s.end(), end.begin(), end.end());
            par.SetStream(s.data(), static_cast<int32_t>(s.size()));
        }
    }
    std::string Text(int32_t par) const {
        const TPar& p = m_doc->Par(par);
        std::string text(reinterpret_cast<const char*>(p.PlainText().Data()), static_cast<size_t>(p.CharCount()));
        if (!text.empty() && text.back() == kCodeParEnd)
            text.pop_back();
        return text;
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> all;
        for (int32_t p = 0; p < m_doc->ParCount(); ++p)
            all.push_back(Text(p));
        return all;
    }
    // Every paragraph's stream and format, byte for byte.
    std::string Snapshot() {
        std::string all;
        for (int32_t p = 0; p < m_doc->ParCount(); ++p) {
            TPar& par = m_doc->Par(p);
            // Normalizes the document's own paragraph, not a copy, before its bytes are read; that
            // is why this method is not const.
            par.Normalize();
            all.append(reinterpret_cast<const char*>(par.Stream.Data()), static_cast<size_t>(par.Stream.Size()));
            for (int32_t slot : par.Format.Slot)
                all += std::to_string(slot) + ",";
            all += "|";
        }
        return all;
    }
    // Runs the change as one committed operation.
    void InOperation(const std::function<void()>& change) {
        // The document gets a bare pointer while this function still owns the object, so op must
        // live until EndOperation. Ownership moves in the last step, after Finish, and op is empty
        // from then on.
        auto op = std::make_unique<TOperation>(*m_doc, 1);
        BeginOperation(*m_doc, op.get());
        change();
        EndOperation(*m_doc);
        op->Finish();
        CommitOperation(*m_doc, std::move(op));
    }
    void Insert(const std::string& text, TTextPos pos, int32_t flags = 0) {
        TMemory memory;
        memory.Append(text.data(), static_cast<int32_t>(text.size()));
        // Fills InsertionFormat for this position before the text goes in; the font test reads its
        // typing font from there.
        m_doc->PrepareTypingFormat(pos, TDoc::TTypingStart::Fresh);
        InsertPlainText(*m_doc, memory, pos, flags);
    }
    void InsertWide(const std::u16string& text, TTextPos pos) {
        TMemory memory;
        for (char16_t c : text) {
            // Low byte first: U+4E2D goes in as 2D 4E, and kInsertUtf16 marks the bytes as pairs.
            memory.AppendByte(static_cast<uint8_t>(c));
            memory.AppendByte(static_cast<uint8_t>(c >> 8));
        }
        m_doc->PrepareTypingFormat(pos, TDoc::TTypingStart::Fresh);
        InsertPlainText(*m_doc, memory, pos, kInsertUtf16);
    }

    std::unique_ptr<TDoc> m_doc;
};

TEST_F(PrimitivesTest, ChangesAreUndoneAndRedoneByteForByte) {
    struct Case {
        const char* Why;
        std::function<void(PrimitivesTest&)> Change;
        std::vector<std::string> After;
    };
    // The deletion from {0, 1} to {2, 1} keeps "a" of the first paragraph and "hi" of the last,
    // joined to "ahi". In the last row the end {2, 4} lies behind the end mark of "ghi", and
    // kDeleteLastParMark lets that mark go too, so no empty paragraph stays behind "abc".
    const std::vector<Case> cases = {
        {"insert within a paragraph", [](PrimitivesTest& t) { t.Insert("xyz", {0, 2, 0, 0}); },
         {"abxyzc", "def", "ghi"}},
        {"insert paragraphs", [](PrimitivesTest& t) { t.Insert("1\r\n2\r3", {1, 1, 0, 0}); },
         {"abc", "d1", "2", "3ef", "ghi"}},
        {"delete within a paragraph",
         [](PrimitivesTest& t) { DeleteText(*t.m_doc, nullptr, {1, 0, 0, 0}, 0, {1, 2, 0, 0}); },
         {"abc", "f", "ghi"}},
        {"delete across paragraphs",
         [](PrimitivesTest& t) { DeleteText(*t.m_doc, nullptr, {0, 1, 0, 0}, 0, {2, 1, 0, 0}); },
         {"ahi"}},
        {"delete whole last paragraphs",
         [](PrimitivesTest& t) { DeleteText(*t.m_doc, nullptr, {1, 0, 0, 0}, kDeleteLastParMark, {2, 4, 0, 0}); },
         {"abc"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        SetParagraphs({"abc", "def", "ghi"});
        const std::string before = Snapshot();
        InOperation([&] { c.Change(*this); });
        EXPECT_EQ(Texts(), c.After);
        // Redo has to bring back this state with its formats, which the comparison of Texts does
        // not cover.
        const std::string after = Snapshot();
        Undo(*m_doc, TUndoRefresh::No);
        EXPECT_EQ(Snapshot(), before);
        Redo(*m_doc);
        EXPECT_EQ(Snapshot(), after);
    }
}

TEST_F(PrimitivesTest, PlainTextBreaksAndControlBytes) {
    struct Case {
        std::string Input;
        std::vector<std::string> After;
        const char* Why;
    };
    // Some literals are split, as in "\x1C" "b", because a hex escape takes every hex digit that
    // follows and would swallow the letter. The explicit length 5 counts the letter a, three
    // control bytes and the letter b.
    for (const Case& c : std::vector<Case>{
             {"a\r\nb", {"a", "b"}, "CR LF ends one paragraph"},
             {"a\n\rb", {"a", "b"}, "LF CR ends one paragraph"},
             {"a\rb", {"a", "b"}, "a lone CR"},
             {"a\nb", {"a", "b"}, "a lone LF"},
             {"a\r\rb", {"a", "", "b"}, "two CRs are two ends"},
             {std::string("a\x01\x02\x1C" "b", 5), {"ab"}, "other control bytes are dropped"},
             {"a\tb\vc", {std::string("a\tb\x07" "c")}, "tab and line break"},
             {"a\fb", {std::string("a\x08" "b")}, "a lone form feed is a page break"},
             {"a\x96\x97\xA0" "b", {std::string("a\x0F\x0E\x0C" "b")}, "dashes and the no-break space"},
         }) {
        SCOPED_TRACE(c.Why);
        SetParagraphs({""});
        Insert(c.Input, {0, 0, 0, 0});
        EXPECT_EQ(Texts(), c.After);
    }
}

TEST_F(PrimitivesTest, ThreeBytesMakeASectionBreakOfTheirKind) {
    SetParagraphs({"ab"});
    m_doc->RebuildSectionRanges();
    // A form feed followed by a zero byte and a kind byte makes a section break, where a lone form
    // feed makes a page break. The length 5 is needed because the literal holds a zero byte. The
    // break splits "ab" into "ax" and "yb", and the kind byte 2 arrives as BreakKind.
    InOperation([&] { Insert(std::string("x\f\0\x02y", 5), {0, 1, 0, 0}); });
    ASSERT_EQ(m_doc->ParCount(), 2);
    const auto section = m_doc->Par(0).EndingSection();
    ASSERT_TRUE(section.has_value());
    EXPECT_EQ(m_doc->SectionByHandle(*section)->Format.BreakKind, 2);
    EXPECT_EQ(Text(1), "yb");
}

TEST_F(PrimitivesTest, NothingToInsertRecordsNothing) {
    SetParagraphs({"ab"});
    // InOperation would give the object away before IsEmpty could be asked, so the operation is
    // opened and closed by hand and never committed.
    auto op = std::make_unique<TOperation>(*m_doc, 1);
    BeginOperation(*m_doc, op.get());
    Insert(std::string("\x01\x02", 2), {0, 1, 0, 0});
    EndOperation(*m_doc);
    EXPECT_TRUE(op->IsEmpty());
}

TEST_F(PrimitivesTest, SmartSpacingPutsABlankBetweenWords) {
    SetParagraphs({"wordword"});
    // The word goes in at offset 4 between two words, so a blank is added on both sides: blanks at
    // 4 and 6, the "a" at 5, the caret at 7.
    InOperation([&] { Insert("a", {0, 4, 0, 0}, kInsertSmartSpacing | kInsertSelect); });
    EXPECT_EQ(Text(0), "word a word");
    EXPECT_EQ(m_doc->Caret, (TTextPos{0, 7, 0, 0})) << "the caret after the blank behind the word";
    const TFragment selected = m_doc->LatestPostActions().Selection.First();
    EXPECT_EQ(selected.Start, (TTextPos{0, 5, 0, 0})) << "the selection holds the word only";
    EXPECT_EQ(selected.End, (TTextPos{0, 6, 0, 0}));
}

TEST_F(PrimitivesTest, SmartSpacingKeepsTwoSpacesAfterASentenceWhenAllowed) {
    for (bool twoSpaces : {true, false}) {
        SCOPED_TRACE(twoSpaces);
        GetAutocorrectLangOptions(m_doc->LanguageAt(0, 0)).TwoSentSpcs = twoSpaces;
        SetParagraphs({"end.  word Next"});
        // Removing "word" at offsets 6 to 10 leaves three blanks, two in front and one behind.
        // Smart spacing cuts them to two after the full stop if the option allows it, otherwise to
        // one.
        InOperation([&] { DeleteText(*m_doc, nullptr, {0, 6, 0, 0}, kDeleteSmartSpacing, {0, 10, 0, 0}); });
        EXPECT_EQ(Text(0), twoSpaces ? "end.  Next" : "end. Next");
    }
}

TEST_F(PrimitivesTest, CharactersTheFontLacksGetAFallbackFont) {
    TFontManager& fm = FontManager();
    SetParagraphs({""});
    m_doc->PrepareTypingFormat({0, 0, 0, 0}, TDoc::TTypingStart::Fresh);
    const int32_t typing = m_doc->InsertionFormat[kCharFont];
    // The typing font covers only ASCII.
    auto ascii = std::make_unique<std::vector<uint16_t>>();
    // Covers codes 32 to 126, so "a" stays in the typing font while the Greek and the Chinese
    // character must find another one.
    for (uint16_t c = 32; c < 127; ++c)
        ascii->push_back(c);
    fm.Entry(typing).CoveredChars = std::move(ascii);

    InsertWide(u"a\u03B1\u4E2D", {0, 0, 0, 0});
    std::vector<int32_t> fonts;
    TStreamWalker walker(m_doc->Par(0).Stream);
    TStreamElement e;
    int32_t wideChars = 0;
    while (walker.Next(e)) {
        if (e.IsItem && e.Kind == kCharFont)
            fonts.push_back(static_cast<int32_t>(e.Value));
        if (e.IsItem && e.Kind == kItemWideChar)
            ++wideChars;
    }
    EXPECT_EQ(m_doc->Par(0).CharCount(), 4) << "three characters and the end mark";
    EXPECT_GE(wideChars, 1) << "the Chinese character has no 8-bit code page";
    bool otherFont = false;
    // Compares faces and not entry numbers, so another entry with the same face would not pass as
    // a fallback.
    for (int32_t f : fonts)
        otherFont |= fm.Entry(f).FaceId != fm.Entry(typing).FaceId;
    EXPECT_TRUE(otherFont) << "the Greek or Chinese character falls back to another face";
}

TEST_F(PrimitivesTest, AnEmptyRangeDeletesNothingAndKeepsTheSelection) {
    SetParagraphs({"abc"});
    m_doc->Selection.SetSingle(0, 1, 0, 2);
    auto op = std::make_unique<TOperation>(*m_doc, 1);
    BeginOperation(*m_doc, op.get());
    // Start and end are both offset 1. The call reports false, records nothing and leaves the
    // selection from 1 to 2 as it was.
    EXPECT_FALSE(DeleteText(*m_doc, nullptr, {0, 1, 0, 0}, 0, {0, 1, 0, 0}));
    EndOperation(*m_doc);
    EXPECT_TRUE(op->IsEmpty());
    EXPECT_EQ(m_doc->Selection.First().End.Offset, 2);
}

TEST_F(PrimitivesTest, DeletingEverythingLeavesOneEmptyParagraph) {
    SetParagraphs({"abc", "def"});
    // The range reaches behind the last end mark and asks for its removal, yet a document keeps
    // one paragraph, here with its mark alone.
    InOperation([&] { DeleteText(*m_doc, nullptr, {0, 0, 0, 0}, kDeleteLastParMark, {1, 4, 0, 0}); });
    EXPECT_EQ(Texts(), (std::vector<std::string>{""}));
    EXPECT_EQ(m_doc->Par(0).CharCount(), 1) << "the end mark stays";
}

TEST_F(PrimitivesTest, SelectionFragmentsAreDeletedLastFirst) {
    SetParagraphs({"abcdef"});
    TCompoundFragment selection;
    selection.SetSingle(0, 0, 0, 1);
    selection.Insert(1, TFragment{{0, 3, 0, 0}, {0, 5, 0, 0}});
    // The fragments supply the ranges, so both positions stay empty. Deleting 3 to 5 first leaves
    // the offsets 0 to 1 valid and gives "bcf"; in the other order "a" would go first, 3 to 5
    // would then mean "ef", and "bcd" would remain.
    InOperation([&] { DeleteText(*m_doc, &selection, {}, 0, {}); });
    EXPECT_EQ(Text(0), "bcf");
}

} // namespace

namespace {

// Two footnotes whose texts stand in the wrong order come back in the order
// of their references after an insertion.
TEST_F(PrimitivesTest, NoteTextsFollowTheOrderOfTheirReferences) {
    TDoc& doc = *m_doc;
    SetParagraphs({"ab"});
    auto add = [&](uint8_t kind) {
        auto field = std::make_unique<TField>();
        field->Kind = kind;
        return doc.Fields.Add(std::move(field));
    };
    const TObjectHandle ref1 = add(kFieldNoteReference), ref2 = add(kFieldNoteReference);
    const TObjectHandle note1 = add(kFieldNote), note2 = add(kFieldNote);
    // Reference and note point at each other, so the text of a note can be traced back to its
    // place in the main text.
    doc.Fields.Get(ref1)->Note = note1;
    doc.Fields.Get(ref2)->Note = note2;
    doc.Fields.Get(note1)->Reference = ref1;
    doc.Fields.Get(note2)->Reference = ref2;
    auto join = [](std::initializer_list<TBytes> parts) {
        TBytes all;
        for (const TBytes& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    auto setStream = [](TPar& par, const TBytes& s) { par.SetStream(s.data(), static_cast<int32_t>(s.size())); };
    const TBytes end = Item(kItemSpecialChar, kCodeParEnd);
    setStream(doc.Par(0), join({{'a'}, Item(kItemRangeStart, ref1), {'1'}, Item(kItemRangeEnd, ref1), {'b'},
                                Item(kItemRangeStart, ref2), {'2'}, Item(kItemRangeEnd, ref2), end}));
    // The second note's text first.
    for (auto [index, note, text] : {std::tuple{1, note2, 'y'}, std::tuple{2, note1, 'x'}}) {
        // Paragraph 1 gets the text of note2 and paragraph 2 that of note1, the reverse of the
        // references in paragraph 0.
        TPar& par = doc.InsertParagraph(index, kStoryFootnotes);
        par.Format = DefaultParFormat();
        setStream(par, join({Item(kItemRangeStart, note), {static_cast<uint8_t>(text)}, Item(kItemRangeEnd, note), end}));
    }
    ASSERT_EQ(doc.StoryOfParagraph(1), kStoryFootnotes);
    // The inserted letter touches neither note, but the insertion still puts the note texts in
    // order, within the same operation.
    InOperation([&] { Insert("z", {0, 0, 0, 0}); });
    EXPECT_EQ(Text(1), "x");
    EXPECT_EQ(Text(2), "y");
    Undo(doc, TUndoRefresh::No);
    EXPECT_EQ(Text(1), "y") << "the move is undone with the insertion";
}

} // namespace
