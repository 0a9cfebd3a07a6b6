/*
 * Runs the list that pops up under the caret when one to three asterisks and the start of a clip
 * or folder name are typed. ShowClipPopup reads the text before the caret, ParseClipTyping turns
 * it into a mode and a name, and ShowItems hands the matches to the single popup kept in
 * PopupSlot. While g_shown is set, ClipPopupKey takes the document window's keys: it moves the
 * highlight, opens a folder, or swaps the typed text for the chosen clip. HideClipPopup ends that
 * state and forgets the typed range, but does nothing while a preview is running.
 */
#include "shell/ClipPopup.h"

#include "commands/CommandManager.h"
#include "document/DocWindowServices.h"
#include "document/Document.h"
#include "editing/EditOperations.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "files/FormatCodes.h"
#include "foundation/dialogs/FilePreview.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/Files.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/Controls.h"
#include "platform/DeviceContext.h"
#include "platform/FontEngine.h"
#include "platform/FormFont.h"
#include "platform/Image.h"
#include "platform/Screen.h"
#include "platform/WorkArea.h"
#include "shell/ClipLibPanel.h"
#include "shell/ControlBoard.h"
#include "shell/DocDispatcher.h"
#include "shell/DocForm.h"
#include "shell/DocPreviewer.h"
#include "shell/MainForm.h"

#include <algorithm>

namespace {

constexpr int32_t kCmdInsertClip = 5200;
// ShowClipPopup reads at most this many characters to the left of the caret, so an asterisk
// farther back opens nothing.
constexpr size_t kMostTextBefore = 260;
constexpr int32_t kLabelTop = 2;
constexpr int32_t kListTop = 20;
constexpr uint16_t kVkReturn = 13, kVkEscape = 27, kVkUp = 38, kVkDown = 40, kVkPrior = 33, kVkNext = 34;
constexpr uint8_t kControlBoardClipPage = 6;

// Hands out the slot itself, which may still be empty: ShowItems fills it on the first showing and
// FreeClipPopup empties it again.
std::unique_ptr<TReplaceClipFileNameForm>& PopupSlot() {
    static std::unique_ptr<TReplaceClipFileNameForm> popup;
    return popup;
}
// Set by ShowItems and cleared by HideClipPopup and FreeClipPopup; ClipPopupKey takes no key while
// it is false.
bool g_shown = false;
// While the preview window shows a clip the popup stays open.
bool g_previewRunning = false;
constexpr int32_t kPreviewBtnSize = 16, kPreviewBtnGap = 10, kPreviewBtnMargin = 5;

// Made once and shared by measuring and painting, so that the widths PreviewBtnRect works with
// match the text Paint draws.
platform::TFontRef PopupFont() {
    static platform::TFontRef font = [] {
        platform::TFontRequest request;
        request.Height = -platform::FormFontPixelSize();
        request.FaceName = "Arial";
        return platform::MakeFont(request);
    }();
    return font;
}

std::u16string Utf16(const std::string& text) { return Utf8ToWide(text); }

// The folder whose clips mode 3 lists: the clip panel's, else the current
// clip's.
std::string ListedFolder() {
    // The cut keeps the slash, as TClipLibFolder::Path does: "lib/Images/a.png" gives
    // "lib/Images/". A name without a slash gives an empty string.
    const std::string clip = CurrentClipFile();
    const size_t slash = clip.rfind('/');
    return slash == std::string::npos ? std::string() : clip.substr(0, slash + 1);
}

// One clip from an Images or Symbols folder is enough; SetItems then gives the whole list
// thumbnail rows.
bool HoldsLibraryPictures(const TClipMatches& items) {
    for (const auto& [path, folder] : items)
        if (IsImagesFolder(folder) || IsSymbolsFolder(folder))
            return true;
    return false;
}

void ShowItems(TClipMatches items, TDoc* doc, const TClipTyping* typing) {
    auto& popup = PopupSlot();
    if (!popup)
        popup = std::make_unique<TReplaceClipFileNameForm>();
    popup->SetItems(std::move(items));
    TDocForm* form = doc ? TDocForm::Of(*doc) : nullptr;
    int32_t x = 0, y = 0, top = 0;
    // The caret is in document coordinates. Taking off the scroll position and adding the view's
    // origin gives window coordinates, which the form turns into screen ones: a caret bottom of
    // 520, scrolled by 400 in a view starting at 30, lies at 150. Both ends of the caret are kept,
    // so that ShowAt can place the popup below or above it.
    if (doc) {
        const platform::TRect caret = doc->CaretRect();
        const platform::TRect view = doc->Window() ? doc->Window()->ViewRect() : platform::TRect{};
        platform::TPoint below{caret.Left - doc->ScrollPos.X + view.Left, caret.Bottom - doc->ScrollPos.Y + view.Top};
        platform::TPoint above{below.X, caret.Top - doc->ScrollPos.Y + view.Top};
        if (form) {
            below = form->Native().ClientToScreen(below);
            above = form->Native().ClientToScreen(above);
        }
        x = below.X;
        y = below.Y;
        top = above.Y;
    }
    // Without typing the old range is left alone. When Enter opens a folder from a typed folder
    // name, the range of that name thus survives, and the clip picked next still replaces it.
    if (typing && doc) {
        popup->Range = {{doc->Caret.Par, typing->Start, 0, 0}, doc->Caret};
        popup->HasRange = true;
    }
    popup->ShowAt(x, y, top);
    g_shown = true;
}

} // namespace

