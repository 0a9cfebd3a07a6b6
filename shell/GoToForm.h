#pragma once

#include "document/TextPos.h"
#include "foundation/ui/FormBase.h"

#include <cstdint>
#include <string>
#include <vector>

class TDoc;
class TUpDownEdit;

// The kinds of target the Go To window moves to.
enum TGoToKind : uint8_t {
    kGoToPage = 0,
    kGoToSection = 1,
    kGoToParagraph = 2,
    kGoToLine = 3,
    kGoToBookmark = 4,
    kGoToFootnote = 5,
    kGoToEndnote = 6,
};
// ShowGoTo with this kind keeps the kind the window shows.
constexpr uint8_t kGoToKeepKind = 255;

// The 0-based target of a number typed into the window: empty is the item
// after the current one, "n" item n, "+n" and "-n" n items on or back from
// the current one, clamped to 1 .. maximum. False for text that is no number.
bool GoToTargetIndex(const std::string& text, int32_t current, int32_t maximum, int32_t& target);

// What the window counts in a document, and where each counted item starts.
// Paragraphs count only when they hold more than their end mark, within the
// body of the caret's story; lines count over all pages in page order.
struct TGoToTargets {
    int32_t Current = -1;
    int32_t Maximum = 0;
    std::vector<TTextPos> Starts; // one per item, in order
};
TGoToTargets CollectGoToTargets(TDoc& doc, uint8_t kind);

// The modeless "Go To" tool window.
class TGoToForm final : public TFormEx {
public:
    TGoToForm();
    ~TGoToForm() override;

    // Command 4500 (kGoToKeepKind) and the value command of a target kind.
    void ShowGoTo(uint8_t kind);
    void SelectKind(uint8_t kind);
    uint8_t Kind() const;
    void RefreshGoTo();

    // Published handlers.
    void FormActivate();
    void FormDeactivate();
    void SetupForm(bool fromList);
    void SortByRadBtnClick();
    void PrevBtnClick();
    void GoToBtnClick();
    void CloseBtnClick() { Close(); }

    platform::TLabel* GoToLbl;
    platform::TListBox* GoToLstBx;
    platform::TLabel* NumLbl;
    TUpDownEdit* NumUpDnEdt;
    platform::TComboBox* NameCmbBx;
    platform::TLabel* SortByLbl;
    platform::TRadioButton* SortByNameRadBtn;
    platform::TRadioButton* SortByLocatRadBtn;
    platform::TButton* PrevBtn;
    platform::TButton* GoToBtn;
    platform::TButton* CloseBtn;

    bool Updating = false;
    int32_t CurrentIndex = -1;

protected:
    void Activate(bool active) override;

private:
    void MoveTo(TDoc& doc, const TTextPos& pos);
    void FillKinds(bool withPages);

    bool m_placed = false;
    TGoToTargets m_targets;
    std::vector<std::string> m_names;
};

// Made on first use, kept until shutdown; null before.
TGoToForm* GoToForm();
void CreateGoToForm();
void FreeGoToForm();
