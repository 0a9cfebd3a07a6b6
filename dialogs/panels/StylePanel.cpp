/*
 * Shows one document's styles twice, as a sorted list of samples and as a tree by base style, and
 * turns clicks, drops and command numbers into style operations on that document. The list's
 * selection is the one that counts: the tree copies its own into it, and m_rows maps list rows to
 * style indexes. Edits are collected in a TFormatStyleListInfo through a TStyleListEdit and run as
 * one command. Rows and nodes must be rebuilt before a style is highlighted, because the highlight
 * is looked up in them. While m_refreshing is set, changes the code makes to the controls are not
 * taken for the user's.
 */
#include "dialogs/panels/StylePanel.h"

#include "commands/CommandManager.h"
#include "commands/CommandShellServices.h"
#include "commands/HotKeys.h"
#include "dialogs/panels/PanelList.h"
#include "dialogs/panels/PanelSelect.h"
#include "dialogs/panels/PanelText.h"
#include "dialogs/styles/EditStyle.h"
#include "dialogs/styles/EditStyleList.h"
#include "document/AutoLists.h"
#include "document/DocWindowServices.h"
#include "document/Document.h"
#include "document/Styles.h"
#include "editing/EditOperations.h"
#include "editing/OperationEntry.h"
#include "files/FileServices.h"
#include "foundation/drawing/Colors.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/ui/FormBase.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/FontEngine.h"
#include "platform/TreeHints.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>

using namespace platform;

namespace {

constexpr int32_t kCmdNewStyle = 9600;
constexpr int32_t kCmdModifyStyle = 9601;
constexpr int32_t kCmdUpdateStyle = 9609;
constexpr int32_t kCmdDeleteStyle = 9610;
constexpr int32_t kCmdApplyStyle = 9615;
constexpr int32_t kCmdSelectStyleParagraphs = 9620;
constexpr int32_t kCmdImportStyles = 9625;
// Arrange and RefreshStyles test only for kViewTree, so any other stored value shows the list.
constexpr uint8_t kViewTree = 0, kViewList = 1;
// Blue is the high byte of a TColorRef and red the low one.
constexpr TColorRef kBlue = 0xFF0000;

// One slot shared by StylePanel and SetStylePanel through the returned reference. It is null until
// a panel is set and does not own the panel; while it is null, RunStylePanelCommand does nothing.
TStylePanel*& Instance() {
    static TStylePanel* panel = nullptr;
    return panel;
}

// Runs the style-list operation with the progress of re-formatting shown;
// `keepView` also keeps the view where it is meanwhile.
void RunStyleListOperation(TDoc& doc, std::unique_ptr<TFormatStyleListInfo> info, bool keepView) {
    // Flags are pushed and popped in pairs, two with keepView and one without, so both tests of
    // keepView must stay alike.
    doc.PushFlags(kFlagStyleProgress);
    if (keepView)
        doc.PushFlags(kFlagKeepView);
    // release() hands the collected change to the command's arguments. After this the caller's
    // info is empty, so its TStyleListEdit must not be used again.
    ExecuteCommand(doc, TFormatStyleListArgs{info.release()});
    if (keepView)
        doc.PopFlags();
    doc.PopFlags();
}

} // namespace

