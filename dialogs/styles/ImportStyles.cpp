/*
 * Lets the user pick a template or document and some of its styles, and hands both to the caller.
 * The constructor lists the sources and calls SourceChosen, which loads the picked source and
 * lists its styles; later clicks run the same method. Both boxes are sorted for display, so each
 * row carries an index as its data and that index, not the row number, leads back to the source or
 * style. The form holds the loaded document until another source is chosen, the form is destroyed
 * or TakeSource gives it away.
 */
#include "dialogs/styles/ImportStyles.h"

#include "dialogs/styles/StyleShellServices.h"
#include "document/Document.h"
#include "document/Styles.h"
#include "files/FileServices.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/MessageBoxes.h"

#include <algorithm>
#include <filesystem>

namespace {

using namespace platform;

// The source of the last import, across runs of the dialog.
std::string g_lastSource;

template <class T>
T* Place(T* control, TWinControl* parent, int left, int top, int width, int height) {
    control->SetParent(parent);
    control->SetBounds(left, top, width, height);
    return control;
}

struct TSortEntry {
    std::u16string Key;
    std::u16string Text;
    intptr_t Data;
};

// Sorted as the user reads them: letter case aside, then as written.
void FillSorted(TListBox& box, std::vector<TSortEntry> entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const TSortEntry& a, const TSortEntry& b) {
        return a.Key != b.Key ? a.Key < b.Key : a.Text < b.Text;
    });
    box.ClearItems();
    for (const TSortEntry& e : entries)
        box.AddItem(e.Text, e.Data);
}

// A path that starts with the templates folder's text loses exactly that text and keeps its
// subfolders; any other path is cut to its bare file name. With the folder "/t/", "/t/sub/a" gives
// "sub/a" and "/x/a" gives "a".
std::string RelativeToTemplates(const std::string& path) {
    const std::string folder = StyleShellServices().TemplatesFolder();
    if (!folder.empty() && path.compare(0, folder.size(), folder) == 0)
        return path.substr(folder.size());
    return std::filesystem::path(path).filename().string();
}

} // namespace

TImportStylesForm::TImportStylesForm(const TStyleList& destination) : TStdDlgForm(nullptr, 520, 300) {
    SetCaption("Import Styles");
    ExplanationLbl = Place(new TLabel(this), this, 8, 8, 504, 48);
    ExplanationLbl->SetWordWrap(true);
    ExplanationLbl->SetCaption("Please choose from the list below the document or template\rwhose styles you want to "
                               "apply to the active document.\rSelect the styles to import, then click OK.");
    TFontSpec bold = ExplanationLbl->Font();
    bold.Style |= 1;
    ExplanationLbl->SetFont(bold);
    Place(new TLabel(this), this, 8, 62, 250, 16)->SetCaption("&Documents && templates:");
    SrcStyleLstLstBx = Place(new TListBox(this), this, 8, 80, 250, 180);
    Place(new TLabel(this), this, 266, 62, 246, 16)->SetCaption("&Styles to import:");
    StylesToImportLstBx = Place(new TListBox(this), this, 266, 80, 246, 180);
    StylesToImportLstBx->SetMultiSelect(true);

    std::vector<std::string> paths;
    StyleShellServices().ListTemplatesAndDocuments(paths);
    const TDoc* own = destination.Document();
    std::vector<TSortEntry> entries;
    for (const std::string& path : paths) {
        // The active document cannot be its own source. One without a file name excludes nothing.
        if (own && !own->FileName.empty() && path == own->FileName)
            continue;
        const bool isTemplate = StyleShellServices().IsInTemplatesFolder(path);
        const std::string shown =
            isTemplate ? FillMessage("Template \"%s\"", {RelativeToTemplates(path)})
                       : FillMessage("Document \"%s\"", {std::filesystem::path(path).filename().string()});
        const std::u16string text = Utf8ToWide(shown);
        // The data is the position the source is about to take in m_sources, so this must come
        // before the push_back below. If B and then A are added, the sorted box shows A with data
        // 1 and B with data 0.
        entries.push_back({StyleNameKey(shown), text, intptr_t(m_sources.size())});
        m_sources.push_back({path, isTemplate});
    }
    FillSorted(*SrcStyleLstLstBx, std::move(entries));

    // Falls back to the first row when the last source is not listed, and to -1 when the box is
    // empty.
    int select = SrcStyleLstLstBx->ItemCount() > 0 ? 0 : -1;
    for (int i = 0; i < SrcStyleLstLstBx->ItemCount(); ++i)
        if (m_sources[size_t(SrcStyleLstLstBx->ItemData(i))].Path == g_lastSource)
            select = i;
    SrcStyleLstLstBx->SetItemIndex(select);
    // Called directly because OnClick is set only on the next line; this fills the styles box for
    // the preselected row.
    SourceChosen();
    SrcStyleLstLstBx->OnClick = [this](TComponent*) { SourceChosen(); };
}

