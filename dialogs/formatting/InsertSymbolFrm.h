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
    platform::TLabel* FavLbl;
    std::unique_ptr<TCharMap> FavCharMap;
    platform::TButton* AddToFavBtn;
    platform::TButton* DelFavBtn;
    platform::TEdit* CodeEdt;
    platform::TRadioButton* DecRadBtn;
    platform::TRadioButton* HexRadBtn;
    platform::TListBox* SpecSymbLstBx;
    platform::TEdit* HotKeyEdt;
    platform::TButton* HotKeyBtn;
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
    void HotKeyBtnClick();
    // The favourites as the settings keep them: face, tab, code; CR LF between.
    std::string FavouritesText() const;
    void SaveState();

    TCharMap* CurrentMap() const { return m_current; }
    // 0 the window, 1 a picker with the font box, 2 a picker without it.
    uint8_t PickerMode() const { return m_mode; }
    int32_t RunPicker(std::string& font, int32_t initialCode, const std::vector<uint16_t>* allowed, uint8_t mode);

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
    void RefreshHotKey();
    // The symbol that the hot-key box shows; false when the font has no such character.
    bool HotKeySymbol(int32_t& code, std::string& face);
    void WriteCode(int32_t code);
    void LoadFavourites();
    // The character Insert and the exports work on: true with its code and
    // face when the map holds the typed code; otherwise the messages and
    // the font search run and false comes back.
    bool TakeTypedCode(int32_t& code, std::string& face);
    TCharMap* m_current = nullptr;
    bool m_updating = false;
    bool m_hex = false;
    uint8_t m_mode = 0;
};

// Brings the window up, made on first use.
void ShowInsertSymbolForm();
// Opens the window on the character of a Symbol field.
void ShowSymbolInInsertSymbolForm(const std::string& font, int32_t code);
// The window as a modal symbol picker for other dialogs: the chosen code
// (and its font in `font`), 0 on cancel. Mode 1 shows the font box, mode 2
// hides it; `allowed` (or none) limits the codes offered.
int32_t ChooseSymbol(std::string& font, int32_t initialCode, const std::vector<uint16_t>* allowed, uint8_t mode);
TInsertSymbolForm* InsertSymbolForm();
void FreeInsertSymbolForm();
