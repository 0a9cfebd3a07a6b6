#pragma once

#include "formats/ebook/Ebook.h"
#include "formats/ebook/EbookPass.h"
#include "foundation/ui/FormBase.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TDoc;
class TDocObject;

// The "Save As eBook" dialog: the book's details, its cover, page margins
// and how fonts are saved.
class TEbookForm : public TStdDlgForm {
public:
    explicit TEbookForm(TDoc& doc);

    TDoc& Doc;
    // In the order of TSaveDocAsEbook_Options.
    std::array<platform::TEdit*, TSaveDocAsEbook_Options::kFieldCount> Edits{};
    platform::TEdit* TitleEdt = nullptr;
    platform::TEdit* DateEdt = nullptr;
    platform::TComboBox* CoverCmbBx = nullptr;
    platform::TCheckBox* MargChkBx = nullptr;
    platform::TButton* MargSetupBtn = nullptr;
    platform::TComboBox* FntCmbBx = nullptr;
    platform::TButton* EmbedExBtn = nullptr;
    platform::TButton* PreviewBtn = nullptr;
    // The cover drop-down shows "(None)", these, then "Load from file...".
    std::vector<TAvailableCover> Covers;

    void FillCoverComboBox();
    // The cover list's items are squares of this side.
    int CoverItemHeight() const { return m_itemHeight; }
    // The thumbnails of "(None)" and of "Load from file...".
    const platform::TImage& NoneThumbnail() const { return m_noneThumbnail; }
    const platform::TImage& LoadThumbnail() const { return m_loadThumbnail; }
    void CoverCmbBxDrawItem(platform::TImage& cell, int index);
    bool ValidateFields();
    void GetOptions(TSaveDocAsEbook_Options& options) const;
    // Stores the chosen cover in the document as one undoable operation;
    // true when the document changed.
    bool ApplyCoverChoice();

    void CoverCmbBxChange(platform::TComponent* sender);
    void MargChkBxClick(platform::TComponent* sender);
    void MargSetupBtnClick(platform::TComponent* sender);
    void FntCmbBxClick(platform::TComponent* sender);
    void EmbedExBtnClick(platform::TComponent* sender);
    void PreviewBtnClick(platform::TComponent* sender);

protected:
    void DlgButtonClick(platform::TComponent* sender) override;

private:
    int PreselectedItem() const;
    int m_itemHeight = 62;
    platform::TImage m_noneThumbnail;
    platform::TImage m_loadThumbnail;
};

// The picture fitted into a square of `side` (its longer side `side` - 4,
// its aspect kept), centred on the window colour; an empty square when the
// picture cannot be drawn.
platform::TImage MakeCoverThumbnail(TDoc& doc, TDocObject& object, int side);

// "YYYY", "YYYY-MM" or "YYYY-MM-DD" with a year 1 to 9999, a month 1 to 12
// and a day 1 to 31.
bool IsValidPublicationDate(const std::u16string& text);

// The eBook details of a document as records of a 3-letter tag, a 32-bit
// length and UTF-16 text; only non-empty fields, in the order of the tags.
std::vector<uint8_t> EncodeEbookMetaRecord(const TSaveDocAsEbook_Options& options);
// Fills the fields whose tags are read; `onlyShared` takes only the
// publisher and the rights.
void DecodeEbookMetaRecord(const std::vector<uint8_t>& block, TSaveDocAsEbook_Options& options, bool onlyShared);

// The command "Save As eBook..." for the document.
void SaveDocumentAsEbook(TDoc& doc);
