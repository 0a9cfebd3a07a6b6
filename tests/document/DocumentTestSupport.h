#pragma once

// Fixture pieces shared by the document-engine tests: paragraph streams as
// byte lists, headless documents paginated with the test font, lines laid
// out by hand, and what a recording window was asked to repaint.

#include "document/DocScript.h"
#include "document/DocView.h"
#include "document/DocWindowServices.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/Layout.h"
#include "document/Page.h"
#include "document/Pagination.h"
#include "document/ParStream.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/Selection.h"
#include "foundation/settings/Options.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/text/Formats.h"

#include "tests/support/SharedServicesFixture.h"
#include "tests/support/StreamText.h"
#include "tests/support/TestFont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// --- Paragraph streams as byte lists ------------------------------------------------

using TBytes = std::vector<uint8_t>;

// One 8-byte item, encoded as TStreamText writes it.
inline TBytes Item(uint8_t kind, uint32_t value) { return TStreamText().Item(kind, value).Bytes(); }
inline void AppendItem(TBytes& stream, uint8_t kind, uint32_t value) {
    const TBytes item = Item(kind, value);
    stream.insert(stream.end(), item.begin(), item.end());
}
// The bytes as they stand: no character becomes an item.
inline TBytes Text(const std::string& text) { return TBytes(text.begin(), text.end()); }
inline TBytes Special(uint8_t code) { return Item(kItemSpecialChar, code); }
inline TBytes ParEnd() { return Special(kCodeParEnd); }

