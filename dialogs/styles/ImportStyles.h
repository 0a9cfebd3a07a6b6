#pragma once

#include "foundation/ui/FormBase.h"

#include <string>
#include <vector>

class TDoc;
class TImportStylesInfo;
class TStyleList;

// "Import Styles": a template or open document and the styles to take from it.
class TImportStylesForm : public TStdDlgForm {
public:
    explicit TImportStylesForm(const TStyleList& destination);
    ~TImportStylesForm() override;

    platform::TLabel* ExplanationLbl;
    platform::TListBox* SrcStyleLstLstBx;
    platform::TListBox* StylesToImportLstBx;

    // The loaded source; null before a source is chosen or when it could
    // not be read.
    TDoc* Source() const { return m_source; }
    // The chosen entry's file; empty for none.
    const std::string& SourcePath() const { return m_path; }
    // The source indexes of the selected styles, ascending.
    std::vector<int32_t> ChosenStyles() const;
    // Hands the source over to the caller, who frees it unless it is open.
    TDoc* TakeSource();

    void SourceChosen();
    void DlgButtonClick(platform::TComponent* sender) override;

private:
    struct TSource {
        std::string Path;
        bool Template;
    };
    std::vector<TSource> m_sources;
    TDoc* m_source = nullptr;
    std::string m_path;
};

// On OK the info holds the source's style list and the chosen indexes and
// the source document is the caller's; on Cancel the source is null.
bool ShowImportStylesDialog(const TStyleList& destination, TImportStylesInfo& info, TDoc*& source);