// Creates the controls and wires their events, but gives them no bounds and no styles; those come
// from Arrange and RefreshStyles.
TStylePanel::TStylePanel(TComponent* owner) : TPanel(owner) {
    Caption = new TLabel(this);
    Caption->SetParent(this);
    Caption->SetCaption("Styles:");
    TreeButton = new TRadioButton(this);
    TreeButton->SetParent(this);
    TreeButton->SetText("tree");
    ListButton = new TRadioButton(this);
    ListButton->SetParent(this);
    ListButton->SetText("list");
    List = new TPanelList(this);
    List->SetParent(this);
    List->SetItemHeight(kRowHeight);
    Tree = new TTreeView(this);
    Tree->SetParent(this);
    ShowDescriptions = new TCheckBox(this);
    ShowDescriptions->SetParent(this);
    ShowDescriptions->SetText("Popup descriptions");
    // Comes after the last control is created, and before the caption's font is read, so that the
    // bold copy starts from the common font.
    SetControlFontTree(*this, "Arial");
    TFontSpec bold = Caption->Font();
    bold.Style |= 1;
    Caption->SetFont(bold);

    TreeButton->OnClick = [this](TComponent*) {
        // The first test ignores the button being set by RefreshStyles, the second a button that
        // has just been cleared in favour of the other one.
        if (m_refreshing || !TreeButton->Checked())
            return;
        Options().Internal.StyleManViewKind = kViewTree;
        Arrange(Width(), Height());
    };
    ListButton->OnClick = [this](TComponent*) {
        if (m_refreshing || !ListButton->Checked())
            return;
        Options().Internal.StyleManViewKind = kViewList;
        Arrange(Width(), Height());
    };
    ShowDescriptions->OnClick = [this](TComponent*) {
        if (!m_refreshing)
            Options().Internal.StlPal_ShowDesc = ShowDescriptions->Checked();
    };
    List->OnDrawItem = [this](TDeviceContext& dc, int32_t row, const TRect& r, bool selected) { DrawRow(dc, row, r, selected); };
    // A click changes what the commands act on, so the choice is stored for the document and the
    // rest of the interface is told, if that service is set.
    List->OnItemClick = [this](TComponent*) {
        Remember();
        if (CommandShellServices().InvalidateUI)
            CommandShellServices().InvalidateUI();
    };
    List->OnItemDblClick = [this](TComponent*) { ApplyHighlightedStyle(); };
    List->OnHint = [this](int32_t row) {
        return row >= 0 && row < int32_t(m_rows.size()) ? StyleHint(m_rows[size_t(row)]) : std::u16string();
    };
    Tree->OnChange = [this](TComponent*) {
        if (m_refreshing)
            return;
        const TTreeView::TNodeId node = Tree->Selected();
        // HighlightedStyle reads only the list, so the tree's choice is copied there even while
        // the list is hidden. A node's data is a style index, not a row: if m_rows[2] is 7, the
        // node of style 7 selects row 2. Node 0 means no selection and clears the row.
        List->SetItemIndex(node ? RowOfStyle(int32_t(Tree->NodeData(node))) : -1);
        Remember();
    };
    Tree->OnDblClick = [this](TComponent*) { ApplyHighlightedStyle(); };
    platform::SetTreeNodeHint(*Tree, [this](TTreeView::TNodeId node) { return NodeHint(node); });
    Tree->OnDragOver = [this](TTreeView::TNodeId source, TTreeView::TNodeId target) {
        return CanDrop(int32_t(Tree->NodeData(source)), int32_t(Tree->NodeData(target)));
    };
    // DropStyle tests the pair again, so it does not depend on OnDragOver having been asked.
    Tree->OnDragDrop = [this](TTreeView::TNodeId source, TTreeView::TNodeId target) {
        DropStyle(int32_t(Tree->NodeData(source)), int32_t(Tree->NodeData(target)));
    };
}

// The list and the tree share one area, and the option decides which of them is visible. With
// height 300 the area is 300 - 17 - 4 - 18 = 261 pixels: the tree takes all of it, the list 261 /
// 34 * 34 = 238, so that no row is cut off, and the check box starts at 281. The area never falls
// below one row.
void TStylePanel::Arrange(int32_t width, int32_t height) {
    const int32_t boxHeight = 17;
    Caption->SetBounds(2, 0, std::max(0, width - 80), 16);
    TreeButton->SetBounds(width - 75, 0, 40, 17);
    ListButton->SetBounds(width - 35, 0, 35, 17);
    const int32_t listHeight = std::max(kRowHeight, height - boxHeight - 4 - 18);
    List->SetBounds(2, 18, std::max(0, width - 4), listHeight / kRowHeight * kRowHeight);
    Tree->SetBounds(2, 18, std::max(0, width - 4), listHeight);
    const bool tree = Options().Internal.StyleManViewKind == kViewTree;
    List->SetVisible(!tree);
    Tree->SetVisible(tree);
    ShowDescriptions->SetBounds(2, 18 + listHeight + 2, PanelTextWidth("Popup descriptions") + boxHeight + 5, boxHeight);
}

