#pragma once

#include "platform/Controls.h"

#include <cstdint>
#include <string>

struct TCharFormat;
class TFormatPalette;
class TPanelList;

// The format palette's page of the control board: the palette items drawn
// in their own formats, applied, added, edited, reordered and deleted here.
class TFormatPalManager final : public platform::TPanel {
public:
    static constexpr int32_t kRowHeight = 23;

    explicit TFormatPalManager(platform::TComponent* owner);

    // Layout for the panel's size; redone on every resize.
    void Arrange(int32_t width, int32_t height);
    // One row per item, the highlight kept.
    void RefreshList();
    // The highlighted row (item row + 1); -1 for none.
    int32_t Highlighted() const;
    void SetHighlighted(int32_t row);

    // A new item "Format n", with the given character format or none.
    void AddFormat(const TCharFormat* format);
    // Commands 15811 (font), 15812 (paragraph), 15813 (rename), 15814 (hot
    // key) on the highlighted item; true when the dialog returned OK.
    bool EditHighlightedItem(int32_t command);
    void DeleteHighlightedItem();
    void RestoreDefaultPalette();
    void ApplyHighlightedItem();
    // The buttons: the highlighted item one row up (-1) or down (+1).
    void MoveHighlighted(int32_t step);
    // A click on a row, after the list moved its highlight.
    void RowClicked();
    void RowDoubleClicked();
    std::u16string RowHint(int32_t row);

    platform::TLabel* Caption;
    TPanelList* List;
    platform::TCheckBox* ShowDescriptions;
    platform::TButton* UpButton;
    platform::TButton* DownButton;

private:
    void Changed();
    bool m_refreshing = false;
};

// True when the name may be given to the item (the messages shown
// otherwise): not blank, shorter than 256 characters, and no other item's
// name ignoring case.
bool CheckFormatName(TFormatPalette& palette, const std::string& name, int32_t item);

// The board's palette page; null until the page was first shown.
TFormatPalManager* FormatPalManager();
void SetFormatPalManager(TFormatPalManager* panel);
// The commands the page answers (15800 to 15830) and running one.
bool IsFormatPaletteCommand(int32_t id);
void RunFormatPaletteCommand(int32_t id);
