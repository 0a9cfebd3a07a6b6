// Editing must hold whatever the user does in whatever order: the input is a
// sequence of operations (typing, deleting ranges that cross notes, fields
// and bookmarks, formatting, moving text, inserting notes, undo and redo) on
// a small document. After each change, undo must give back the model exactly
// as it was and redo the model the change made; nothing may throw but the
// silent abort of a refused change.
#include "FuzzerFlags.h"
#include "document/DocScript.h"
#include "document/Document.h"
#include "document/TabManager.h"
#include "editing/EditOperations.h"
#include "editing/EditingStartup.h"
#include "editing/NoteCommands.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "foundation/base/Errors.h"
#include "foundation/text/CharTables.h"
#include "foundation/text/Formats.h"
#include "foundation/text/LanguageTags.h"
#include "foundation/ui/MessageBoxes.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>
#include <algorithm>

namespace {

constexpr const char* kScript = "par\n"
                                "text \"One \"\n"
                                "bookmark B1\n"
                                "text \"two\" bold\n"
                                "field \"PAGE\" \"7\"\n"
                                "text \" three\"\n"
                                "par align=center\n"
                                "text \"Four \"\n"
                                "field \"HYPERLINK \\\"http://example.com\\\"\" \"five\"\n"
                                "endbookmark B1\n"
                                "text \" six\" italic\n"
                                "par list=bullet\n"
                                "text \"seven eight\"\n";

// The bytes of the input, read one at a time; zeros once they are used up.
class TInput {
public:
    TInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool Done() const { return m_at >= m_size; }
    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// What undo and redo must give back: every paragraph's stream and the dump
// of the whole model.
std::string Snapshot(TDoc& doc) {
    std::ostringstream out;
    for (int32_t p = 0; p < doc.ParCount(); ++p) {
        TPar& par = doc.Par(p);
        par.Normalize();
        out.write(reinterpret_cast<const char*>(par.Stream.Data()), par.Stream.Size());
        out << '\n';
    }
    doc.RebuildSectionRanges();
    std::ostringstream dump;
    DumpDocument(doc, dump);
    // An undo or redo step keeps the marks it took out of the text, without
    // a range, until it is freed: they are not part of the model.
    std::istringstream lines(dump.str());
    for (std::string line; std::getline(lines, line);)
        if (line.find("range=?-?") == std::string::npos)
            out << line << '\n';
    return out.str();
}

// The lines of the two snapshots that differ, with their bytes escaped.
[[noreturn]] void Fail(const char* what, const std::string& expected, const std::string& actual) {
    const auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            std::string shown;
            for (unsigned char c : line) {
                char hex[8];
                std::snprintf(hex, sizeof hex, c < 32 || c > 126 ? "\\x%02X" : "%c", c);
                shown += hex;
            }
            out.push_back(shown);
        }
        return out;
    };
    const std::vector<std::string> a = lines(expected), b = lines(actual);
    std::fprintf(stderr, "%s\n", what);
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const std::string& x = i < a.size() ? a[i] : std::string("(none)");
        const std::string& y = i < b.size() ? b[i] : std::string("(none)");
        if (x != y)
            std::fprintf(stderr, "line %zu\n- %s\n+ %s\n", i + 1, x.c_str(), y.c_str());
    }
    std::abort();
}

// A paragraph and an offset in it; the end's paragraph stays in the start's
// story, as a selection does.
TTextPos PickPos(TDoc& doc, TInput& in) {
    const int32_t par = in.Byte() % doc.ParCount();
    const int32_t chars = doc.Par(par).CharCount();
    return TTextPos{par, chars > 0 ? in.Byte() % chars : 0, 0, 0};
}

TTextPos PickEnd(TDoc& doc, TInput& in, const TTextPos& start) {
    TTextPos end = PickPos(doc, in);
    if (doc.StoryOfParagraph(end.Par) != doc.StoryOfParagraph(start.Par))
        end = TTextPos{start.Par, doc.Par(start.Par).CharCount() > 0 ? doc.Par(start.Par).CharCount() - 1 : 0, 0, 0};
    return end;
}

void Select(TDoc& doc, TInput& in) {
    const TTextPos a = PickPos(doc, in);
    const TTextPos b = PickEnd(doc, in, a);
    doc.SetSelection(a.Par, a.Offset, TDoc::kSelReplace, b.Offset, b.Par);
}