// Keeps one style index per document, -1 included. RefreshStyles checks the index before using it,
// since the style may be gone by then.
void TStylePanel::Remember() {
    if (m_doc)
        m_remembered[m_doc] = HighlightedStyle();
}

void TStylePanel::RefreshStyles(TDoc* doc) {
    m_refreshing = true;
    // Must run while m_doc and m_rows still belong to the old document. After the switch the old
    // highlight would be stored under the new document.
    if (doc != m_doc)
        Remember();
    m_doc = doc;
    const bool tree = Options().Internal.StyleManViewKind == kViewTree;
    TreeButton->SetChecked(tree);
    ListButton->SetChecked(!tree);
    ShowDescriptions->SetChecked(Options().Internal.StlPal_ShowDesc);
    m_rows.clear();
    if (doc && doc->Styles) {
        std::vector<TStyleName> names;
        doc->Styles->GetNames(names);
        // Sorting on the folded name ignores what FoldPanelName folds away; names that fold alike
        // keep the order GetNames gave them.
        std::stable_sort(names.begin(), names.end(), [](const TStyleName& a, const TStyleName& b) {
            return FoldPanelName(a.Name) < FoldPanelName(b.Name);
        });
        for (const TStyleName& n : names)
            m_rows.push_back(n.Index);
    }
    List->SetCount(int32_t(m_rows.size()));
    FillTree();
    int32_t style = -1;
    if (doc && doc->Styles) {
        const auto it = m_remembered.find(doc);
        // A document seen for the first time, or one whose remembered style is no longer valid,
        // starts at the style of the current paragraph format.
        style = it != m_remembered.end() && doc->Styles->ValidIndex(it->second) ? it->second : doc->CurParFormat[kParStyle];
    }
    // HighlightStyle raises the flag by itself around the tree's selection, so it can be lowered
    // before the call.
    m_refreshing = false;
    HighlightStyle(style);
    List->Invalidate();
}

void TStylePanel::FillTree() {
    // RefreshStyles calls this with the flag already set. Restoring the old value, rather than
    // clearing the flag, keeps the caller's guard in force.
    const bool was = m_refreshing;
    m_refreshing = true;
    Tree->Clear();
    if (m_doc && m_doc->Styles) {
        const TStyleList& styles = *m_doc->Styles;
        std::vector<bool> placed(size_t(styles.Count()), false);
        // A std::function because the lambda calls itself. Each style is marked as placed before
        // its children are visited, which ends the recursion when a chain of bases loops and keeps
        // a style from appearing twice.
        std::function<void(TTreeView::TNodeId, int32_t)> add = [&](TTreeView::TNodeId parent, int32_t index) {
            placed[size_t(index)] = true;
            const TTreeView::TNodeId node = Tree->AddNode(parent, PanelWide(styles[index].DisplayName), index);
            std::vector<int32_t> children;
            styles.GetChildren(index, children, TStyleList::TRecursive::No);
            for (int32_t child : children)
                if (!placed[size_t(child)])
                    add(node, child);
        };
        // A style without a valid base, or based on itself, becomes a root; parent 0 is the top
        // level of the tree. If styles 3 and 4 are based on each other, neither is a root: the
        // second loop then puts 3 at the top with 4 beneath it, and skips 4 when its turn comes.
        for (int32_t i = 0; i < styles.Count(); ++i)
            if (!styles.ValidIndex(styles[i].BasedOn) || styles[i].BasedOn == i)
                add(0, i);
        // A damaged chain that loops never reaches a root; its styles still show.
        for (int32_t i = 0; i < styles.Count(); ++i)
            if (!placed[size_t(i)])
                add(0, i);
        Tree->FullExpand();
    }
    m_refreshing = was;
}

int32_t TStylePanel::HighlightedStyle() const {
    const int32_t row = List->ItemIndex();
    return row >= 0 && row < int32_t(m_rows.size()) ? m_rows[size_t(row)] : -1;
}

int32_t TStylePanel::RowOfStyle(int32_t index) const {
    const auto it = std::find(m_rows.begin(), m_rows.end(), index);
    return it == m_rows.end() ? -1 : int32_t(it - m_rows.begin());
}

