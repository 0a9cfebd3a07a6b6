#include "document/PostActions.h"

#include "document/Document.h"
#include "document/LineDrawing.h"
#include "document/Page.h"
#include "foundation/settings/Options.h"
#include "foundation/settings/OptionsHolder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

// The pending and the latest request, and the requests saved by pushes,
// pending below latest.
struct TPostActionStore {
    TPostActions Pending;
    TPostActions Latest;
    std::vector<std::unique_ptr<TPostActions>> Stack;
};

namespace {

// The paragraphs from a field's range start to the paragraph that holds its
// range end; the start paragraph alone when the end is not found.
int32_t FieldLastParagraph(const TDoc& doc, TObjectHandle handle, int32_t first) {
    const int story = doc.StoryOfParagraph(first);
    const int32_t last = doc.StoryLastParagraph(story);
    for (int32_t i = first; i <= last; ++i) {
        TStreamWalker walker(doc.Par(i).Stream);
        TStreamElement e;
        while (walker.Next(e))
            if (e.IsItem && e.Kind == kItemRangeEnd && e.Value == handle)
                return i;
    }
    return first;
}

} // namespace

void TPostActions::Reset() {
    FullRefresh = false;
    ReflowFrom = kNone;
    RepaginateFrom = kNone;
    KeptLine = kNone;
    KeptLinePage = kNone;
    KeptLineY = 0;
    Selection.Clear();
}

void TPostActions::Assign(const TPostActions& other) {
    if (&other == this)
        return;
    FullRefresh = other.FullRefresh;
    ReflowFrom = other.ReflowFrom;
    RepaginateFrom = other.RepaginateFrom;
    KeptLine = other.KeptLine;
    KeptLinePage = other.KeptLinePage;
    KeptLineY = other.KeptLineY;
    Caret = other.Caret;
    Selection.Assign(other.Selection);
}

static TPostActionStore& Store(std::shared_ptr<TPostActionStore>& store) {
    if (!store)
        store = std::make_shared<TPostActionStore>();
    return *store;
}

TPostActions& TDoc::PendingPostActions() { return Store(m_postActions).Pending; }
TPostActions& TDoc::LatestPostActions() { return Store(m_postActions).Latest; }

int32_t TDoc::PostActionDepth() const {
    return m_postActions ? static_cast<int32_t>(m_postActions->Stack.size()) : 0;
}

void TDoc::PushPostActions() {
    TPostActionStore& s = Store(m_postActions);
    for (const TPostActions* source : {&s.Pending, &s.Latest}) {
        auto copy = std::make_unique<TPostActions>();
        copy->Assign(*source);
        s.Stack.push_back(std::move(copy));
    }
}

void TDoc::PopPostActions() {
    TPostActionStore& s = Store(m_postActions);
    if (s.Stack.size() < 2) {
        s.Stack.clear();
        return;
    }
    s.Latest.Assign(*s.Stack[s.Stack.size() - 1]);
    s.Pending.Assign(*s.Stack[s.Stack.size() - 2]);
    if (s.Stack.size() < 3)
        s.Stack.clear();
    else
        s.Stack.resize(s.Stack.size() - 2);
}

void TDoc::DropPushedPostActions() {
    TPostActionStore& s = Store(m_postActions);
    if (s.Stack.size() <= 2)
        s.Stack.clear();
    else
        s.Stack.resize(s.Stack.size() - 2);
}

void TDoc::MarkParagraphDirty(int32_t p) {
    if (p < 0 || p >= ParCount())
        return;
    if (StoryOfParagraph(p) == kStoryFootnotes) {
        // A footnote is placed with its reference: redo from the reference's
        // paragraph. Marks out of the text (deleted, kept for undo) keep the
        // places they had, so only the places the index finds count.
        for (TObjectHandle h : FieldsByStart()) {
            const TField* note = Fields.Get(h);
            TFragment noteRange;
            if (note->Kind != kFieldNote || note->StartPar != p || note->StartOffset != 0 ||
                !MarkRange(h, noteRange))
                continue;
            TFragment refRange;
            if (MarkRange(note->Reference, refRange) && refRange.Start.Par >= 0 && refRange.Start.Par < ParCount())
                p = refRange.Start.Par;
            break;
        }
    }
    const int story = StoryOfParagraph(p);
    while (p > StoryFirstParagraph(story) && Par(p - 1).Format[kParKeepWithNext] == 1)
        --p;
    TPostActions& latest = LatestPostActions();
    if (story != kStoryHeadersFooters) {
        const TPar& par = Par(p);
        if (par.IsPaginated()) {
            latest.ReflowFrom = p;
            // From the page of its first placed line: a paragraph over several
            // pages whose lines are dropped must be placed again from there,
            // or the pages before its last line keep holes.
            const TPage* first = par.Lines.back()->Page;
            for (const auto& line : par.Lines)
                if (line->Page) {
                    first = line->Page;
                    break;
                }
            latest.RepaginateFrom = first->PageIndex;
        } else {
            latest.ReflowFrom = TPostActions::kNone;
            latest.RepaginateFrom = TPostActions::kNone;
        }
    } else {
        latest.ReflowFrom = p;
        latest.RepaginateFrom = TPostActions::kNone;
    }
    MergePostActions();
}

