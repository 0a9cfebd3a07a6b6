#pragma once

#include "document/AutoLists.h"
#include "document/CharFormats.h"
#include "document/DocScript.h"
#include "document/DocWindowServices.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/ParStream.h"
#include "document/PostActions.h"
#include "document/Styles.h"
#include "editing/EditingStartup.h"
#include "editing/Marks.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "editing/Primitives.h"
#include "editing/ShellHooks.h"
#include "editing/UndoServices.h"
#include "foundation/text/Formats.h"

#include "tests/support/SharedServicesFixture.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// --- The model as values to compare ------------------------------------------------

inline std::string Bytes(const TMemory& m) { return std::string(reinterpret_cast<const char*>(m.Data()), m.Size()); }

// Every paragraph's stream as it stands, for byte-exact comparisons.
inline std::vector<std::string> Streams(const TDoc& doc) {
    std::vector<std::string> out;
    for (int32_t p = 0; p < doc.ParCount(); ++p)
        out.push_back(Bytes(doc.Par(p).Stream));
    return out;
}

// The streams once normalised: what do, undo and redo must agree on.
inline std::vector<std::string> NormalizedStreams(TDoc& doc) {
    for (int32_t p = 0; p < doc.ParCount(); ++p)
        doc.Par(p).Normalize();
    return Streams(doc);
}

// The paragraph's characters without its mark.
inline std::string Text(const TDoc& doc, int32_t par) {
    const TMemory& t = doc.Par(par).PlainText();
    return std::string(reinterpret_cast<const char*>(t.Data()), std::max(0, t.Size() - 1));
}

inline std::vector<std::string> Texts(const TDoc& doc) {
    std::vector<std::string> out;
    for (int32_t p = 0; p < doc.StoryCounts[kStoryMain]; ++p)
        out.push_back(Text(doc, p));
    return out;
}

// The dump of the normalised model: runs, paragraph formats, styles,
// sections and lists.
inline std::string ModelDump(TDoc& doc) {
    for (int32_t p = 0; p < doc.ParCount(); ++p)
        doc.Par(p).Normalize();
    doc.RebuildSectionRanges();
    std::ostringstream out;
    DumpDocument(doc, out);
    return out.str();
}

// What a change must restore: every paragraph's stream, byte for byte, and
// the dump of the model without its runs (paragraph formats, styles, sections
// and lists).
struct TModelSnapshot {
    std::vector<std::string> Streams;
    std::string Model;
    friend bool operator==(const TModelSnapshot&, const TModelSnapshot&) = default;
};

inline TModelSnapshot SnapshotOf(TDoc& doc) {
    TModelSnapshot s;
    for (int32_t p = 0; p < doc.ParCount(); ++p) {
        TPar& par = doc.Par(p);
        par.Normalize();
        s.Streams.push_back(Bytes(par.Stream));
    }
    std::istringstream lines(ModelDump(doc));
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("  runs ", 0) != 0)
            s.Model += line + "\n";
    return s;
}

// --- Requests -------------------------------------------------------------------------

// A format that gives only the slots named; every other slot is left alone.
inline TCharFormat Chars(std::initializer_list<std::pair<int, int32_t>> slots) {
    TCharFormat f;
    ResetCharFormat(f);
    for (auto [slot, value] : slots)
        f[slot] = value;
    return f;
}

inline TParFormat Pars(std::initializer_list<std::pair<int, int32_t>> slots) {
    TParFormat f;
    ResetParFormat(f);
    for (auto [slot, value] : slots)
        f[slot] = value;
    return f;
}

// --- Page settings --------------------------------------------------------------------

// The fields of a section's page record that the page commands change.
struct TPageSettings {
    int32_t Width, Height, Orientation, Left, Right, Top, Bottom, Header, Footer, OddEven, FirstPage;
    bool operator==(const TPageSettings&) const = default;
};

inline TPageSettings SettingsOf(const TPageParams& p) {
    return {p.PageWidth,    p.PageHeight,     p.Orientation,    p.LeftMargin,       p.RightMargin,       p.TopMargin,
            p.BottomMargin, p.HeaderDistance, p.FooterDistance, p.DifferentOddEven, p.DifferentFirstPage};
}

