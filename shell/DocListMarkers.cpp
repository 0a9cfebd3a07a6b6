// Selecting list markers with the mouse: the marked paragraphs of the
// bullet selection and the small window that formats them.
#include "document/AutoLists.h"
#include "document/DocFlags.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "shell/BulletModeForm.h"
#include "shell/DocForm.h"
#include "shell/HitTest.h"

#include <algorithm>

// The mode is a flag on the document, while the marked paragraphs are kept in the form.
// SelectListMarkers and EndBulletSelection change both together, and the flag is set only while at
// least one paragraph is marked.
bool TDocForm::InBulletSelection() const { return Doc && Doc->Flag(kFlagListMarkerSelection); }

// Needs a live document. The caret stays where it is and only the selection built from the markers
// is dropped.
void TDocForm::EndBulletSelection() {
    TDoc& doc = *Doc;
    MarkedListParagraphs.clear();
    doc.SetFlag(kFlagListMarkerSelection, false);
    doc.PlaceCaret(doc.Caret, TDoc::kCaretClearSelection);
    Invalidate(nullptr);
    HideBulletModeForm();
}

// With kNoColumn a marker was clicked: mode 1 marks that paragraph, other modes mark its list. Any
// other paragraph value toggles that one paragraph. The marks are then turned into the document's
// selection.
void TDocForm::SelectListMarkers(const THitInfo& hit, int32_t mode, int32_t paragraph) {
    TDoc& doc = *Doc;
    std::vector<int32_t>& marked = MarkedListParagraphs;
    const bool bulletMode = InBulletSelection();
    const int32_t hitPar = hit.CaretPos.Par;
    auto hasList = [&](int32_t par) { return doc.Par(par).Format[kParList] != 0; };
    auto isMarked = [&](int32_t par) { return std::find(marked.begin(), marked.end(), par) != marked.end(); };
    if (paragraph == kNoColumn) {
        bool added = false;
        if (doc.HasSelection() && !bulletMode && mode == 1) {
            bool within = false;
            for (int32_t i = 0; i < doc.Selection.Count(); ++i) {
                const TFragment f = doc.Selection.Item(i);
                within = within || (f.Start.Par <= hitPar && hitPar <= f.End.Par);
            }
            // A click on a marker inside the selection marks every listed
            // paragraph of the selection.
            if (within)
                for (int32_t i = 0; i < doc.Selection.Count(); ++i) {
                    const TFragment f = doc.Selection.Item(i);
                    for (int32_t p = f.Start.Par; p <= f.End.Par && p < doc.ParCount(); ++p)
                        if (hasList(p) && !isMarked(p)) {
                            marked.push_back(p);
                            added = true;
                        }
                }
        }
        // This may clear the selection, so it has to follow the loops that read it.
        doc.PlaceCaret(hit.CaretPos, doc.HasSelection() && !bulletMode ? TDoc::kCaretClearSelection : 0);
        if (!added && hitPar >= 0 && hitPar < doc.ParCount() && hasList(hitPar)) {
            if (mode == 1) {
                if (!isMarked(hitPar))
                    marked.push_back(hitPar);
            } else {
                const TParFormat& own = doc.Par(hitPar).Format;
                const TAutoList* list = doc.Lists.Get(TAutoListHandle(own[kParList]));
                const bool simple = list && list->Kind() != 2;
                // The search stays within the clicked paragraph's story, so items of the same list
                // elsewhere are not marked.
                const int story = doc.StoryOfParagraph(hitPar);
                const int32_t from = doc.StoryFirstParagraph(story), to = doc.StoryLastParagraph(story);
                for (int32_t p = from; p <= to && p < doc.ParCount(); ++p) {
                    const TParFormat& f = doc.Par(p).Format;
                    if (f[kParList] != own[kParList] || isMarked(p))
                        continue;
                    // In mode 2 a click on a level 1 item of a list that is not simple passes over
                    // its level 2 items. Simple lists ignore the level.
                    if (mode == 2 && !simple && f[kParListLevel] != own[kParListLevel])
                        continue;
                    marked.push_back(p);
                }
            }
        }
        std::sort(marked.begin(), marked.end());
    } else {
        const auto at = std::find(marked.begin(), marked.end(), paragraph);
        if (at != marked.end())
            marked.erase(at);
        else {
            marked.push_back(paragraph);
            std::sort(marked.begin(), marked.end());
        }
        doc.PlaceCaret(hit.CaretPos, 0);
    }
    // Reached by unmarking the last paragraph, or by clicking a paragraph without a list while
    // nothing is marked.
    if (marked.empty()) {
        doc.SetFlag(kFlagListMarkerSelection, false);
        doc.PlaceCaret(doc.Caret, TDoc::kCaretClearSelection);
        Invalidate(nullptr);
        HideBulletModeForm();
        return;
    }
    doc.SetFlag(kFlagListMarkerSelection, true);
    // One range per marked paragraph, each the whole paragraph.
    TCompoundFragment selection;
    const int32_t initial = selection.Count();
    for (const int32_t p : marked)
        selection.Insert(selection.Count(), TFragment{{p, 0, 0, 0}, {p, doc.Par(p).CharCount(), 0, 0}});
    // Ranges the new fragment already held are removed from the front after the insertions. If it
    // began with one and two were added, one deletion leaves the two; at least one range always
    // remains.
    for (int32_t k = 0; k < initial && selection.Count() > 1; ++k)
        selection.Delete(0);
    doc.Selection.Assign(selection);
    doc.UpdateSelectionFormats();
    Invalidate(nullptr);
    // A plain click on one marker brings the window back beside it.
    ShowBulletModeForm(mode == 1 && paragraph == kNoColumn && marked.size() == 1);
}
