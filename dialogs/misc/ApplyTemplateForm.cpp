/*
 * Applies the page settings and styles of a chosen template or document to the active one as one
 * undo step. The form lists the sources, and a click runs SourceClicked, which either applies the
 * selection through ApplySelected or withdraws the change through TakeBack. m_applied ties these
 * together: it is true only while the dialog's own change stands in the undo history, so TakeBack
 * knows whether there is something to undo. OK keeps an applied preview or applies the selection
 * at that point.
 */
#include "dialogs/misc/ApplyTemplateForm.h"

#include "dialogs/misc/FormPlacing.h"
#include "dialogs/styles/StyleShellServices.h"
#include "document/Document.h"
#include "document/Sections.h"
#include "document/Styles.h"
#include "editing/Operations.h"
#include "editing/PageCommands.h"
#include "editing/StyleCommands.h"
#include "editing/StyleSteps.h"
#include "files/FileServices.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/text/TextUtils.h"
#include "platform/Controls.h"

#include <algorithm>
#include <filesystem>

using namespace form_placing;

namespace {

constexpr uint8_t kNameApplyTemplate = 38;
// Marks that no position is stored yet. Only g_left is tested for it, since the destructor sets
// both values together.
constexpr int kNoPosition = -1000000;

// Where the dialog was last closed, for as long as the program runs.
int g_left = kNoPosition;
int g_top = kNoPosition;

// With a folder /t/, the path /t/a/b.x gives a/b.x. A path outside the folder, or an unknown
// folder, leaves just the file name b.x.
std::string RelativeToTemplates(const std::string& path) {
    const std::string folder = StyleShellServices().TemplatesFolder ? StyleShellServices().TemplatesFolder() : "";
    if (!folder.empty() && path.compare(0, folder.size(), folder) == 0)
        return path.substr(folder.size());
    return std::filesystem::path(path).filename().string();
}

bool IsTemplate(const std::string& path) {
    return StyleShellServices().IsInTemplatesFolder && StyleShellServices().IsInTemplatesFolder(path);
}

} // namespace

bool ApplyDocumentTemplate(TDoc& doc, const TDoc& source) {
    if (!doc.Styles || !source.Styles)
        return false;
    doc.BeginSensitiveOperation();
    auto op = std::make_unique<TOperation>(doc, kNameApplyTemplate);
    BeginOperation(doc, op.get());
    try {
        if (!source.SectionRanges().empty())
            ChangePageSettings(doc, source.SectionRanges().front()->PageParams, doc.MainTextRange());
        // The import works on a copy of the current list; the document itself takes the result
        // through FormatStyleList, within the operation.
        auto copy = std::make_unique<TStyleList>(&doc);
        copy->Assign(*doc.Styles);
        TImportStylesInfo import(*source.Styles);
        import.Mode = TImportStylesInfo::kReplaceExisting;
        for (int32_t i = 0; i < source.Styles->Count(); ++i)
            import.StylesToImport.push_back(i);
        if (copy->Import(import, false)) {
            auto info = std::make_unique<TFormatStyleListInfo>();
            // copy gives up ownership here; when Import answers false, the unique pointer frees
            // the unused list instead.
            info->NewStyles = copy.release();
            FormatStyleList(doc, nullptr, nullptr, std::move(info));
        }
    } catch (...) {
        // An exception must not leave the operation or the sensitive section open, so both are
        // closed before it travels on.
        EndOperation(doc);
        doc.EndSensitiveOperation();
        throw;
    }
    EndOperation(doc);
    // An operation that recorded nothing is not committed, and false tells the caller that there
    // is no undo step to take back.
    const bool changed = !op->IsEmpty();
    if (changed) {
        op->Finish();
        doc.RefreshAfterChange();
        CommitOperation(doc, std::move(op));
    }
    doc.EndSensitiveOperation();
    return changed;
}

