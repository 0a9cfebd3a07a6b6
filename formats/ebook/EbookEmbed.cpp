/*
 * Runs the dialog that picks the font families an e-book must not embed. The form merges the
 * available fonts with the stored exceptions into Names and keeps a parallel Checked list; a click
 * goes through Toggle, which flips one mark and has ShowItems rebuild the list box. Only after OK
 * does ShowEbookEmbedExceptions write the checked names back to the options.
 */
#include "formats/ebook/EbookEmbed.h"

#include "formats/ebook/EbookPass.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/text/TextUtils.h"

#include <algorithm>

TEbookEmbedForm::TEbookEmbedForm() : TStdDlgForm(nullptr, 300, 300) {
    SetCaption("Font Embedding Exceptions");
    auto* label = new platform::TLabel(this);
    label->SetParent(this);
    label->SetWordWrap(true);
    label->SetCaption("Check the boxes for the &fonts that should never be embedded in your eBooks:");
    label->SetBounds(8, 8, 284, 32);
    LstBx = new platform::TListBox(this);
    LstBx->SetParent(this);
    LstBx->SetBounds(8, 44, 284, 248);
    LstBx->OnClick = [this](platform::TComponent*) { Toggle(LstBx->ItemIndex()); };

    std::vector<TFontListItem> fonts;
    if (FontManagerExists())
        FontManager().FillFontList(fonts);
    for (const TFontListItem& font : fonts)
        Names.push_back(font.Name);
    // Stored families that are not among the available fonts are listed too; otherwise pressing OK
    // would silently drop them.
    const std::vector<std::string> stored = EbookFontExceptions();
    for (const std::string& name : stored)
        if (std::find(Names.begin(), Names.end(), name) == Names.end())
            Names.push_back(name);
    std::sort(Names.begin(), Names.end(), [](const std::string& a, const std::string& b) {
        return CompareAsciiNoCase(a, b) < 0;
    });
    Names.erase(std::unique(Names.begin(), Names.end()), Names.end());
    // Filled only after sorting and removing duplicates, because Checked is matched to Names by
    // index.
    for (const std::string& name : Names)
        Checked.push_back(std::find(stored.begin(), stored.end(), name) != stored.end());
    ShowItems();
}

void TEbookEmbedForm::Toggle(int index) {
    if (index < 0 || index >= static_cast<int>(Checked.size()))
        return;
    Checked[static_cast<size_t>(index)] = !Checked[static_cast<size_t>(index)];
    ShowItems();
    // Restores the selection after the items have been replaced.
    LstBx->SetItemIndex(index);
}

void TEbookEmbedForm::ShowItems() {
    std::vector<platform::TListItem> items;
    for (size_t i = 0; i < Names.size(); ++i)
        items.push_back({(Checked[i] ? u"\u2611 " : u"\u2610 ") + Utf8ToWide(Names[i]), static_cast<intptr_t>(i)});
    // Keeps the scroll position, so the list does not jump at each click.
    const int top = LstBx->TopIndex();
    LstBx->SetItems(items);
    LstBx->SetTopIndex(top);
}

bool ShowEbookEmbedExceptions() {
    TEbookEmbedForm form;
    if (RunSmallDialog(form) != 1)
        return false;
    // Names are joined by line breaks with none at the end. With nothing checked the text is
    // empty, which clears the stored exceptions.
    std::string lines;
    for (size_t i = 0; i < form.Names.size(); ++i)
        if (form.Checked[i])
            lines += (lines.empty() ? "" : "\r\n") + form.Names[i];
    Options().LoadSave.EbookFntEmbedEx = EscapeLineBreaks(lines);
    return true;
}