// An index without a row, such as -1, clears the list's selection and matches no node. Node ids
// are taken to run from 1 to NodeCount. The guard keeps the tree's OnChange from writing back into
// the list while its selection is set.
void TStylePanel::HighlightStyle(int32_t index) {
    List->SetItemIndex(RowOfStyle(index));
    const bool was = m_refreshing;
    m_refreshing = true;
    for (TTreeView::TNodeId node = 1; node <= Tree->NodeCount(); ++node)
        if (Tree->NodeData(node) == index)
            Tree->SetSelected(node);
    m_refreshing = was;
    Remember();
}

void TStylePanel::DrawRow(TDeviceContext& dc, int32_t row, const TRect& rect, bool selected) {
    // Between a change of the active document and the next RefreshStyles the rows describe a
    // document that is not active, and nothing is drawn for them.
    if (!m_doc || !m_doc->Styles || row >= int32_t(m_rows.size()) || m_doc != CommandManager().ActiveDoc())
        return;
    const TStyle& style = (*m_doc->Styles)[m_rows[size_t(row)]];
    TCharFormat chars;
    TParFormat pars;
    style.EffectiveFormats(&chars, &pars, 0);
    // An undefined size counts as 24. The upper limit keeps large styles inside the 34-pixel row:
    // 28 comes to 18 pixels by the formula for the font height below.
    chars[kCharSize] = std::clamp(chars[kCharSize] == kUndefinedAttr ? 24 : chars[kCharSize], 8, 28);
    std::u16string text = PanelWide(style.DisplayName);
    if (style.HotKey != 0)
        text += u" (" + PanelWide(HotKeyManager().KeyCodeToText(uint32_t(style.HotKey))) + u")";
    // The list number the style's paragraphs start with leads the sample.
    std::u16string marker;
    // Two values mean that there is no list, the explicit none and the undefined attribute; a
    // handle that Get does not find leaves the marker empty too.
    const TAutoListHandle handle = pars[kParList];
    if (handle != kNoAutoList && handle != TAutoListHandle(kUndefinedAttr))
        if (const TAutoList* list = m_doc->Lists.Get(handle)) {
            // Shows the marker of a list's first paragraph: used levels take their start number,
            // the others stay at 1. A list whose top level starts at 5 gives 5, 1, 1 and so on. A
            // negative level counts as the top one.
            std::array<int32_t, kListLevelCount> numbers{};
            numbers.fill(1);
            for (int32_t l = 0; l < kListLevelCount; ++l)
                if (const TListLevel* level = list->UsedLevel(l))
                    numbers[size_t(l)] = level->StartNumber;
            marker = ListMarkerText(*list, std::max(0, pars[kParListLevel]), numbers, 0);
            // A tab at the end becomes a single space, since marker and name are drawn as one
            // string without tab stops.
            if (!marker.empty() && (marker.back() == u'\t' || marker.back() == u' '))
                marker.back() = u' ';
        }
    TColorRef background = 0xFFFFFF, frame = 0xC0C0C0;
    if (TColorManager* colors = ColorManager()) {
        background = colors->CurrentPalette().Color(kSchemePageBackground);
        frame = colors->CurrentPalette().Color(kSchemeRulerBackground);
    }
    dc.FillRect({rect.Left + 2, rect.Top + 2, rect.Right - 2, rect.Bottom - 2}, background);
    TFontRequest request = LogFontFromFormat(chars);
    // Sizes are in half points, so at 96 dpi a size of 24, which is 12 points, gives 24 * 96 / 144
    // = 16 pixels. As in a Windows LOGFONT, a negative height means the character height without
    // the internal leading.
    request.Height = -(chars[kCharSize] * 96 / 144);
    TFontRef font = MakeFont(request);
    if (font) {
        dc.SelectFont(font);
        dc.SetBkMode(TBkMode::Transparent);
        const int32_t color = chars[kCharColor];
        // Automatic and undefined colours are drawn black; the mask keeps just the three colour
        // bytes.
        dc.SetTextColor(color == kAutoColor || color == kUndefinedAttr ? 0 : TColorRef(color) & 0xFFFFFF);
        // The name stays in view: text that would start beyond 80% of the row
        // is shifted left.
        int32_t x = rect.Left + 10;
        const int32_t markerWidth = font->TextWidth(marker);
        const int32_t limit = rect.Width() * 8 / 10;
        // In a row 200 wide the limit is 160. A marker of 170 pixels would put the name at 180, so
        // x moves 20 to the left and the marker loses its start instead of the name being pushed
        // out.
        if (markerWidth + 10 > limit)
            x -= markerWidth + 10 - limit;
        const int32_t y = rect.Top + (rect.Height() - font->Metrics().Height) / 2;
        dc.ExtTextOut(x, y, marker + text);
    }
    // The fill above stops two pixels short of the row's edge. The outer ring takes the background
    // colour, the inner one shows the selection.
    FramePanelRect(dc, rect, background);
    FramePanelRect(dc, {rect.Left + 1, rect.Top + 1, rect.Right - 1, rect.Bottom - 1}, selected ? kBlue : frame);
}

