#include "commands/ValueCommands.h"

#include "commands/CommandIds.h"
#include "commands/CommandShellServices.h"
#include "document/AutoLists.h"
#include "document/CharFormats.h"
#include "document/DocWindowServices.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "document/PostActions.h"
#include "document/Styles.h"
#include "editing/EditOperations.h"
#include "editing/FormatCommands.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "editing/PageSteps.h"
#include "editing/PictureCommands.h"
#include "editing/StyleSteps.h"
#include "editing/Typing.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/settings/StoredFileNames.h"
#include "foundation/system/Files.h"
#include "foundation/system/WebLinks.h"
#include "foundation/ui/MessageBoxes.h"

#include <algorithm>
#include <filesystem>

namespace {

constexpr uint8_t kFormatParagraphUndoName = 5;
constexpr uint8_t kAbsentStyleMessage = 9;

// The value commands whose toolbar boxes show the Format Brush's format in
// its mode; the outline level is not a format the brush carries.
bool IsFormatBrushCase(int32_t id) {
    if (TypingServices().MouseToolMode() != kMouseToolFormatBrush)
        return false;
    return id == kCmdStyleValue || id == kCmdFontValue || id == kCmdFontSizeValue || id == kCmdUnderlineValue;
}

// -1 (undefined) means "no value" for the colour and underline boxes.
int32_t UndefinedIfMinusOne(int32_t value) { return value == -1 ? kUndefinedAttr : value; }

// --- Favourites -------------------------------------------------------------------

void AddToFavorites(TCommandManager& manager, const TVarCommand_Param& param) {
    const std::string link = FavoriteLinkFile(param.text, param.folder);
    if (link.empty()) {
        ShowError("The favourites folder \"" + param.folder + "\" is not inside the favourites folder.");
        return;
    }
    CreateFolderTree(std::filesystem::path(link).parent_path().string());
    std::string error;
    const std::string folder = std::filesystem::path(param.text).parent_path().string();
    if (!CreateShellLink(link, param.text, EncodeStoredFileName(param.text), std::string(), folder, &error)) {
        ShowError(error.empty() ? "Cannot create file \"" + link + "\"." : error);
        return;
    }
    manager.SetState(kCmdStateFavoritesChanged, true);
    CommandShellServices().InvalidateUI();
}

// --- Pictures -------------------------------------------------------------------

void InsertPictures(TDoc& doc, const std::string& folder) {
    std::vector<std::string> files;
    int32_t filterIndex = 1;
    PushCurrentFolder();
    if (CommandShellServices().ChoosePictureFiles(folder, files, filterIndex))
        for (const std::string& file : files)
            LoadPictureFile(doc, file, static_cast<uint8_t>(filterIndex - 1), kLoadFitAndInsert);
    PopCurrentFolder();
}

// --- Zoom ------------------------------------------------------------------------

void RelayoutWindow(TDoc& doc) {
    if (TDocWindow* window = doc.Window())
        window->LayoutControls(window->ClientRect());
}

void SetZoom(TCommandManager& manager, TDoc& doc, const TVarCommand_Param& param) {
    const uint8_t kindBefore = doc.ZoomKind;
    if (param.mode != kZoomPercent) {
        doc.SetZoomMode(param.mode);
    } else {
        doc.ZoomKind = kZoomPercent;
        doc.SetZoom(std::clamp(param.number, kMinZoom, kMaxZoom));
    }
    // The document keeps the print preview's zoom in the options itself.
    if (doc.ZoomKind != kindBefore)
        RelayoutWindow(doc);

    TCommandShellServices& shell = CommandShellServices();
    TDoc* first = nullptr;
    TDoc* second = nullptr;
    bool synchronous = false;
    if (shell.SideBySide(first, second, synchronous) && (&doc == first || &doc == second)) {
        TDoc* other = &doc == first ? second : first;
        if (synchronous && other) {
            TVarCommand_Param same;
            same.number = doc.Zoom;
            same.mode = doc.ZoomKind;
            TDoc* savedDocument = manager.CommandDocument;
            shell.SetSideBySideBit(false);
            manager.CommandDocument = other;
            try {
                SetZoom(manager, *other, same);
            } catch (...) {
                manager.CommandDocument = savedDocument;
                shell.SetSideBySideBit(true);
                throw;
            }
            manager.CommandDocument = savedDocument;
            shell.SetSideBySideBit(true);
        }
        if (&doc == first || synchronous) {
            Options().Internal.SideBySide_Zoom = doc.Zoom;
            Options().Internal.SideBySide_ZoomKind = doc.ZoomKind;
        }
    }
    shell.UpdateUI();
}

void ZoomByStep(TDoc& doc, const TVarCommand_Param& param) {
    const int32_t step = param.mode ? param.number : -param.number;
    const int32_t zoom = std::clamp(doc.Zoom + step, kMinZoom, kMaxZoom);
    if (zoom == doc.Zoom)
        return;
    const uint8_t kindBefore = doc.ZoomKind;
    doc.ZoomKind = kZoomPercent;
    // The document point under the pointer stays under it.
    const platform::TPoint under{doc.ScrollPos.X + param.x, doc.ScrollPos.Y + param.y};
    const int32_t before = doc.Zoom;
    doc.SetZoom(zoom);
    if (param.page >= 0 || param.x || param.y) {
        const platform::TPoint scaled{int32_t(int64_t(under.X) * zoom / before),
                                      int32_t(int64_t(under.Y) * zoom / before)};
        doc.ScrollTo(doc.ClampScrollPos({scaled.X - param.x, scaled.Y - param.y}));
    }
    if (doc.ZoomKind != kindBefore)
        RelayoutWindow(doc);
}

// --- Styles --------------------------------------------------------------------

// The paragraphs that the selection (or the caret) covers.
std::vector<std::pair<int32_t, int32_t>> SelectedParagraphRuns(const TDoc& doc) {
    std::vector<std::pair<int32_t, int32_t>> runs;
    for (int32_t i = 0; i < doc.Selection.Count(); ++i) {
        const TFragment f = doc.Selection.Item(i);
        runs.emplace_back(std::min(f.Start.Par, f.End.Par), std::max(f.Start.Par, f.End.Par));
    }
    if (runs.empty())
        runs.emplace_back(doc.Caret.Par, doc.Caret.Par);
    return runs;
}

bool StyleCarriesList(const TDoc& doc, int32_t style) {
    if (!doc.Styles || !doc.Styles->ValidIndex(style))
        return false;
    const int32_t list = (*doc.Styles)[style].ParFormat[kParList];
    return list != kUndefinedAttr && list != kNoAutoList;
}

// Some paragraph outside the selection uses the list while its own style
// carries none: the list belongs to that text, so a new style gets a copy.
bool ListUsedOutsideSelection(const TDoc& doc, TAutoListHandle list) {
    const auto runs = SelectedParagraphRuns(doc);
    for (int32_t p = 0; p < doc.ParCount(); ++p) {
        const bool inside = std::any_of(runs.begin(), runs.end(), [p](auto r) { return p >= r.first && p <= r.second; });
        if (inside)
            continue;
        const TParFormat& format = doc.Par(p).Format;
        if (format[kParList] == list && !StyleCarriesList(doc, format[kParStyle]))
            return true;
    }
    return false;
}

// The new style made of the selection's formats; its list and next style as
// the rules for a style added from the style box have them.
void AddStyleFromSelection(TDoc& doc, const std::string& name, TFormatStyleListInfo& info) {
    const int32_t current = doc.CurParFormat[kParStyle];
    auto copy = std::make_unique<TStyleList>(&doc);
    copy->Assign(*doc.Styles);
    auto style = std::make_unique<TStyle>(copy.get());
    style->KeyName = name;
    style->DisplayName = name;
    style->CharFormat = doc.CurCharFormat;
    style->ParFormat = doc.CurParFormat;
    style->BasedOn = current == kUndefinedAttr ? 0 : current;
    const TAutoListHandle list = doc.CurParFormat[kParList];
    if (list != kUndefinedAttr && list != kNoAutoList && ListUsedOutsideSelection(doc, list)) {
        if (const TAutoList* source = doc.Lists.Get(list)) {
            auto duplicate = std::make_unique<TAutoList>();
            duplicate->AssignLevels(*source);
            style->ParFormat[kParList] = doc.Lists.Add(std::move(duplicate));
        }
    }
    TStyle& added = *style;
    const int32_t index = copy->Add(std::move(style));
    const bool currentValid = current != kUndefinedAttr && copy->ValidIndex(current);
    if (!currentValid || (*copy)[current].NextStyle == current)
        added.NextStyle = index;
    else
        added.NextStyle = (*copy)[current].NextStyle;
    if (StyleManager())
        StyleManager()->BindBuiltInStyles(*copy);
    info.StyleToApply = index;
    info.NewStyles = copy.release();
    CommandShellServices().RefreshStyleBox();
}

bool ResolveStyleName(TDoc& doc, const std::string& name, TFormatStyleListInfo& info) {
    int32_t index = doc.Styles->IndexOfName(name);
    if (index < 0)
        index = doc.Styles->IndexOfKeyName(name);
    if (index >= 0) {
        info.StyleToApply = index;
        return true;
    }
    if (name.empty()) {
        if (doc.CurParFormat[kParStyle] != kUndefinedAttr)
            ShowInfo("Style name cannot be blank.");
        return false;
    }
    const std::string question = "Style with name \"" + name +
                                 "\" is absent from the document style list.\rAdd as new style to the document "
                                 "style list using the formatting of the selected text?";
    if (ShowOptionalMessage(question, kMsgConfirm, kAbsentStyleMessage) != kResultYes)
        return false;
    AddStyleFromSelection(doc, name, info);
    return true;
}

void ApplyStyleByName(TCommandManager& manager, TDoc& doc, int32_t id, const std::string& name) {
    if (!doc.Styles)
        return;
    auto info = std::make_unique<TFormatStyleListInfo>();
    const int32_t current = doc.CurParFormat[kParStyle];
    info->StyleToApply = current == kUndefinedAttr ? -1 : current;
    const bool brush = IsFormatBrushCase(id);
    if ((!brush || !name.empty()) && !ResolveStyleName(doc, name, *info))
        return;
    if (brush) {
        manager.FormatBrush.StyleName = name;
        ResetCharFormat(manager.FormatBrush.Chars);
        ResetParFormat(manager.FormatBrush.Pars);
        manager.RepaintToolbars();
        info->StyleToApply = -1;
        delete info->NewStyles;
        info->NewStyles = nullptr;
    }
    ExecuteCommand(doc, TFormatStyleListArgs{info.release()});
    if (StyleManager() && doc.Styles)
        StyleManager()->BindBuiltInStyles(*doc.Styles);
}

void EditTabStops(TDoc& doc, int32_t preselect) {
    TTabChange change;
    change.DefaultTab = doc.DefaultTabWidth;
    change.TabTable = doc.CurParFormat[kParTabTable];
    if (change.TabTable == kUndefinedAttr)
        change.TabTable = -1;
    if (!CommandShellServices().EditTabStops(doc, preselect, change))
        return;
    ExecuteCommand(doc, TFormatTabsArgs{&change});
}

// Runs of paragraphs with one style and one outline level each get the new
// level, all in one undo step; nothing to change leaves no step.
void SetOutlineLevel(TDoc& doc, int32_t level) {
    auto op = std::make_unique<TOperation>(doc, kFormatParagraphUndoName);
    doc.BeginSensitiveOperation();
    BeginOperation(doc, op.get());
    try {
        TParFormat format;
        ResetParFormat(format);
        format[kParOutlineLevel] = level;
        for (const auto& [firstPar, lastPar] : SelectedParagraphRuns(doc)) {
            int32_t p = std::max(0, firstPar);
            const int32_t last = std::min(lastPar, doc.ParCount() - 1);
            while (p <= last) {
                const TParFormat& start = doc.Par(p).Format;
                int32_t end = p;
                while (end + 1 <= last && doc.Par(end + 1).Format[kParStyle] == start[kParStyle] &&
                       doc.Par(end + 1).Format[kParOutlineLevel] == start[kParOutlineLevel])
                    ++end;
                if (start[kParOutlineLevel] != level) {
                    const TFragment run{TTextPos{p, 0, 0, 0}, TTextPos{end, doc.Par(end).CharCount(), 0, 0}};
                    FormatParagraphs(doc, nullptr, &run, format);
                }
                p = end + 1;
            }
        }
    } catch (...) {
        EndOperation(doc);
        op->Undo();
        doc.EndSensitiveOperation();
        throw;
    }
    EndOperation(doc);
    if (!op->IsEmpty()) {
        TPostActions& after = doc.LatestPostActions();
        after.Caret = doc.Caret;
        after.Selection.Assign(doc.Selection);
        op->Finish();
        if (!doc.IsHeadless())
            doc.RefreshAfterChange();
        CommitOperation(doc, std::move(op));
    }
    doc.EndSensitiveOperation();
}

// --- Character formats ---------------------------------------------------------

void FormatCharacters(TCommandManager& manager, TDoc& doc, int32_t id, const TVarCommand_Param& param) {
    const bool brush = IsFormatBrushCase(id);
    TCharFormat format;
    if (brush)
        format = manager.FormatBrush.Chars;
    else
        ResetCharFormat(format);
    switch (id) {
    case kCmdFontValue: {
        if (brush)
            format[kCharFont] = param.text.empty() ? kUndefinedAttr : doc.DefaultCharFormat[kCharFont];
        else
            format[kCharFont] = doc.CurCharFormat[kCharFont];
        int32_t font = format[kCharFont];
        format[kCharFont] = FontManager().ValidateFontName(font, param.text) ? font : kUndefinedAttr;
        break;
    }
    case kCmdFontSizeValue: format[kCharSize] = param.number; break;
    case kCmdFontColorValue: format[kCharColor] = UndefinedIfMinusOne(param.number); break;
    case kCmdUnderlineValue: format[kCharUnderline] = UndefinedIfMinusOne(param.number); break;
    case kCmdUnderlineColorValue: format[kCharUnderlineColor] = UndefinedIfMinusOne(param.number); break;
    default: return;
    }
    if (brush) {
        manager.FormatBrush.Chars = format;
        CommandShellServices().InvalidateUI();
        manager.UpdateBrushStyleName();
        return;
    }
    ClearEqualCharAttrs(format, doc.CurCharFormat);
    format[kCharLanguage] = kUndefinedAttr;
    TCompoundFragment selection;
    selection.Assign(doc.Selection);
    ExecuteCommand(doc, TFormatCharactersArgs{&selection, nullptr, &format, 0});
}

class TValueCommandHandler final : public TCommandHandler {
public:
    void Execute(TCommandManager&, int32_t) override {}
    void ExecuteWithParam(TCommandManager& manager, int32_t id, const TVarCommand_Param& param) override {
        if (id == kCmdAddToFavorites) {
            AddToFavorites(manager, param);
            return;
        }
        if (id == kCmdOpenLinkValue) {
            OpenLink(param.text);
            return;
        }
        TDoc* doc = manager.ActiveDoc();
        if (!doc)
            return;
        switch (id) {
        case kCmdPasteInFormat: PasteClipboard(*doc, TPastePlain::No, param.number); break;
        case kCmdGoToValue: CommandShellServices().ShowGoTo(uint8_t(param.number)); break;
        case kCmdConvertLayoutValue: {
            TCompoundFragment selection;
            selection.Assign(doc->Selection);
            const TConvertTextChoice layouts{2, param.fromLayout, param.toLayout, 0};
            ExecuteCommand(*doc, TConvertTextArgs{&selection, nullptr, 0, 2, &layouts});
            break;
        }
        case kCmdInsertPicturesValue: InsertPictures(*doc, param.text); break;
        case kCmdZoomValue: SetZoom(manager, *doc, param); break;
        case kCmdZoomStepValue: ZoomByStep(*doc, param); break;
        case kCmdStyleValue: ApplyStyleByName(manager, *doc, id, param.text); break;
        case kCmdTabStopsValue: EditTabStops(*doc, param.number); break;
        case kCmdOutlineLevelValue: SetOutlineLevel(*doc, param.number); break;
        case kCmdFontValue:
        case kCmdFontSizeValue:
        case kCmdFontColorValue:
        case kCmdUnderlineValue:
        case kCmdUnderlineColorValue: FormatCharacters(manager, *doc, id, param); break;
        default: break; // an id of a block that has no such command
        }
    }
};

} // namespace

std::unique_ptr<TCommandHandler> MakeValueCommandHandler() { return std::make_unique<TValueCommandHandler>(); }

std::string FavoritesFolder() { return GetDataFolder(3) + "Favorites/"; }

std::string FavoriteLinkFile(const std::string& fileName, const std::string& subfolder) {
    const std::filesystem::path sub(subfolder);
    if (sub.is_absolute() || sub.has_root_name() || sub.has_root_directory())
        return std::string();
    for (const std::filesystem::path& part : sub)
        if (part == "..")
            return std::string();
    std::string folder = FavoritesFolder();
    if (!subfolder.empty()) {
        folder += subfolder;
        AddTrailingBackslash(folder);
    }
    return folder + std::filesystem::path(fileName).filename().string() + ".desktop";
}