// Works backwards from the last asterisk. In "see **ima" it stands at 5 and its run begins at 4,
// which gives Mode 2, Name "ima" and Start 4. When the answer is false, typing is left as it was.
bool ParseClipTyping(std::u16string_view before, TClipTyping& typing) {
    const size_t star = before.rfind(u'*');
    if (star == std::u16string_view::npos)
        return false;
    size_t first = star;
    while (first > 0 && before[first - 1] == u'*')
        --first;
    const size_t run = star - first + 1;
    if (run >= 4)
        return false;
    const std::u16string_view name = before.substr(star + 1);
    // The length is counted in UTF-16 units, before the conversion to UTF-8: "**ab" is refused and
    // "**abc" passes, while a bare "***" goes on with an empty name.
    if (name.size() <= 2 && run != 3)
        return false;
    typing.Mode = int32_t(run);
    typing.Name = WideToUtf8(name);
    typing.Start = int32_t(first);
    return true;
}

// --- The popup ------------------------------------------------------------------------------

TReplaceClipFileNameForm::TReplaceClipFileNameForm() : m_window(std::make_unique<platform::THintWindow>(nullptr)) {
    m_window->Color = 0xE1FFFF; // the tooltip colour
    m_window->OnPaint = [this](platform::THintWindow&, platform::TDeviceContext& dc) { Paint(dc); };
    m_window->OnMouseDown = [this](platform::THintWindow&, int x, int y) {
        // The button is only painted, not a control of its own, so the click and the hint both
        // test the point against PreviewBtnRect. The right and bottom edges lie outside it.
        const platform::TRect r = PreviewBtnRect();
        if (PreviewBtnShown() && x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom)
            PreviewBtnClick();
    };
    m_window->OnHint = [this](platform::THintWindow&, int x, int y) {
        const platform::TRect r = PreviewBtnRect();
        const bool over = PreviewBtnShown() && x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
        return over ? std::u16string(u"Preview") : std::u16string();
    };
}

platform::TRect TReplaceClipFileNameForm::PreviewBtnRect() const {
    // Placed after the longer label whichever shows, so the popup keeps its width.
    const platform::TFontRef font = PopupFont();
    const int32_t label =
        font ? std::max(font->TextWidth(Utf16("Press Enter to insert highlighted clip:")),
                        font->TextWidth(Utf16("Press Enter to open highlighted folder:")))
             : 200;
    // With the fallback label width of 200 the button starts at 4 + 200 + 10 = 214 and ends at
    // 230, which makes the popup 235 wide.
    const int32_t left = 4 + label + kPreviewBtnGap;
    return {left, kLabelTop, left + kPreviewBtnSize, kLabelTop + kPreviewBtnSize};
}

int32_t TReplaceClipFileNameForm::Width() const { return PreviewBtnRect().Right + kPreviewBtnMargin; }

void TReplaceClipFileNameForm::PreviewBtnClick() {
    if (ItemIndex < 0 || size_t(ItemIndex) >= Items.size())
        return;
    // A copy, so that the name stays valid should Items be replaced while the preview is open.
    const std::string path = Items[size_t(ItemIndex)].first;
    g_previewRunning = true;
    if (IsPictureClip(path)) {
        try {
            if (std::unique_ptr<TBitmap> picture = LoadClipPicture(path))
                ShowImagePreview(*picture, path, true);
        } catch (...) {
            // A picture that cannot be read shows nothing.
        }
    } else {
        TDocPreviewer previewer;
        if (previewer.Open(path, kFormatDetect)) {
            TBitmap page;
            previewer.PaintToBitmap(page);
            ShowImagePreview(page, path, false);
        }
    }
    g_previewRunning = false;
}