void TDoc::MergePostActions() {
    // Work done inside a scope without an operation (fields brought up to
    // date for one page) asks for nothing.
    if (RefreshServices().ScopeRecordsNothing(*this))
        return;
    TPostActions& P = PendingPostActions();
    TPostActions& L = LatestPostActions();
    const bool lHasReflow = L.ReflowFrom != TPostActions::kNone;
    if (P.FullRefresh || L.FullRefresh ||
        (P.ReflowFrom != TPostActions::kNone && lHasReflow &&
         StoryOfParagraph(P.ReflowFrom) != StoryOfParagraph(L.ReflowFrom))) {
        P.FullRefresh = true;
        P.ReflowFrom = TPostActions::kNone;
        P.KeptLine = TPostActions::kNone;
    } else if (lHasReflow && (P.ReflowFrom == TPostActions::kNone || P.ReflowFrom > L.ReflowFrom)) {
        P.ReflowFrom = L.ReflowFrom;
        P.RepaginateFrom = L.RepaginateFrom;
        // The line the reflow kept belongs to another paragraph's request.
        P.KeptLine = TPostActions::kNone;
    }
    if (lHasReflow && P.ReflowFrom != TPostActions::kNone &&
        StoryOfParagraph(P.ReflowFrom) == kStoryHeadersFooters) {
        // A header or footer shows on many pages: redo from the first that shows it.
        int32_t first = P.RepaginateFrom == TPostActions::kNone ? INT32_MAX : P.RepaginateFrom;
        for (const auto& page : Pages) {
            bool shows = false;
            for (TObjectHandle h : {page->Header, page->Footer}) {
                const TField* f = h ? LocatedField(h) : nullptr;
                if (f && f->StartPar <= P.ReflowFrom && P.ReflowFrom <= FieldLastParagraph(*this, h, f->StartPar))
                    shows = true;
            }
            if (shows) {
                first = std::min(first, page->PageIndex);
                break;
            }
        }
        if (first != INT32_MAX)
            P.RepaginateFrom = first;
        P.FullRefresh = true;
    }
    P.Selection.Assign(L.Selection);
    P.Caret = L.Caret;
    if (P.ReflowFrom != TPostActions::kNone && !P.Selection.IsCaretOnly() &&
        P.Selection.First().Start.Par < P.ReflowFrom) {
        P.FullRefresh = true;
        P.ReflowFrom = TPostActions::kNone;
    }
}

void TDoc::MarkLineDirty(int32_t p, int32_t line, TLineBelow below) {
    auto add = [this](int32_t par, int32_t ln) {
        const uint64_t key = (uint64_t(uint32_t(par)) << 32) | uint32_t(ln);
        if (!m_dirtyLineKeys.insert(key).second)
            return;
        m_dirtyLines.AppendDWord(static_cast<uint32_t>(par));
        m_dirtyLines.AppendDWord(static_cast<uint32_t>(ln));
    };
    add(p, line);
    // Wavy marks may reach into the next line.
    const bool marksShown = (Options().Flags2 & 0x180) == 0x180;
    if (!marksShown || SpellCheckState == 0 || PrintPreview || p < 0 || p >= ParCount())
        return;
    const TPar& par = Par(p);
    if (below == TLineBelow::WhereWavesReach && line >= 0 && line < par.LineCount() &&
        !SpellingWavesReachBelow(*par.Lines[static_cast<size_t>(line)]))
        return;
    if (line + 1 < par.LineCount()) {
        add(p, line + 1);
        return;
    }
    const int story = StoryOfParagraph(p);
    if (p < StoryLastParagraph(story) && Par(p + 1).IsPaginated())
        add(p + 1, 0);
}

void TDoc::DropDirtyLinesFrom(int32_t p) {
    TMemory kept;
    m_dirtyLineKeys.clear();
    const int32_t n = m_dirtyLines.Size() / 8;
    for (int32_t i = 0; i < n; ++i) {
        int32_t entry[2];
        m_dirtyLines.ReadAt(entry, i * 8, 8);
        if (entry[0] < p) {
            kept.Append(entry, 8);
            m_dirtyLineKeys.insert((uint64_t(uint32_t(entry[0])) << 32) | uint32_t(entry[1]));
        }
    }
    m_dirtyLines.Assign(kept);
}
