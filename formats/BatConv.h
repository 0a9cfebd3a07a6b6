#pragma once

#include "foundation/ui/FormBase.h"

#include <array>
#include <string>
#include <vector>

// Batch conversion: every document of the chosen types in a folder (and its
// subfolders) converted into one format, the results kept under the same
// relative paths in a destination folder.

// The destination formats in list order, with the document format code of
// each; the eBook has none (-1).
struct TBatchTarget {
    const char* Name;
    int32_t Format;
};
extern const std::array<TBatchTarget, 6> kBatchTargets;
// The source types by check box: RTF, DOC, DOCX, ODT, COD and TXT.
extern const std::array<const char*, 6> kBatchMasks;

class TBatConvForm : public TStdDlgForm {
public:
    TBatConvForm();
    std::array<platform::TCheckBox*, 6> TypeChkBxs{};
    platform::TEdit* SrcPathEdt = nullptr;
    platform::TCheckBox* SubFoldChkBx = nullptr;
    platform::TComboBox* DestFmtCmbBx = nullptr;
    platform::TEdit* DestPathEdt = nullptr;
    // Filled by OK, sorted.
    std::vector<std::string> Files;

    void SrcBtnClick(platform::TComponent* sender);
    void DestBtnClick(platform::TComponent* sender);

protected:
    // OK builds the file list; without a type or a file the dialog stays.
    void DlgButtonClick(platform::TComponent* sender) override;
};

// Appends the files of the folder (and, with subfolders, of every folder
// below it that is not hidden) whose extension is exactly the mask's,
// letter case ignored: "*.doc" takes no ".docx" file.
void CollectBatchFiles(const std::string& folder, const std::string& mask, bool subfolders,
                       std::vector<std::string>& files);

// Converts the files; the target is the destination folder plus the file's
// path below the source folder with the new extension. A file that cannot
// be opened, a cancelled password or a cancelled save stops the run. Returns
// how many files were converted.
int32_t ConvertBatchFiles(const std::vector<std::string>& files, const std::string& sourceFolder,
                          const std::string& destinationFolder, int targetIndex);

// Command 233: the dialog, then the conversion.
void RunBatchConversion();