// Defined here because the header only forward-declares THintWindow, and the unique_ptr needs the
// complete type to delete it.
TReplaceClipFileNameForm::~TReplaceClipFileNameForm() = default;

std::string TReplaceClipFileNameForm::Label() const {
    return ListsFolders() ? "Press Enter to open highlighted folder:" : "Press Enter to insert highlighted clip:";
}

int32_t TReplaceClipFileNameForm::VisibleRows() const {
    // The list may take two fifths of the screen's height. At 1080 pixels that is 432, so 27 text
    // rows or 10 thumbnail rows; a tiny screen still gets one row.
    const int32_t most = std::max(1, platform::ScreenHeight() * 2 / 5 / ItemHeight());
    return std::min<int32_t>(int32_t(Items.size()), most);
}

int32_t TReplaceClipFileNameForm::Height() const { return kListTop + VisibleRows() * ItemHeight() + 4 + kLabelTop; }

void TReplaceClipFileNameForm::SetItems(TClipMatches items) {
    // Copied before Items is replaced, so that the highlight can stay on the same path while the
    // user types on. If that path is no longer listed, the highlight goes to the first row.
    const std::string before = ItemIndex >= 0 && size_t(ItemIndex) < Items.size() ? Items[size_t(ItemIndex)].first : "";
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        // Paths that differ only in case are ordered by their exact bytes, which keeps the order
        // the same from one refresh to the next.
        const int c = CompareAsciiNoCase(a.first, b.first);
        return c != 0 ? c < 0 : a.first < b.first;
    });
    Items = std::move(items);
    // ListsFolders looks at Items, so this must come after the new list is in place. The row
    // height, and with it the popup's height, follows from the result.
    Thumbnails = Options().ClipLib.Thumbnails && !ListsFolders() && HoldsLibraryPictures(Items);
    ItemIndex = 0;
    for (size_t i = 0; i < Items.size(); ++i)
        if (Items[i].first == before)
            ItemIndex = int32_t(i);
}

void TReplaceClipFileNameForm::MoveHighlight(int32_t delta) {
    // An empty list would give std::clamp an upper bound of -1, below its lower bound, which is
    // undefined.
    if (Items.empty())
        return;
    ItemIndex = std::clamp(ItemIndex + delta, 0, int32_t(Items.size()) - 1);
    m_window->Repaint();
}

void TReplaceClipFileNameForm::ShowAt(int32_t x, int32_t y, int32_t caretTop) {
    const platform::TScreenRect work = platform::PrimaryWorkArea();
    // A popup already on screen keeps its left edge, so it does not creep along with the caret
    // during typing. Only a first showing is moved in from the right border.
    int32_t left = m_window->Visible() ? m_window->Left() : x;
    if (!m_window->Visible() && work.Right > work.Left)
        left = std::max<int32_t>(work.Left, std::min<int32_t>(left, work.Right - Width()));
    int32_t top = y;
    // If the list would run past the bottom of the work area, it is put above the caret line
    // instead. An empty work area turns the test off.
    if (work.Bottom > work.Top && top + Height() > work.Bottom)
        top = caretTop - Height();
    m_window->SetBounds(left, top, Width(), Height());
    m_window->ShowNoActivate();
    m_window->Repaint();
}

void TReplaceClipFileNameForm::Hide() { m_window->Hide(); }
bool TReplaceClipFileNameForm::Visible() const { return m_window->Visible(); }