// The option is read on every call, so the check box takes effect with the next hint.
std::u16string TStylePanel::StyleHint(int32_t index) const {
    if (!Options().Internal.StlPal_ShowDesc || !m_doc || !m_doc->Styles || !m_doc->Styles->ValidIndex(index))
        return {};
    const TStyle& style = (*m_doc->Styles)[index];
    return PanelWide(style.DisplayName + "\n" + style.Description(TWithBase::Yes));
}

std::u16string TStylePanel::NodeHint(TTreeView::TNodeId node) const {
    if (node <= 0 || node > Tree->NodeCount())
        return {};
    return StyleHint(int32_t(Tree->NodeData(node)));
}

// All changes go to the edit's working list and reach the document only through
// RunStyleListOperation. A cancelled dialog returns before that, and the collected change is
// dropped with info.
bool TStylePanel::EditStyle(int32_t command) {
    if (!m_doc || !m_doc->Styles)
        return false;
    TDoc& doc = *m_doc;
    auto info = std::make_unique<TFormatStyleListInfo>();
    TStyleListEdit edit(*info, *doc.Styles);
    int32_t index = -1;
    if (command == kCmdImportStyles) {
        if (!ImportStylesIntoList(edit, index))
            return false;
        // Done on the working list before the operation runs, so that the bindings are part of the
        // change handed over.
        if (StyleManager())
            StyleManager()->BindBuiltInStyles(edit.Work());
        RunStyleListOperation(doc, std::move(info), true);
        return true;
    }
    uint8_t flags = 0;
    if (command == kCmdNewStyle) {
        index = edit.AddNewStyle();
        flags = kEditStyleNew;
    } else {
        // Any command other than import and new is taken as modify. The highlighted index may be
        // -1 and is checked against the working list.
        index = HighlightedStyle();
        if (!edit.Work().ValidIndex(index))
            return false;
    }
    TStyle& style = edit.Work()[index];
    // The dialog edits a copy, so cancelling leaves the working style as it was.
    auto copy = TStyle::CreateCopy(&edit.Work(), style);
    if (!ShowEditStyleDialog(*copy, index, flags))
        return false;
    // Derived styles are marked as well, because they inherit from the changed one.
    edit.MarkChangedWithDerived(index);
    style.Assign(*copy);
    if (StyleManager())
        StyleManager()->BindBuiltInStyles(edit.Work());
    RunStyleListOperation(doc, std::move(info), true);
    // A new name can move the row, so the list is rebuilt first. The refresh brings back the
    // remembered style, which for a new style is the one highlighted before, hence the explicit
    // highlight.
    RefreshStyles(&doc);
    HighlightStyle(index);
    return true;
}

bool TStylePanel::DeleteStyle() {
    if (!m_doc || !m_doc->Styles || !m_doc->Styles->ValidIndex(HighlightedStyle()))
        return false;
    TDoc& doc = *m_doc;
    auto info = std::make_unique<TFormatStyleListInfo>();
    TStyleListEdit edit(*info, *doc.Styles);
    int32_t selected = HighlightedStyle();
    if (!DeleteStyleInteractive(edit, selected))
        return false;
    RunStyleListOperation(doc, std::move(info), true);
    RefreshStyles(&doc);
    // If the index has no row after the refresh, the highlight is cleared.
    HighlightStyle(selected);
    return true;
}

