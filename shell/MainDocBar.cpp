// The main window's side of the document bar: making it, keeping its buttons
// in step with the registry and docking it.
#include "commands/CommandManager.h"
#include "commands/ToolbarImages.h"
#include "commands/Toolbars.h"
#include "document/Document.h"
#include "foundation/drawing/Colors.h"
#include "foundation/settings/OptionsHolder.h"
#include "platform/FileIcons.h"
#include "shell/ClipboardManager.h"
#include "shell/DocBar.h"
#include "shell/DocDispatcher.h"
#include "shell/MainForm.h"
#include "shell/RezudiDude.h"

#include <filesystem>

namespace {

// "FS_GUI": the document bar stays in full-screen mode.
constexpr uint8_t kFullScreenKeepsDocBar = 0x20;
constexpr int32_t kAppendToRezudiDude = 3440;
constexpr int32_t kDragOverActivateMs = 1000;

// The registry is asked before the document is touched, so a call for a document it no longer
// lists changes nothing. Registry, document and window then follow in that order, and a document
// without a window is still made active.
void ActivateDocument(TDoc& doc) {
    TDocDispatcher* registry = GetDocDispatcher();
    if (!registry || !registry->IsRegistered(&doc))
        return;
    registry->SetActiveDocument(&doc);
    doc.Activate();
    if (TDocWindow* window = doc.Window())
        window->BringToFront();
}

// Returns null for each document except the one the clipboard manager's RezudiDude refers to, so
// at most that document's button carries the glyph.
std::shared_ptr<const platform::TImage> RezudiDudeGlyph(TDoc& doc) {
    if (!ClipboardManager().HasRezudiDude() || ClipboardManager().GetRezudiDude().Doc.get() != &doc)
        return nullptr;
    auto glyph = std::make_shared<platform::TImage>(16, 16, platform::TImageFormat::Argb32);
    ToolbarManager().GetButtonImages().GetButtonBitmap(kAppendToRezudiDude, *glyph);
    // The glyph's olive mask shows the button face.
    const TColor face = SystemColor(TSystemColor::ButtonFace);
    // Opaque alpha on top, then red, green and blue: a face of 240, 240, 240 gives 0xFFF0F0F0. The
    // mask pixels are replaced one by one below, and the rest of the glyph stays as drawn.
    const uint32_t faceArgb = 0xFF000000u | uint32_t(RedOf(face)) << 16 | uint32_t(GreenOf(face)) << 8 | BlueOf(face);
    for (int32_t y = 0; y < glyph->Height(); ++y)
        for (int32_t x = 0; x < glyph->Width(); ++x)
            if (StraightPixel(*glyph, x, y) == kGlyphMaskArgb)
                glyph->SetPixel(x, y, faceArgb);
    return glyph;
}

} // namespace