void TReplaceClipFileNameForm::Paint(platform::TDeviceContext& dc) {
    const platform::TFontRef font = PopupFont();
    if (font)
        dc.SelectFont(font);
    dc.SetBkMode(platform::TBkMode::Transparent);
    dc.SetTextColor(0);
    dc.ExtTextOut(4, kLabelTop, Utf16(Label()));
    if (PreviewBtnShown()) {
        if (const platform::TImage* glyph = TClipLibPanel::PreviewGlyph()) {
            const platform::TRect r = PreviewBtnRect();
            // The glyph is first blended onto a square of the popup's own background colour,
            // because DrawImage with SrcCopy overwrites and would not honour its transparency.
            platform::TImage face(kPreviewBtnSize, kPreviewBtnSize, platform::TImageFormat::Argb32);
            face.Fill(0xFFFFFFE1u);
            platform::BlendOver(face, *glyph, 0, 0);
            dc.DrawImage(r.Left, r.Top, face, {0, 0, kPreviewBtnSize, kPreviewBtnSize}, platform::TRop::SrcCopy);
        }
    }
    const int32_t rows = VisibleRows();
    const int32_t h = ItemHeight();
    // Scrolls just far enough to keep the highlight visible. With 30 items and 27 rows, index 26
    // still starts at item 0, and index 28 starts at item 2 with the highlight on the last row.
    const int32_t first = std::clamp(ItemIndex - rows + 1, 0, std::max(0, int32_t(Items.size()) - rows));
    const int32_t textHeight = font ? font->Metrics().Height : 14;
    for (int32_t row = 0; row < rows && size_t(first + row) < Items.size(); ++row) {
        const auto& [path, folder] = Items[size_t(first + row)];
        const platform::TRect r{4, kListTop + row * h, Width() - 4, kListTop + (row + 1) * h};
        const bool selected = first + row == ItemIndex;
        // Thumbnail rows stay white when selected and get a black frame further down.
        dc.FillRect(r, selected && !Thumbnails ? platform::Rgb(0, 120, 215) : platform::Rgb(255, 255, 255));
        dc.SetTextColor(selected && !Thumbnails ? platform::Rgb(255, 255, 255) : 0);
        int32_t textLeft = r.Left + 3;
        std::string caption;
        if (ListsFolders()) {
            // Folder paths end with a slash, which has to go before the last part can be cut out:
            // "lib/Images/" shows as "Images".
            std::string name = path;
            if (!name.empty())
                name.pop_back();
            caption = name.substr(name.rfind('/') + 1);
            textLeft = r.Left + 22;
        } else {
            caption = ClipDisplayName(path);
        }
        if (Thumbnails) {
            TBitmap thumb;
            InlinePreviewCache().GetThumbnail(path, folder, thumb);
            const platform::TImage image = thumb.ToImage();
            dc.DrawImage(r.Left + 1, r.Top + 1, image, {0, 0, image.Width(), image.Height()}, platform::TRop::SrcCopy);
            textLeft = r.Left + 1 + TInlinePreviewCache::kSize + 5;
            if (selected) {
                dc.SetPen({platform::TPenStyle::Solid, 1, 0});
                dc.SetBrush({platform::TBrushStyle::Null});
                dc.Rectangle({r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1});
            }
        }
        dc.ExtTextOut(textLeft, r.Top + (h - textHeight) / 2, Utf16(caption));
    }
}

// --- Program-wide ---------------------------------------------------------------------------

void ShowClipPopup(TClipLibFolder* folder) {
    TDoc* doc = GetActiveDocument();
    if (folder) {
        if (folder->Clips.empty()) {
            HideClipPopup();
            ShowInfo("Sorry but this folder is empty.");
            return;
        }
        TClipMatches items;
        for (const TClipEntry& clip : folder->Clips)
            items.emplace_back(folder->Path + clip.Name, folder);
        ShowItems(std::move(items), doc, nullptr);
        return;
    }
    if (!doc || doc->HasSelection()) {
        HideClipPopup();
        return;
    }
    std::u16string before;
    // Starts the reading window at the paragraph's beginning when the caret is nearer to it than
    // the limit.
    const int32_t from = std::max<int32_t>(0, doc->Caret.Offset - int32_t(kMostTextBefore));
    doc->RangeText({{doc->Caret.Par, from, 0, 0}, doc->Caret.Offset - from}, TDoc::TLineMode::Normal, before);
    TClipTyping typing;
    if (!ParseClipTyping(before, typing)) {
        HideClipPopup();
        return;
    }
    // ParseClipTyping counts from the start of the text it was given. With the caret at 1000 the
    // reading begins at 740, so a Start of 255 becomes 995 in the paragraph.
    typing.Start += from;
    // The board's clip page rescans on its own refresh.
    TControlBoard* board = ControlBoard();
    // ClipLibraryExists is asked before ClipLibrary below, since that call creates the library.
    const bool boardScans = ClipLibraryExists() && Options().ControlBoard && board &&
                            board->CurrentPage() == kControlBoardClipPage;
    TClipLibrary& library = ClipLibrary();
    if (!boardScans || !library.Root()) {
        library.Rescan();
        if (TMainForm* main = GetMainForm())
            main->ClipLibraryRefreshNeeded = true;
    }
    // Gathered only after the rescan: a changed folder structure replaces the nodes, and the
    // matches hold pointers to them.
    TClipMatches items;
    CollectClipsByPrefix(library.Root(), typing.Name, typing.Mode, ListedFolder(), items);
    if (items.empty()) {
        HideClipPopup();
        return;
    }
    ShowItems(std::move(items), doc, &typing);
}

