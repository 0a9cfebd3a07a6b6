#pragma once

#include "dialogs/formatting/CharMap.h"
#include "foundation/ui/FormBase.h"

#include <cstdint>
#include <memory>
#include <string>

// One row of the special characters page.
struct TSpecSymbol {
    uint8_t Sample; // a byte of code page 1252
    const char* Name;
    int32_t Command;
};
extern const TSpecSymbol kSpecSymbols[22];

// The undefined value of a code box that holds no valid number.
constexpr int32_t kInvalidCode = int32_t(0x80000000u);

// "Symbols & Characters": inserts any character of any installed font and
// keeps the user's favourite symbols. One window per process.
class TInsertSymbolForm : public TFormEx, public TCharMapOwner {
public:
    TInsertSymbolForm();
    ~TInsertSymbolForm() override;

    platform::TPageControl* PageControl;
    platform::TLabel* FontLbl;
    platform::TComboBox* FontCmbBx;
    platform::TLabel* SubsetLbl;
    platform::TComboBox* SubsetCmbBx;
    std::unique_ptr<TCharMap> CharMap;
    std::unique_ptr<TCharMap> FavCharMap;
    platform::TButton* AddToFavBtn;
    platform::TButton* DelFavBtn;
    platform::TEdit* CodeEdt;
    platform::TRadioButton* DecRadBtn;
    platform::TRadioButton* HexRadBtn;
    platform::TListBox* SpecSymbLstBx;
    platform::TButton* InsertBtn;
    platform::TButton* CloseBtn;
    platform::TButton* ClipLibBtn;
    platform::TButton* ClipboardBtn;

    void ReloadFonts();
    void SelectSymbol(const std::string& font, int32_t code);
    // The code box's number in the current base; kInvalidCode when it is none.
    int32_t ParseCode() const;

    void FontCmbBxChange();
    void SubsetCmbBxChange();
    void AddToFavBtnClick();
    void DelFavBtnClick();
    void CodeEdtChange();
    void RadBtnClick();
    void InsertBtnClick();
    // "Add to Clip Li&brary" (true) and "S&end to Clipboard" (false); the
    // file name of the clip it made, empty when none.
    std::string ExportBtnClick(bool toClipLibrary);
    void SpecSymbLstBxDblClick();
    void CloseBtnClick();
    // The favourites as the settings keep them: face, tab, code; CR LF between.
    std::string FavouritesText() const;
    void SaveState();

    TCharMap* CurrentMap() const { return m_current; }

    // TCharMapOwner
    bool HexCodes() const override;
    int32_t TypedCode() const override { return ParseCode(); }
    bool IsCurrentMap(const TCharMap& map) const override { return &map == m_current; }
    void SelectionChanged(TCharMap& map, bool codeChanged) override;
    void SubsetsChanged(TCharMap& map) override;
    void MapActivated(TCharMap& map) override;
    void MapDoubleClicked(TCharMap& map) override;

private:
    void RefreshFontControls();
    void RefreshButtons();
    void WriteCode(int32_t code);
    void LoadFavourites();
    // The character Insert and the exports work on: true with its code and
    // face when the map holds the typed code; otherwise the messages and
    // the font search run and false comes back.
    bool TakeTypedCode(int32_t& code, std::string& face);
    TCharMap* m_current = nullptr;
    bool m_updating = false;
    bool m_hex = false;
};

// Brings the window up, made on first use.
void ShowInsertSymbolForm();
// Opens the window on the character of a Symbol field.
void ShowSymbolInInsertSymbolForm(const std::string& font, int32_t code);
TInsertSymbolForm* InsertSymbolForm();
void FreeInsertSymbolForm();