inline void PrintTo(const TPageSettings& s, std::ostream* os) {
    *os << s.Width << "x" << s.Height << " o" << s.Orientation << " margins " << s.Left << "," << s.Right << ","
        << s.Top << "," << s.Bottom << " distances " << s.Header << "," << s.Footer << " flags " << s.OddEven
        << s.FirstPage;
}

// --- The fixture ----------------------------------------------------------------------

// Where the caret goes once a built document is laid out.
struct TCaretAt {
    int32_t Par, Offset;
};

struct TBuildOptions {
    // None leaves the caret where reading the script put it.
    std::optional<TCaretAt> Caret = TCaretAt{0, 0};
    // Runs on the model as read, before its first layout.
    std::function<void(TDoc&)> BeforeLayout = nullptr;
};

// The shared services started and the editing library installed as the
// program's start-up installs it, with every service of the layers above at
// its default; a fixture that needs a fake puts it on top after
// EditingTest::SetUp. The document's window is the recording one the default
// shell services make.
class EditingTest : public SharedServicesTest {
protected:
    void SetUp() override {
        SharedServicesTest::SetUp();
        ResetEditingServices();
        InstallEditing();
    }
    void TearDown() override {
        m_doc.reset();
        ResetEditingServices();
        SharedServicesTest::TearDown();
    }
    static void ResetEditingServices() {
        ResetCommandRoutines();
        ResetEditingShellHooks();
        ResetDocShellServices();
        ResetDocEditingServices();
        ResetRefreshServices();
        ResetUndoServices();
    }

public:
    // Public for the cases of the tables, which make their requests here.
    TDoc& BuildFromScript(const std::string& script, const TBuildOptions& options = {}) {
        m_doc = std::make_unique<TDoc>();
        BuildDocumentFromScript(script, *m_doc);
        if (options.BeforeLayout)
            options.BeforeLayout(*m_doc);
        m_doc->RebuildSectionRanges();
        m_doc->UpdateSectionPixelMetrics();
        m_doc->RefreshAfterChange();
        if (options.Caret)
            m_doc->SetCaretAt(options.Caret->Par, options.Caret->Offset, TDoc::kCaretClearSelection,
                              TDoc::kNoLineHint);
        return *m_doc;
    }

    TRecordingDocWindow& Window() { return dynamic_cast<TRecordingDocWindow&>(*m_doc->Window()); }
    // How often the main window was asked for this call.
    static int ShellCalls(const std::string& name) {
        const auto& calls = DocShellServices().Calls;
        return static_cast<int>(std::count(calls.begin(), calls.end(), name));
    }

    TStyleList& Styles() { return *m_doc->Styles; }
    int32_t StyleIndex(const std::string& name) { return Styles().IndexOfName(name); }

    void Select(int32_t startPar, int32_t startOffset, int32_t endPar, int32_t endOffset) {
        m_doc->SetSelection(startPar, startOffset, TDoc::kSelReplace, endOffset, endPar);
    }
    // A bare caret; the typing format stays the one in force.
    void Caret(int32_t par, int32_t offset) {
        m_doc->SetCaretAt(par, offset, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    }

    // Text input as the key handling sends it.
    void Type(const std::string& text, uint16_t flags = 0) {
        TMemory memory;
        memory.SetData(text.data(), static_cast<int32_t>(text.size()));
        ExecuteCommand(*m_doc, TInputTextArgs{&memory, flags});
    }
    void TypeWide(const std::u16string& text) {
        TMemory memory;
        for (char16_t c : text)
            memory.AppendWord(c);
        const uint16_t flags = kInsertUtf16;
        ExecuteCommand(*m_doc, TInputTextArgs{&memory, flags});
    }

    int32_t CharSlot(int32_t par, int32_t index, int slot) { return FormatOfChar(*m_doc, par, index)[slot]; }
    TCharFormat FormatAt(int32_t par, int32_t offset) {
        TCharFormat f;
        m_doc->CharFormatInParagraph(par, offset, f);
        return f;
    }
    size_t UndoCount() const { return UndoList(*m_doc).size(); }

    std::vector<TPageSettings> Sections() {
        m_doc->RebuildSectionRanges();
        std::vector<TPageSettings> out;
        for (const TSection* s : m_doc->SectionRanges())
            out.push_back(SettingsOf(s->PageParams));
        return out;
    }

    std::unique_ptr<TDoc> m_doc;
};