void HideClipPopup() {
    if (g_previewRunning)
        return;
    if (g_shown && PopupSlot()) {
        PopupSlot()->Hide();
        PopupSlot()->HasRange = false;
    }
    g_shown = false;
}

bool IsClipPopupShown() { return g_shown; }
TReplaceClipFileNameForm* ClipPopup() { return PopupSlot().get(); }

void FreeClipPopup() {
    g_shown = false;
    PopupSlot().reset();
}

bool ClipPopupKey(TDoc& doc, uint16_t key) {
    TReplaceClipFileNameForm* popup = ClipPopup();
    if (!g_shown || !popup)
        return false;
    switch (key) {
    case kVkUp: popup->MoveHighlight(-1); return true;
    case kVkDown: popup->MoveHighlight(1); return true;
    case kVkPrior: popup->MoveHighlight(-popup->VisibleRows()); return true;
    case kVkNext: popup->MoveHighlight(popup->VisibleRows()); return true;
    case kVkEscape: {
        if (popup->HasRange) {
            const TFragment range = popup->Range;
            ExecuteCommand(doc, TDeleteTextArgs{nullptr, &range, 0});
        }
        HideClipPopup();
        return true;
    }
    case kVkReturn: break;
    default: return false;
    }
    // The range must still be the asterisks and the name just typed.
    if (popup->HasRange) {
        // The caret may have moved or the text changed since the list was shown. In that case the
        // popup closes and the key is given back, so that Enter does its usual work in the
        // document.
        const TFragment& r = popup->Range;
        const bool valid = r.Start.Par == doc.Caret.Par && r.End.Par == doc.Caret.Par &&
                           r.End.Offset == doc.Caret.Offset && r.Start.Offset >= 0 &&
                           r.Start.Offset < doc.Par(r.Start.Par).CharCount() &&
                           doc.Par(r.Start.Par).PlainText().Data()[r.Start.Offset] == '*' && !doc.HasSelection();
        if (!valid) {
            HideClipPopup();
            return false;
        }
    }
    if (popup->Items.empty() || popup->ItemIndex < 0 || size_t(popup->ItemIndex) >= popup->Items.size()) {
        HideClipPopup();
        return true;
    }
    // Copied out of the list, because ShowClipPopup replaces Items when it opens the folder.
    const auto [path, folder] = popup->Items[size_t(popup->ItemIndex)];
    if (popup->ListsFolders()) {
        ShowClipPopup(folder);
        return true;
    }
    // Both are saved first, since HideClipPopup clears HasRange.
    const bool hasRange = popup->HasRange;
    const TFragment range = popup->Range;
    HideClipPopup();
    TOperation* deletion = nullptr;
    if (hasRange) {
        // A changed serial tells that the command really recorded an operation. Otherwise the last
        // entry of the undo list would be some earlier edit, and joining that would be wrong.
        const uint32_t before = LastOperationSerial(doc);
        ExecuteCommand(doc, TDeleteTextArgs{nullptr, &range, 0});
        if (LastOperationSerial(doc) != before) {
            deletion = UndoList(doc).back().get();
            deletion->JoinedWithPrevious = 1;
        }
    }
    TOptions& options = Options();
    // The insert command takes no path but works on the current clip, so the chosen one is made
    // current for this call and the user's own setting is put back afterwards.
    const std::string recent = options.ClipLib.RecentClip;
    const bool wise = options.WiseCutPaste;
    options.ClipLib.RecentClip = path;
    options.WiseCutPaste = false;
    const uint32_t before = LastOperationSerial(doc);
    CommandManager().ExecuteCommand(kCmdInsertClip);
    if (LastOperationSerial(doc) != before && deletion) {
        // One undo takes back the typing, the removal of the typed name and
        // the clip; the removal is named after the insertion.
        const auto& list = UndoList(doc);
        // The insertion may record more than one operation, so the removal is looked up by its
        // address and the entry right after it is joined to it.
        for (size_t i = 0; i + 1 < list.size(); ++i)
            if (list[i].get() == deletion) {
                list[i + 1]->JoinedWithPrevious = 1;
                deletion->NameIndex = list[i + 1]->NameIndex;
                break;
            }
    }
    options.ClipLib.RecentClip = recent;
    options.WiseCutPaste = wise;
    return true;
}
