/*
 * Builds a selection from the paragraphs that pass a test and then moves the caret, the view and
 * the focus to it. The document is left alone until the whole range has been tested.
 */
#include "dialogs/panels/PanelSelect.h"

#include "document/DocWindowServices.h"
#include "document/Document.h"

bool SelectParagraphsWhere(TDoc& doc, const std::function<bool(int32_t par)>& accept) {
    int32_t first = 0, last = doc.StoryFirstParagraph(kStoryHeadersFooters) - 1;
    if (doc.IsEditingHeaderFooter()) {
        const TFragment range = doc.EditedHeaderFooterRange();
        first = range.Start.Par;
        last = range.End.Par;
    }
    // An end before the first paragraph or past the last one becomes the document's last
    // paragraph.
    if (last < 0 || last >= doc.ParCount())
        last = doc.ParCount() - 1;
    TCompoundFragment fragments;
    for (int32_t p = first; p <= last; ++p)
        if (accept(p))
            fragments.Insert(fragments.Count(),
                             TFragment{TTextPos{p, 0, 0, 0}, TTextPos{p, doc.Par(p).CharCount(), 0, 0}});
    // A new compound fragment starts as one caret; the paragraphs follow it.
    if (fragments.Count() < 2)
        return false;
    // The initial caret goes only now, when at least one paragraph is there to replace it.
    fragments.Delete(0);
    doc.MergeAdjacentFragments(fragments);
    doc.Selection.Assign(fragments);
    doc.UpdateSelectionFormats();
    // Caret and anchor both go to the start of the first fragment, so the view scrolls there.
    doc.Caret = TTextPos{fragments.Item(0).Start.Par, 0, 0, 0};
    doc.PushFlags(kFlagScrollSilently);
    doc.ScrollCaretIntoView(1);
    doc.PopFlags();
    doc.SelectionAnchor = doc.Selection.Item(0).Start;
    if (TDocWindow* window = doc.Window()) {
        window->Invalidate(nullptr);
        window->SetFocus();
    }
    return true;
}