TImportStylesForm::~TImportStylesForm() { ReleaseSourceDocument(m_source); }

void TImportStylesForm::SourceChosen() {
    ReleaseSourceDocument(m_source);
    // Cleared at once, so that the early returns below cannot leave a pointer to a document
    // already released.
    m_source = nullptr;
    StylesToImportLstBx->ClearItems();
    m_path.clear();
    const int index = SrcStyleLstLstBx->ItemIndex();
    if (index < 0)
        return;
    const TSource& source = m_sources[size_t(SrcStyleLstLstBx->ItemData(index))];
    // Set before loading, so the path names the chosen entry even when its document could not be
    // read.
    m_path = source.Path;
    m_source = StyleShellServices().GetTemplateDocument(source.Template ? RelativeToTemplates(source.Path)
                                                                        : source.Path);
    if (!m_source || !m_source->Styles)
        return;
    std::vector<TStyleName> names;
    m_source->Styles->GetNames(names);
    std::vector<TSortEntry> entries;
    for (const TStyleName& name : names)
        entries.push_back({StyleNameKey(name.Name), AnsiToWide(name.Name, 0), name.Index});
    FillSorted(*StylesToImportLstBx, std::move(entries));
}

std::vector<int32_t> TImportStylesForm::ChosenStyles() const {
    std::vector<int32_t> chosen;
    for (int i = 0; i < StylesToImportLstBx->ItemCount(); ++i)
        if (StylesToImportLstBx->Selected(i))
            chosen.push_back(int32_t(StylesToImportLstBx->ItemData(i)));
    // Rows come in name order, the result in index order: selected rows with data 7, 2, 5 give 2,
    // 5, 7.
    std::sort(chosen.begin(), chosen.end());
    return chosen;
}

TDoc* TImportStylesForm::TakeSource() {
    TDoc* source = m_source;
    // With the member null, the destructor no longer releases the document that now belongs to the
    // caller.
    m_source = nullptr;
    return source;
}

void TImportStylesForm::DlgButtonClick(TComponent* sender) {
    TStdDlgForm::DlgButtonClick(sender);
    auto* button = dynamic_cast<TDlgButton*>(sender);
    if (button && button->Kind == kDlgCancel)
        return;
    // An empty choice also covers a source without a style list, since its box stays empty. Any
    // button but Cancel gets this check.
    if (!m_source || ChosenStyles().empty()) {
        ShowInfo("Please select the styles to be imported.");
        StylesToImportLstBx->SetFocus();
        // Has to follow the base handler's call: zero replaces whatever result that set and keeps
        // the dialog open.
        SetModalResult(0);
    }
}

bool ShowImportStylesDialog(const TStyleList& destination, TImportStylesInfo& info, TDoc*& source) {
    source = nullptr;
    TImportStylesForm form(destination);
    if (RunSmallDialog(form) != kResultOK)
        return false;
    info.StylesToImport = form.ChosenStyles();
    // Must happen before the form goes out of scope, or its destructor would release the document.
    // DlgButtonClick has made sure that source and style list exist.
    source = form.TakeSource();
    // Points into the source document, so the caller must keep that document as long as it uses
    // the info.
    info.Source = source->Styles.get();
    g_lastSource = form.SourcePath();
    return true;
}
