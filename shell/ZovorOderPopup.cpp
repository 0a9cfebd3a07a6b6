/*
 * Shows the completion candidates of the word at the caret in a list window and handles the keys
 * that move through it. Showing reads the shared CompletionCandidates() state, so that must be
 * filled first, as the update after a typed character does. The shown flag, the typing count and
 * the remembered text are shared by the whole program, so there is one popup at a time, whichever
 * document it serves.
 */
#include "shell/ZovorOderPopup.h"

#include "document/DocWindowServices.h"
#include "document/Document.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/sound/Sounds.h"
#include "foundation/text/Formats.h"
#include "language/Spellchecker.h"
#include "language/ZovorOder.h"
#include "language/ZovorOderForm.h"
#include "platform/Controls.h"
#include "platform/FontEngine.h"
#include "platform/Screen.h"
#include "shell/DocForm.h"

#include <algorithm>

namespace {

constexpr int32_t kEventPopupShown = 2190;

bool g_shown = false;
int32_t g_typing = 0;
std::u16string g_remembered;

// Works in tenths of a point: 24 half-points at zoom 100 give 24 * 5 = 120, which is 16 pixels at
// 96 per inch. At zoom 50 the result of 60 is raised to 80, or 10 pixels.
platform::TFontRef CaretFont(TDoc& doc) {
    TCharFormat format;
    doc.CharFormatAt(doc.Caret, format);
    platform::TFontRequest request;
    const int32_t index = format.Slot[kCharFont];
    if (FontManagerExists() && index >= 0 && index < int32_t(FontManager().Registry().size()))
        request.FaceName = FontManager().Entry(index).FaceName;
    const int32_t halfPoints = format.Slot[kCharSize] > 0 ? format.Slot[kCharSize] : 24;
    const int32_t zoom = doc.Zoom > 0 ? doc.Zoom : 100;
    // At least 8 points, so that a tiny font stays readable in the list.
    const int32_t points10 = std::max(80, halfPoints * 5 * zoom / 100);
    request.Height = -std::max(1, points10 * platform::ScreenPixelsPerInch() / 720);
    request.Weight = format.Slot[kCharBold] > 0 ? 700 : 400;
    request.Italic = format.Slot[kCharItalic] > 0;
    return platform::MakeFont(request);
}

} // namespace

void ShowZovorOderPopup(TDoc& doc) {
    const TCompletionCandidates& state = CompletionCandidates();
    if (state.List.empty() || !state.Checker) {
        HideZovorOderPopup();
        return;
    }
    TZovorOderForm& form = EnsureZovorOderForm();
    form.Font = CaretFont(doc);
    std::vector<std::u16string> items;
    for (const TCompletionCandidate& c : state.List)
        items.push_back(state.Checker->ToWideText(c.Text));
    const std::u16string prefix = state.Checker->ToWideText(state.Prefix);
    const platform::TRect caret = doc.CaretRect();
    const platform::TRect view = doc.Window() ? doc.Window()->ViewRect() : platform::TRect{};
    // The caret rectangle is in document coordinates: scrolling is taken off and the view's origin
    // added, then the window turns the point into a screen position.
    platform::TPoint bottom{caret.Left - doc.ScrollPos.X + view.Left, caret.Bottom - doc.ScrollPos.Y + view.Top};
    platform::TPoint top{bottom.X, caret.Top - doc.ScrollPos.Y + view.Top};
    if (TDocForm* window = TDocForm::Of(doc)) {
        bottom = window->Native().ClientToScreen(bottom);
        top = window->Native().ClientToScreen(top);
    }
    // The list starts where the typed prefix starts, not at the caret: with the caret at x 300 and
    // a prefix 40 wide it opens at 260.
    const int32_t prefixWidth = form.Font ? form.Font->TextWidth(prefix) : 0;
    // Must be read before Show makes the form visible, or the sound would never play. It plays
    // when the popup appears, not on each refresh.
    const bool wasShown = g_shown && form.Visible();
    form.Show(std::move(items), {bottom.X - prefixWidth, top.Y, bottom.Y}, g_remembered);
    if (!wasShown)
        PlayEvent(kEventPopupShown);
    g_shown = true;
}

void HideZovorOderPopup() {
    if (g_shown && ZovorOderForm())
        ZovorOderForm()->Hide();
    g_shown = false;
    g_remembered.clear();
}

bool IsZovorOderPopupShown() { return g_shown; }

// A count rather than a flag, so that nested typing scopes keep the popup until the outermost one
// ends.
TZovorOderTyping::TZovorOderTyping() { ++g_typing; }
TZovorOderTyping::~TZovorOderTyping() { --g_typing; }

void HideZovorOderPopupUnlessTyping() {
    if (g_typing == 0)
        HideZovorOderPopup();
}

void UpdateZovorOderPopup(TDoc& doc) {
    if (GetCompletionCandidates(doc))
        ShowZovorOderPopup(doc);
    else
        HideZovorOderPopup();
}

bool ZovorOderPopupKey(TDoc& doc, uint16_t key) {
    TZovorOderForm* form = ZovorOderForm();
    if (!g_shown || !form)
        return false;
    // One row less than fits, so a row of the old page stays in view; at least 1, so the key still
    // moves.
    const int32_t page = std::max(1, form->VisibleRows() - 1);
    switch (key) {
    case platform::kVkUp: form->MoveSelection(-1, true); break;
    case platform::kVkDown: form->MoveSelection(1, true); break;
    case platform::kVkPrior: form->MoveSelection(-page, false); break;
    case platform::kVkNext: form->MoveSelection(page, false); break;
    case platform::kVkHome: form->SelectFirst(); break;
    case platform::kVkEnd: form->SelectLast(); break;
    case platform::kVkEscape: HideZovorOderPopup(); return true;
    case platform::kVkReturn: {
        // The list may be shown reversed above the caret: the text decides.
        const std::u16string chosen = form->SelectedText();
        const TCompletionCandidates& state = CompletionCandidates();
        // Starts one past the last candidate, which is what AcceptCompletion gets when no text
        // matches.
        size_t index = state.List.size();
        for (size_t i = 0; i < state.List.size() && state.Checker; ++i)
            if (state.Checker->ToWideText(state.List[i].Text) == chosen)
                index = i;
        HideZovorOderPopup();
        return AcceptCompletion(doc, index);
    }
    default: return false;
    }
    // Kept so that the next refresh can select the same word again. Escape and Return leave
    // earlier, after hiding has cleared it.
    g_remembered = form->SelectedText();
    return true;
}