TApplyTemplateForm::TApplyTemplateForm(TDoc& doc) : TStdDlgForm(nullptr, 400, 300), m_doc(doc) {
    SetCaption("Apply Document Template");
    auto* prompt = AddLabel(this, "Please choose from the list below the &document or template whose styles and page "
                                  "settings you wish to apply to the active document:",
                            10, 8, 380);
    prompt->SetWordWrap(true);
    prompt->SetBounds(10, 8, 380, 48);
    platform::TFontSpec bold = prompt->Font();
    bold.Style |= 1;
    prompt->SetFont(bold);
    SourceLstBx = Place(new platform::TListBox(this), this, 10, 60, 380, 190);
    PreviewChkBx = Place(new platform::TCheckBox(this), this, 10, 258, 380, 20);
    PreviewChkBx->SetText("Enable &preview");

    std::vector<std::string> paths;
    if (StyleShellServices().ListTemplatesAndDocuments)
        StyleShellServices().ListTemplatesAndDocuments(paths);
    struct TEntry {
        std::u16string Key;
        std::u16string Text;
        intptr_t Data;
    };
    std::vector<TEntry> entries;
    for (const std::string& path : paths) {
        if (!doc.FileName.empty() && path == doc.FileName)
            continue;
        const std::string shown = IsTemplate(path)
                                      ? FillMessage("Template \"%s\"", {RelativeToTemplates(path)})
                                      : FillMessage("Document \"%s\"", {std::filesystem::path(path).filename().string()});
        // The last field is the position in m_sources, fixed before sorting. If the first of three
        // paths is the document itself, the others get 0 and 1 and keep them wherever the sort
        // puts them.
        entries.push_back({StyleNameKey(shown), Utf8ToWide(shown), intptr_t(m_sources.size())});
        m_sources.push_back(path);
    }
    std::stable_sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) {
        return a.Key != b.Key ? a.Key < b.Key : a.Text < b.Text;
    });
    for (const TEntry& e : entries)
        SourceLstBx->AddItem(e.Text, e.Data);
    m_guard = true;
    PreviewChkBx->SetChecked(Options().Internal.ApplyTemplatePreview);
    m_guard = false;
    if (SourceLstBx->ItemCount() > 0)
        SourceLstBx->SetItemIndex(0);
    if (TDlgButton* ok = ButtonRow->ButtonsByKind[kDlgOK])
        ok->SetEnabled(SourceLstBx->ItemCount() > 0);
    if (g_left != kNoPosition) {
        Position = TFormPosition::Designed;
        SetLeft(g_left);
        SetTop(g_top);
    }

    SourceLstBx->OnClick = [this](platform::TComponent*) { SourceClicked(); };
    PreviewChkBx->OnClick = [this](platform::TComponent*) { SourceClicked(); };
    SourceLstBx->OnDblClick = [this](platform::TComponent*) {
        if (SourceLstBx->ItemIndex() >= 0)
            DlgButtonClick(SourceLstBx);
    };
    if (Options().Internal.ApplyTemplatePreview && SourceLstBx->ItemCount() > 0)
        ApplySelected();
}

TApplyTemplateForm::~TApplyTemplateForm() {
    g_left = Left();
    g_top = Top();
    ReleaseSourceDocument(m_source);
}

void TApplyTemplateForm::SourceClicked() {
    if (m_guard)
        return;
    Options().Internal.ApplyTemplatePreview = PreviewChkBx->Checked();
    if (PreviewChkBx->Checked())
        ApplySelected();
    else
        TakeBack();
}

bool TApplyTemplateForm::ApplySelected() {
    const int index = SourceLstBx->ItemIndex();
    if (index < 0 || !StyleShellServices().GetTemplateDocument)
        return false;
    const std::string& path = m_sources[size_t(SourceLstBx->ItemData(index))];
    ReleaseSourceDocument(m_source);
    m_source = StyleShellServices().GetTemplateDocument(IsTemplate(path) ? RelativeToTemplates(path) : path);
    // The old preview goes before the new source is applied, so previews do not stack up; if
    // loading failed, the document is left without one.
    TakeBack();
    if (!m_source)
        return false;
    m_applied = ApplyDocumentTemplate(m_doc, *m_source);
    return true;
}

void TApplyTemplateForm::TakeBack() {
    if (!m_applied)
        return;
    Undo(m_doc);
    // Without this the withdrawn preview would stay available as a redo step.
    ClearRedoHistory(m_doc);
    m_applied = false;
}

void TApplyTemplateForm::DlgButtonClick(platform::TComponent* sender) {
    TStdDlgForm::DlgButtonClick(sender);
    if (ModalResult() == 1) {
        // A source that changes nothing still makes ApplySelected answer true, so the dialog
        // closes although m_applied stays false. Result 0 keeps it open when no source could be
        // applied.
        if (!m_applied && !ApplySelected())
            SetModalResult(0);
        return;
    }
    TakeBack();
}

bool ShowApplyTemplateDialog(TDoc& doc) {
    TApplyTemplateForm form(doc);
    const bool ok = RunSmallDialog(form) == 1;
    // Covers a close that did not pass through DlgButtonClick; after one that did, m_applied is
    // already false and nothing is undone twice.
    if (!ok)
        form.TakeBack();
    return ok && form.Applied();
}