inline TBytes Join(std::initializer_list<TBytes> parts) {
    TBytes all;
    for (const TBytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Replaces the main text by these paragraphs, each with the default format.
inline void SetParagraphs(TDoc& doc, std::initializer_list<TBytes> streams) {
    while (doc.ParCount() > 1)
        doc.DeleteParagraph(doc.ParCount() - 1);
    int32_t index = 0;
    for (const TBytes& stream : streams) {
        TPar& par = index == 0 ? doc.Par(0) : doc.InsertParagraph(index, kStoryMain);
        par.Format = DefaultParFormat();
        par.SetStream(stream.data(), static_cast<int32_t>(stream.size()));
        ++index;
    }
}

// --- Text that breaks by arithmetic in the test font --------------------------------

// Words of five letters and a blank: at 12 points and the default text width
// of 72 characters, twelve of them fill a line.
inline std::string Words(int32_t count) {
    std::string text;
    for (int32_t i = 0; i < count; ++i)
        text += "abcde ";
    return text;
}

// n lines of one character, separated by line breaks (as SetText of
// PaginatedDocTest writes '\n').
inline std::string LinesOf(int32_t n) {
    std::string text = "x";
    for (int32_t i = 1; i < n; ++i)
        text += "\nx";
    return text;
}

// --- Pages of lines -----------------------------------------------------------------

inline std::vector<int32_t> Repeat(int32_t value, int32_t count) {
    return std::vector<int32_t>(static_cast<size_t>(count), value);
}
inline std::vector<int32_t> Concat(std::vector<int32_t> a, const std::vector<int32_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Page of each line of the paragraph; -1 for a line on no page.
inline std::vector<int32_t> LinePages(const TDoc& doc, int32_t par) {
    std::vector<int32_t> pages;
    for (const auto& line : doc.Par(par).Lines)
        pages.push_back(line->Page ? line->Page->PageIndex : -1);
    return pages;
}

// The paragraph of the note a reference field points at.
inline int32_t NoteParOf(const TDoc& doc, TObjectHandle ref) {
    return doc.Fields.Get(doc.Fields.Get(ref)->Note)->StartPar;
}

// Every paragraph starts without spacing and without widow control, so that
// only the lines decide where pages end.
inline void MakePlain(TPar& par) {
    par.Format[kParWidowControl] = 0;
    par.Format[kParSpaceBefore] = 0;
    par.Format[kParSpaceAfter] = 0;
}

// A headless document of plain paragraphs separated by CR ("\f\0k" ends a
// section with break kind k) whose pages have `textHeightTwips` of text
// height between margins of 1440 twips. `section` may change each section
// before its pixel metrics are taken.
inline std::unique_ptr<TDoc> MakePaginatedDocument(const std::string& text, int32_t textHeightTwips,
                                                   const std::function<void(TSection&)>& section = {}) {
    auto doc = std::make_unique<TDoc>(THeadless::Yes);
    DocEditingServices().InsertPlainText(*doc, text, TTextPos{0, 0, 0, 0});
    doc->RebuildSectionRanges();
    for (TSection* s : doc->SectionRanges()) {
        s->PageParams.TopMargin = s->PageParams.BottomMargin = 1440;
        s->PageParams.PageHeight = textHeightTwips + 2 * 1440;
        if (section)
            section(*s);
    }
    doc->UpdateSectionPixelMetrics();
    for (int32_t i = 0; i < doc->ParCount(); ++i)
        MakePlain(doc->Par(i));
    return doc;
}

// A footnote (or endnote) whose reference field starts at `mainPar`, in a
// new plain paragraph at the end of its story. `body` is the note
// paragraph's text between the note's range items; the paragraph end
// follows. Returns the reference.
inline TObjectHandle AddNoteFields(TDoc& doc, int32_t mainPar, bool endnote, const TBytes& body) {
    auto ref = std::make_unique<TField>();
    ref->Kind = kFieldNoteReference;
    ref->StartPar = mainPar;
    ref->Automatic = 1;
    const TObjectHandle refHandle = doc.Fields.Add(std::move(ref));
    auto note = std::make_unique<TField>();
    note->Kind = kFieldNote;
    note->Endnote = endnote ? 1 : 0;
    note->Reference = refHandle;
    const int story = endnote ? kStoryEndnotes : kStoryFootnotes;
    TPar& np = doc.InsertParagraph(doc.StoryLastParagraph(story) + 1, story);
    MakePlain(np);
    note->StartPar = np.Index;
    const TObjectHandle noteHandle = doc.Fields.Add(std::move(note));
    doc.Fields.Get(refHandle)->Note = noteHandle;
    TBytes ns = Item(kItemRangeStart, noteHandle);
    ns.insert(ns.end(), body.begin(), body.end());
    AppendItem(ns, kItemRangeEnd, noteHandle);
    AppendItem(ns, kItemSpecialChar, kCodeParEnd);
    np.SetStream(ns.data(), int32_t(ns.size()));
    return refHandle;
}

// The test font at `halfPoints`, as the first items of a stream.
inline TBytes TestFontItems(int32_t font, int32_t halfPoints = 24) {
    return Join({Item(kCharFont, uint32_t(font)), Item(kCharSize, uint32_t(halfPoints))});
}

// A headless document that pagination lays out, with the services it
// calls set back to their defaults before and after each test.
class PaginatedDocTest : public SharedServicesTest {
protected:
    void SetUp() override {
        SharedServicesTest::SetUp();
        ResetServices();
    }
    void TearDown() override {
        m_doc.reset();
        if (m_usesTestFont)
            Options().Flags2 = m_flags2;
        ResetServices();
        SharedServicesTest::TearDown();
    }
    virtual void ResetServices() {
        ResetDocShellServices();
        ResetDocEditingServices();
        ResetPaginationHooks();
    }

    // For documents laid out for real: the test font's registry entry, and
    // no spelling marks while the test runs, so that dirty lines come
    // alone. Fails the calling set-up when the font cannot be loaded.
    void UseTestFont() {
        ASSERT_TRUE(LoadTestFont());
        m_font = TestFontEntry();
        m_flags2 = Options().Flags2;
        m_usesTestFont = true;
        Options().Flags2 = 0;
    }

    // The paragraph's text in the test font at m_halfPoints; its end item
    // (paragraph end or section break) stays. '#' stands for the next of
    // `refs`, a note reference; '|' for a column break; '\n' for a line
    // break.
    void SetText(int32_t p, const std::string& text, const std::vector<TObjectHandle>& refs = {}) {
        TPar& par = m_doc->Par(p);
        const std::vector<uint8_t> end(par.Stream.Data() + par.Stream.Size() - 8, par.Stream.Data() + par.Stream.Size());
        std::vector<uint8_t> s = TestFontItems(m_font, m_halfPoints);
        AppendText(s, text, refs);
        s.insert(s.end(), end.begin(), end.end());
        par.SetStream(s.data(), int32_t(s.size()));
    }

    // A note whose text (as SetText takes it) is given; the reference is
    // placed by SetText.
    TObjectHandle AddNote(const std::string& text, bool endnote = false, int32_t mainPar = 0) {
        TBytes body = TestFontItems(m_font, m_halfPoints);
        AppendText(body, text, {});
        return AddNoteFields(*m_doc, mainPar, endnote, body);
    }

    void Paginate() { m_doc->Paginate(0, 0x7FFFFFFF, 0); }
    std::vector<int32_t> Pages(int32_t par) const { return LinePages(*m_doc, par); }
    int32_t NotePar(TObjectHandle ref) const { return NoteParOf(*m_doc, ref); }

    std::unique_ptr<TDoc> m_doc;
    int32_t m_font = 0;
    int32_t m_halfPoints = 24;

private:
    static void AppendText(std::vector<uint8_t>& s, const std::string& text, const std::vector<TObjectHandle>& refs) {
        size_t ref = 0;
        for (char c : text) {
            if (c == '#') {
                const TObjectHandle h = refs.at(ref++);
                AppendItem(s, kItemRangeStart, h);
                AppendItem(s, kItemSpecialChar, kCodeNoteMark);
                AppendItem(s, kItemRangeEnd, h);
            } else if (c == '|') {
                AppendItem(s, kItemSpecialChar, kCodeColumnBreak);
            } else if (c == '\n') {
                AppendItem(s, kItemSpecialChar, kCodeLineBreak);
            } else {
                s.push_back(uint8_t(c));
            }
        }
    }

    uint16_t m_flags2 = 0;
    bool m_usesTestFont = false;
};

// --- One paragraph laid out with the test font -------------------------------------

// A headless document whose first paragraph is laid out at a width given in
// twips.
class TestFontLayoutTest : public SharedServicesTest {
protected:
    void SetUp() override {
        SharedServicesTest::SetUp();
        ASSERT_TRUE(LoadTestFont());
        m_font = TestFontEntry();
        m_doc = std::make_unique<TDoc>(THeadless::Yes);
    }
    void TearDown() override {
        m_doc.reset();
        ResetLayoutServices();
        SharedServicesTest::TearDown();
    }

    // The test font at 12 points, then the body.
    TStreamText Mono(int32_t halfPoints = 24) const {
        TStreamText s;
        s.Item(kCharFont, uint32_t(m_font)).Item(kCharSize, uint32_t(halfPoints));
        return s;
    }
    TPar& Layout(const TStreamText& stream, int32_t widthTwips) {
        TPar& par = m_doc->Par(0);
        par.SetStream(stream.Bytes().data(), int32_t(stream.Bytes().size()));
        par.RebuildLines(true, widthTwips);
        return par;
    }
    // Twips that make `chars` test-font characters of 12 points: each is 64
    // layout units, 120 twips.
    static int32_t Chars(int32_t chars) { return chars * 120; }

    // The characters of each line as `show` writes them; with
    // TMarkHyphenated::Yes, "-" after a line that ends hyphenated.
    enum class TMarkHyphenated { No, Yes };
    static std::vector<std::string> LineTexts(const TPar& par, char (*show)(char),
                                              TMarkHyphenated mark = TMarkHyphenated::No) {
        std::vector<std::string> out;
        for (const auto& line : par.Lines) {
            std::string text;
            for (int32_t i = 0; i < line->CharCount; ++i)
                text += show(char(par.PlainText().Data()[line->FirstChar + i]));
            if (mark == TMarkHyphenated::Yes && line->Hyphenated)
                text += '-';
            out.push_back(text);
        }
        return out;
    }

    int32_t m_font = 0;
    std::unique_ptr<TDoc> m_doc;
};

// --- The recording window -----------------------------------------------------------

inline TRecordingDocWindow& RecordingWindow(TDoc& doc) { return static_cast<TRecordingDocWindow&>(*doc.Window()); }

// What the window was asked to repaint, in order.
inline std::vector<std::string> Invalidations(const TRecordingDocWindow& window) {
    std::vector<std::string> out;
    for (const std::string& call : window.Calls)
        if (call.rfind("Invalidate", 0) == 0)
            out.push_back(call);
    return out;
}

// --- Lines laid out by hand ---------------------------------------------------------

// Lines of `perLine` characters and 20 pixels high (16 above the baseline),
// `perPage` to a page, each page made by `makePage` (document, page index).
// With `positions`, every character is 10 pixels (80 layout units) wide.
inline void LayOutByHand(TDoc& doc, int32_t perLine, int32_t perPage,
                         const std::function<std::unique_ptr<TPage>(TDoc&, int32_t)>& makePage, bool positions) {
    doc.Pages.clear();
    int32_t slot = 0;
    for (int32_t p = 0; p < doc.ParCount(); ++p) {
        TPar& par = doc.Par(p);
        par.Lines.clear();
        for (int32_t first = 0; first < par.CharCount(); first += perLine, ++slot) {
            if (slot % perPage == 0)
                doc.Pages.push_back(makePage(doc, slot / perPage));
            TPage& page = *doc.Pages.back();
            auto line = TLine::Create(par);
            line->CharCount = std::min(perLine, par.CharCount() - first);
            line->LineIndex = par.LineCount();
            line->Y = (slot % perPage) * 20;
            line->Height = 20;
            line->Ascent = 16;
            line->Descent = 4;
            if (positions)
                for (int32_t k = 0; k <= line->CharCount; ++k)
                    line->Positions.push_back(k * 80);
            line->SetPage(&page);
            page.Lines.push_back(line.get());
            par.Lines.push_back(std::move(line));
        }
        par.Flags |= TPar::kLinesValid;
    }
}

// Documents of paragraphs built from a script, whose lines the tests lay
// out by hand, with the shell, selection and view services at their
// defaults around each test.
class HandLaidViewTest : public SharedServicesTest {
protected:
    void SetUp() override {
        SharedServicesTest::SetUp();
        ResetDocShellServices();
        ResetSelectionServices();
        ResetViewServices();
    }
    void TearDown() override {
        ResetViewServices();
        ResetSelectionServices();
        ResetDocShellServices();
        SharedServicesTest::TearDown();
    }

    // Paragraphs of "abcd efgh ijkl" (14 characters and the end mark).
    static void Build(TDoc& doc, int paragraphs) {
        std::string script;
        for (int i = 0; i < paragraphs; ++i)
            script += "par\ntext \"abcd efgh ijkl\"\n";
        BuildDocumentFromScript(script, doc);
    }
    static TRecordingDocWindow& Window(TDoc& doc) { return RecordingWindow(doc); }
};