void TMainForm::CreateDocBar() {
    m_docBar = std::make_unique<TDocBar>();
    TDocBar& bar = *m_docBar;
    bar.Hooks.Activate = ActivateDocument;
    // The close command is given no document, so the one whose button asked is activated first and
    // the command then finds it as the active one.
    bar.Hooks.Close = [](TDoc& doc) {
        ActivateDocument(doc);
        CommandManager().ExecuteCommand(kCloseDocumentCommand);
    };
    // The window list shows the documents in registry order, so a move marks it as changed before
    // the refresh.
    bar.Hooks.MoveDocument = [this](int32_t from, int32_t to) {
        if (TDocDispatcher* registry = GetDocDispatcher())
            registry->MoveDocument(from, to);
        CommandManager().State |= kCmdStateWindowsChanged;
        UpdateUI();
    };
    bar.Hooks.ToggleBar = [] { CommandManager().ExecuteCommand(kDocBarCommand); };
    bar.Hooks.RowsChanged = [this] { UpdateDocBar(); };
    bar.Hooks.ShowPopupMenu = [this](int32_t x, int32_t y) { GetPopupMenu("DOCBAR").Native().Popup(x, y); };
    bar.Hooks.SpecialGlyph = RezudiDudeGlyph;
    bar.Hooks.FileTypeIcon = [](const std::string& extension) -> std::shared_ptr<const platform::TImage> {
        platform::TImage icon = platform::FileTypeIcon(extension, 16);
        if (icon.IsNull())
            return nullptr;
        return std::make_shared<platform::TImage>(std::move(icon));
    };
    // Each call stops the running timer first, so the full delay starts again when the drag
    // reaches another button. Over no button, or over the active document's own, no timer runs.
    bar.Hooks.DragOverButton = [this, &bar](TDoc* doc) {
        StopTimer(kTimerDocBarHover);
        bar.DragOverDoc = doc;
        if (doc && doc != GetActiveDocument())
            StartTimer(kTimerDocBarHover, kDragOverActivateMs);
    };
    bar.Hooks.DragEnded = [this, &bar](bool dropped, bool files) {
        StopTimer(kTimerDocBarHover);
        bar.DragOverDoc = nullptr;
        if (dropped && !files)
            DocButtonDropRefused = true;
    };
    // Copies of the options the bar was made with; UpdateDocBar compares against them to notice a
    // change.
    m_docBarExts = Options().DocBarFileExts;
    m_docBarFlat = Options().FlatDocBar;
    // Docked hidden at the bottom for now; UpdateDocBar gives it its real side, thickness and
    // visibility.
    m_frame.SetDockedStrip(bar.Widget(), kDocBarBottom, bar.WantedHeight(), false);
}

// Safe to call on each refresh: the buttons are made again only when a flag, an option or a
// changed file name asks for it, while the docking is set every time.
void TMainForm::UpdateDocBar() {
    if (!m_docBar)
        return;
    TDocBar& bar = *m_docBar;
    const TOptions& o = Options();
    const bool shown = o.DocBar && (!FullScreen || (o.FS_GUI & kFullScreenKeepsDocBar));
    if (o.DocBarFileExts != m_docBarExts) {
        m_docBarExts = o.DocBarFileExts;
        DocBarRebuildNeeded = true;
    }
    // The flat look needs no new buttons, unlike the file extensions above.
    if (o.FlatDocBar != m_docBarFlat) {
        m_docBarFlat = o.FlatDocBar;
        bar.UpdateFlat();
    }
    const uint8_t side = o.DocBarAlign;
    // Compared before SetSide, which would make the two sides equal.
    const bool sideChanged = side != bar.Side();
    bar.SetSide(side);
    TDocDispatcher* registry = GetDocDispatcher();
    // A document saved under another name shows its new name and icon.
    for (int32_t i = 0; i < bar.ButtonCount() && !DocBarRebuildNeeded; ++i)
        if (const TDoc* doc = bar.Button(i).Doc; doc && registry && registry->IsRegistered(doc) && bar.Button(i).Hint != doc->FileName)
            DocBarRebuildNeeded = true;
    // A hidden bar catches up once it shows.
    if (shown && registry && (DocBarRebuildNeeded || DocBarSelectNeeded || sideChanged)) {
        if (DocBarRebuildNeeded) {
            bar.Clear();
            for (const auto& doc : registry->Documents()) {
                const std::string& path = doc->FileName;
                bar.AddButton(std::filesystem::path(path).filename().string(), path, doc.get(), path);
            }
        }
        bar.SetActive(bar.IndexOfDoc(registry->ActiveDocument()), DocBarSelectNeeded || sideChanged);
        // Cleared only in this branch, so requests made while the bar is hidden wait here until it
        // is shown.
        DocBarRebuildNeeded = false;
        DocBarSelectNeeded = false;
    }
    // Across the window the bar's own wanted height counts; along a side the user's stored width
    // does.
    const int32_t thickness = bar.Across() ? bar.WantedHeight() : o.DocBarWidth;
    m_frame.SetDockedStrip(bar.Widget(), side, thickness, shown);
}
