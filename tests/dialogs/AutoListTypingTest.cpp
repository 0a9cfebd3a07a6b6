/*
 * Types text into an in-memory document and checks when a marker at a paragraph's start turns into
 * a list. Type sends each character as an input command and, after a space or Enter, runs the
 * AutoCorrect command that may do the conversion. The tests then read the paragraph's text and its
 * list through ListOf, comparing list pointers to tell a continued list from a new one. PutPicture
 * prepares paragraphs whose marker is a picture. Options and the AutoCorrect manager are shared by
 * the process, so SetUp and TearDown save, replace and restore them around the document.
 */
#include "document/AutoLists.h"
#include "document/DocFlags.h"
#include "document/DocObjects.h"
#include "document/ParStream.h"
#include "editing/EditOperations.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "foundation/settings/OptionsHolder.h"
#include "language/AutocorrectManager.h"

#include "tests/editing/EditingTestSupport.h"
#include "tests/language/MemoryStore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Typed bullets and numbers become lists when Enter ends the paragraph. The
// dialogs library supplies the list gallery, as in the program; the
// AutoCorrect lists are kept in memory so that nothing is saved.
class AutoListTypingTest : public SharedServicesTest {
protected:
    void SetUp() override {
        SharedServicesTest::SetUp();
        // A copy is kept because a test may switch AutoLists off; TearDown writes it back.
        m_options = Options();
        ResetAutocorrectManager();
        // The store is passed by address and belongs to the fixture, so it has to outlive every
        // use made of it through the manager.
        AutocorrectManager().SetStore(&m_store);
        m_doc = std::make_unique<TDoc>();
        BuildDocumentFromScript("par\ntext \"\"\n", *m_doc);
        m_doc->RebuildSectionRanges();
        m_doc->UpdateSectionPixelMetrics();
        m_doc->RefreshAfterChange();
        m_doc->SetCaretAt(0, 0, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
        m_doc->CurCharFormat[kCharLanguage] = 1033;
    }
    void TearDown() override {
        m_doc.reset();
        ResetAutocorrectManager();
        Options() = m_options;
        SharedServicesTest::TearDown();
    }
    // As the document window types: the character, then AutoCorrect after a
    // separator, at the paragraph's end for a typed break.
    void Type(const std::string& text) {
        for (char ch : text) {
            const uint8_t c = static_cast<uint8_t>(ch);
            TMemory m;
            m.AppendByte(c);
            // Enter moves the caret into the new paragraph, so the place where the finished
            // paragraph ended must be noted before the character goes in.
            const TTextPos before = m_doc->Caret;
            m_doc->PushFlags(kFlagPlainInsert);
            ExecuteCommand(*m_doc, TInputTextArgs{&m, 0});
            m_doc->PopFlags();
            // A tab does not run AutoCorrect here; in "\tMilk\r" only the final Enter does.
            if (c != ' ' && c != 13)
                continue;
            // For "1. One\r" the command runs twice: after the space with the caret behind it, and
            // after Enter with the old position behind "One".
            const TTextPos position = c == 13 ? before : m_doc->Caret;
            ExecuteCommand(*m_doc, TAutoCorrectTypedCharArgs{c, &position});
        }
    }
    const TAutoList* ListOf(int32_t par) { return m_doc->Lists.Get(m_doc->Par(par).Format[kParList]); }
    // The paragraph becomes one picture of the size (twips) and the caret
    // goes behind it.
    TObjectHandle PutPicture(int32_t par, int32_t width, int32_t height, bool uniform = false) {
        auto picture = std::make_unique<TDocPicture>(*m_doc);
        picture->Width = width;
        picture->Height = height;
        picture->UniformScale = uniform ? 1 : 0;
        picture->Picture->Kind = kImagePng;
        // The last byte comes from the width, cut to eight bits (300 gives 44). Pictures of equal
        // width therefore have equal data, which the test of a repeated picture relies on.
        const std::vector<uint8_t> bytes{7, 7, 7, uint8_t(width)};
        picture->Picture->StoreData(bytes.data(), bytes.size());
        // The document's object table takes ownership here; from now on the picture is reached
        // through its handle.
        const TObjectHandle handle = m_doc->Objects.Add(std::move(picture));
        TMemory stream;
        AppendObjectRecord(stream, kItemPicture, handle);
        // The stream is replaced as a whole, so the paragraph end has to be supplied again after
        // the picture.
        AppendObjectRecord(stream, kItemSpecialChar, kCodeParEnd);
        m_doc->Par(par).SetStream(stream.Data(), stream.Size());
        m_doc->RelayoutAll();
        m_doc->SetCaretAt(par, 1, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
        return handle;
    }

    TMemoryStore m_store;
    std::unique_ptr<TDoc> m_doc;
    TOptions m_options;
};

TEST_F(AutoListTypingTest, TypedMarkersBecomeLists) {
    struct Case {
        const char* Typed;
        std::string Text; // of the first paragraph afterwards
        int32_t Kind;     // of its list; -1 for none
        std::u16string LevelText;
        int32_t Start;
        const char* Why;
    };
    // In the level text a zero character stands where the number goes: "1." becomes zero and ".",
    // "(a)" becomes "(", zero and ")". It is built from a count or a single character because a
    // literal would end at the zero. An empty level text means that it is not compared.
    for (const Case& c : std::vector<Case>{
             {"* Milk\r", "Milk", 0, u"", 0, "an asterisk keeps the gallery's bullet"},
             {"- Milk\r", "Milk", 0, u"-", 0, "a hyphen becomes the bullet"},
             {"1. Milk\r", "Milk", 1, std::u16string(1, u'\0') + u".", 1, "a typed number starts a list at it"},
             {"(a) Milk\r", "Milk", 1, std::u16string(u"(") + u'\0' + u")", 1, "letters in brackets"},
             {"7. Milk\r", "7. Milk", -1, u"", 0, "a number that starts no list and continues none"},
             {"*Milk\r", "*Milk", -1, u"", 0, "no separator after the bullet"},
             {"- \r", "- ", -1, u"", 0, "no text after the bullet"},
         }) {
        SCOPED_TRACE(c.Why);
        // The framework has already run SetUp once and runs TearDown once more after the loop, so
        // both must bear being repeated. Each case thus starts with a new document.
        SetUp();
        Type(c.Typed);
        EXPECT_EQ(Text(*m_doc, 0), c.Text);
        const TAutoList* list = ListOf(0);
        if (c.Kind < 0) {
            EXPECT_EQ(list, nullptr);
            TearDown();
            continue;
        }
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->Kind(), c.Kind);
        if (!c.LevelText.empty()) {
            EXPECT_EQ(list->Levels[0].LevelText, c.LevelText);
        }
        if (c.Kind == 1) {
            EXPECT_EQ(list->Levels[0].StartNumber, c.Start);
        }
        EXPECT_EQ(ListOf(1), list) << "the new paragraph continues the list";
        TearDown();
    }
}

TEST_F(AutoListTypingTest, TheNextNumberContinuesTheListAbove) {
    Type("1. One\rTwo\r");
    const TAutoList* first = ListOf(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ListOf(1), first);
    // Enter on the empty item leaves the list; typing its next number takes
    // it up again, a later number does not.
    Type("\r3. Three");
    // The index is taken before Enter is typed, since the caret then moves on to the next
    // paragraph.
    const int32_t par = m_doc->Caret.Par;
    ASSERT_EQ(ListOf(par), nullptr);
    Type("\r");
    EXPECT_EQ(ListOf(par), first);
    EXPECT_EQ(Text(*m_doc, par), "Three");
    // The first Enter leaves the list again. Its items are 1 to 3, so only 4 would be next, and 5
    // stays plain text.
    Type("\r5. Five");
    const int32_t later = m_doc->Caret.Par;
    Type("\r");
    EXPECT_EQ(ListOf(later), nullptr);
    EXPECT_EQ(Text(*m_doc, later), "5. Five");
}

TEST_F(AutoListTypingTest, OffOrUndoneTheMarkerStays) {
    Options().AutoLists = false;
    Type("* Milk\r");
    EXPECT_EQ(ListOf(0), nullptr);
    EXPECT_EQ(Text(*m_doc, 0), "* Milk");

    // The restart also restores the AutoLists option that was switched off above; without it the
    // second half would run with the feature off.
    TearDown();
    SetUp();
    Type("* Milk\r");
    ASSERT_NE(ListOf(0), nullptr);
    // One Undo takes back the list and returns the typed marker together.
    Undo(*m_doc);
    EXPECT_EQ(ListOf(0), nullptr);
    EXPECT_EQ(Text(*m_doc, 0), "* Milk");
}

// A small picture at a paragraph's start becomes the bullet of a new list.
TEST_F(AutoListTypingTest, ASmallPictureAtTheStartBecomesAPictureBullet) {
    struct Case { int32_t Width, Height; bool Uniform; const char* Typed; bool Listed; const char* Why; };
    // A side may be up to 1440 twips, an inch, inclusive; 1455 is already too wide. Unlike typed
    // bullets, a picture needs no separator after it.
    for (const Case& c : std::vector<Case>{
             {300, 300, false, "\tMilk\r", true, "a tab after the picture"},
             {1440, 1440, false, "Milk\r", true, "an inch square, with no separator"},
             {1455, 300, false, "\tMilk\r", false, "wider than an inch"},
             {300, 300, true, "\tMilk\r", false, "one common scale"},
             {300, 300, false, "\t\r", false, "no text after the picture"}}) {
        SCOPED_TRACE(c.Why);
        SetUp();
        const TObjectHandle typed = PutPicture(0, c.Width, c.Height, c.Uniform);
        Type(c.Typed);
        const TAutoList* list = ListOf(0);
        if (!c.Listed) {
            EXPECT_EQ(list, nullptr);
            EXPECT_EQ(m_doc->Par(0).PlainText().Data()[0], kCodePicture) << "the picture stays in the text";
            TearDown();
            continue;
        }
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(Text(*m_doc, 0), "Milk") << "the picture and its tab are gone";
        const TDocObject* bullet = m_doc->Objects.Get(list->Levels[0].PictureBullet);
        ASSERT_NE(bullet, nullptr);
        EXPECT_NE(list->Levels[0].PictureBullet, typed) << "the list keeps a picture of its own";
        EXPECT_TRUE(PictureBulletsEqual(bullet, m_doc->Objects.Get(typed)));
        EXPECT_EQ(ListOf(1), list) << "the new paragraph continues the list";
        TearDown();
    }

    // The same picture again takes the list that holds it.
    SetUp();
    const TObjectHandle first = PutPicture(0, 300, 300);
    // The first Enter makes the list item, the second leaves the list from the empty item, so the
    // next picture starts in a paragraph without one.
    Type("\tMilk\r\r");
    const TAutoList* list = ListOf(0);
    ASSERT_NE(list, nullptr);
    const int32_t par = m_doc->Caret.Par;
    ASSERT_EQ(ListOf(par), nullptr);
    const TObjectHandle again = PutPicture(par, 300, 300);
    // End() is noted as the handle the next added object would get, so that the check below can
    // see whether a copy made while typing is still there.
    const uint32_t objects = m_doc->Objects.End();
    Type("\tEggs\r");
    EXPECT_EQ(ListOf(par), list);
    EXPECT_EQ(Text(*m_doc, par), "Eggs");
    EXPECT_NE(first, again);
    EXPECT_EQ(m_doc->Objects.Get(objects), nullptr) << "the unused copy is freed";

    Undo(*m_doc);
    EXPECT_EQ(ListOf(par), nullptr);
    EXPECT_EQ(m_doc->Par(par).PlainText().Data()[0], kCodePicture) << "undo brings the picture back";
}

} // namespace