// One change from the input; false when the input asked for undo or redo
// instead.
bool Change(TDoc& doc, TInput& in) {
    switch (in.Byte() % 9) {
    case 0: { // typing, with a paragraph break now and then
        Select(doc, in);
        std::string text;
        for (int n = in.Byte() % 6; n > 0; --n) {
            const uint8_t b = in.Byte();
            text += b % 13 == 0 ? '\r' : static_cast<char>('a' + b % 26);
        }
        TMemory memory;
        memory.SetData(text.data(), static_cast<int32_t>(text.size()));
        ExecuteCommand(doc, TInputTextArgs{&memory, 0});
        return true;
    }
    case 1: { // deleting a range, across whatever lies in it
        TFragment range;
        range.Start = PickPos(doc, in);
        range.End = PickEnd(doc, in, range.Start);
        if (range.End < range.Start)
            std::swap(range.Start, range.End);
        ExecuteCommand(doc, TDeleteTextArgs{nullptr, &range, 0});
        return true;
    }
    case 2: { // character format
        Select(doc, in);
        TCharFormat format;
        ResetCharFormat(format);
        const uint8_t b = in.Byte();
        if (b & 1)
            format[kCharBold] = (b >> 1) & 1;
        if (b & 4)
            format[kCharItalic] = (b >> 3) & 1;
        if (b & 16)
            format[kCharSize] = 16 + (b >> 5) * 8;
        ExecuteCommand(doc, TFormatCharactersArgs{nullptr, nullptr, &format, 0});
        return true;
    }
    case 3: { // paragraph format
        Select(doc, in);
        TParFormat format;
        ResetParFormat(format);
        const uint8_t b = in.Byte();
        format[kParAlignment] = b % 4;
        if (b & 4)
            format[kParLeftIndent] = (b >> 3) * 90;
        if (b & 128)
            format[kParRightIndent] = (b & 0x38) * 20;
        ExecuteCommand(doc, TFormatParagraphsArgs{nullptr, nullptr, &format});
        return true;
    }
    case 4: { // moving text
        TTextPos start = PickPos(doc, in);
        TTextPos end = PickEnd(doc, in, start);
        if (end < start)
            std::swap(start, end);
        const TTextPos target = PickPos(doc, in);
        TDragMoveTextArgs args;
        args.Start = &start;
        args.End = &end;
        args.Target = &target;
        ExecuteCommand(doc, args);
        return true;
    }
    case 5: { // a footnote or an endnote at a caret or over a selection, in any story
        Select(doc, in);
        TInsertNote_Options options;
        options.Story = 1 + in.Byte() % 2;
        ExecuteCommand(doc, TInsertNoteArgs{&options});
        return true;
    }
    case 6: { // moving paragraphs
        Select(doc, in);
        ExecuteCommand(doc, TMoveParagraphsArgs{in.Byte() % 2 ? 1 : -1});
        return true;
    }
    case 7:
        if (CanUndo(doc))
            Undo(doc);
        return false;
    default:
        if (CanRedo(doc))
            Redo(doc);
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Forty changes reach every pairing of the operations; longer runs only
    // slow the search. The engine keeps some blocks from run to run (undo
    // names, style caches), so libFuzzer would scan the whole heap for leaks
    // after every run, and the entropic schedule's weighing of the many
    // features a run reaches costs as much again: together twenty times the
    // run. -detect_leaks=1 on the command line still asks for the scan; the
    // sanitizer's check at exit still runs.
    AddFuzzerFlags(argc, argv, {"-max_len=160", "-detect_leaks=0", "-entropic=0"});
    BuildCharTables(UserDefaultLangId());
    CreateTabManager();
    // The start-up of every library linked, as the program's.
    StartDocumentEngine();
    InstallEditing();
    SetMessageDialog([](const TShownMessage&) { return TMessageAnswer(kResultCancel); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TDoc doc;
    BuildDocumentFromScript(kScript, doc);
    doc.RebuildSectionRanges();
    doc.UpdateSectionPixelMetrics();
    doc.RefreshAfterChange();
    doc.SetCaretAt(0, 0, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    TInput in(data, size);
    while (!in.Done()) {
        const std::string before = Snapshot(doc);
        const size_t undoable = UndoList(doc).size();
        bool changed = false;
        try {
            changed = Change(doc, in);
        } catch (const EAbort&) {
            continue; // a refused change
        }
        if (!changed || UndoList(doc).size() <= undoable || !CanUndo(doc))
            continue;
        const std::string after = Snapshot(doc);
        Undo(doc);
        if (const std::string undone = Snapshot(doc); undone != before)
            Fail("undo did not restore the model", before, undone);
        Redo(doc);
        if (const std::string redone = Snapshot(doc); redone != after)
            Fail("redo did not repeat the change", after, redone);
    }
    return 0;
}