// Refuses a drop onto itself, onto the present base, which would change nothing, and onto a
// derived style, which would close a loop. With 1 based on 0 and 2 on 1, style 1 cannot go onto 2,
// but 2 can go onto 0.
bool TStylePanel::CanDrop(int32_t style, int32_t target) const {
    if (!m_doc || !m_doc->Styles || !m_doc->Styles->ValidIndex(style) || !m_doc->Styles->ValidIndex(target))
        return false;
    if (style == target || (*m_doc->Styles)[style].BasedOn == target)
        return false;
    std::vector<int32_t> derived;
    m_doc->Styles->GetChildren(style, derived, TStyleList::TRecursive::Yes);
    return std::find(derived.begin(), derived.end(), target) == derived.end();
}

bool TStylePanel::DropStyle(int32_t style, int32_t target) {
    if (!CanDrop(style, target))
        return false;
    TDoc& doc = *m_doc;
    auto info = std::make_unique<TFormatStyleListInfo>();
    TStyleListEdit edit(*info, *doc.Styles);
    edit.Rebase(style, target);
    // Unlike editing and deleting, this does not ask for the view to be kept in place.
    RunStyleListOperation(doc, std::move(info), false);
    RefreshStyles(&doc);
    HighlightStyle(style);
    return true;
}

void TStylePanel::SelectStyleParagraphs() {
    const int32_t style = HighlightedStyle();
    if (!m_doc || !m_doc->Styles || !m_doc->Styles->ValidIndex(style))
        return;
    TDoc& doc = *m_doc;
    if (!SelectParagraphsWhere(doc, [&doc, style](int32_t p) { return doc.Par(p).Format[kParStyle] == style; }))
        ShowInfo(FillMessage("Sorry but no paragraphs are formatted with the \"%s\" style, or such paragraphs are part "
                             "of currently unavailable portions of this document.",
                             {(*doc.Styles)[style].DisplayName}));
}

void TStylePanel::ApplyHighlightedStyle() {
    if (!m_doc || HighlightedStyle() < 0)
        return;
    ExecuteCommand(*m_doc, TApplyStyleArgs{HighlightedStyle(), 0});
    // Focus returns to the text so that typing can go on there; a document may have no window.
    if (m_doc->Window())
        m_doc->Window()->SetFocus();
}

void TStylePanel::UpdateHighlightedStyle() {
    if (m_doc && HighlightedStyle() >= 0)
        ExecuteCommand(*m_doc, TUpdateStyleArgs{HighlightedStyle()});
}

TStylePanel* StylePanel() { return Instance(); }
void SetStylePanel(TStylePanel* panel) { Instance() = panel; }

bool IsStylePanelCommand(int32_t id) {
    switch (id) {
    case kCmdNewStyle: case kCmdModifyStyle: case kCmdUpdateStyle: case kCmdDeleteStyle: case kCmdApplyStyle:
    case kCmdSelectStyleParagraphs: case kCmdImportStyles: return true;
    default: return false;
    }
}

void RunStylePanelCommand(int32_t id) {
    TStylePanel* panel = Instance();
    if (!panel)
        return;
    switch (id) {
    case kCmdDeleteStyle: panel->DeleteStyle(); break;
    case kCmdApplyStyle: panel->ApplyHighlightedStyle(); break;
    case kCmdUpdateStyle: panel->UpdateHighlightedStyle(); break;
    case kCmdSelectStyleParagraphs: panel->SelectStyleParagraphs(); break;
    // New, modify and import end here. EditStyle takes an unknown id for modify, so ids should
    // pass IsStylePanelCommand first, and a new command needs a case in both functions.
    default: panel->EditStyle(id); break;
    }
    // Runs even when the command was cancelled or found nothing to do.
    if (CommandShellServices().InvalidateUI)
        CommandShellServices().InvalidateUI();
}
