#pragma once

#include "foundation/ui/FormBase.h"
#include "platform/DeviceContext.h"

#include <cstdint>
#include <memory>
#include <vector>

class TDoc;

// Places of `count` tiled windows in an area: stacked rows (horizontal) or
// side-by-side columns (vertical), in a grid once there are four or more.
std::vector<platform::TRect> TilePlaces(int32_t count, int32_t width, int32_t height, bool horizontal);

namespace platform {
class TSpeedButton;
class TToolBar;
class TToolButton;
} // namespace platform

// A small window of command buttons above the main window: the list tools
// of bullet selection (kind 0, two rows of pictures), side-by-side viewing
// (kind 1: its commands as buttons, with their toolbar pictures where they
// have one and their captions otherwise) or the browse-object picker (kind 2,
// two rows of pictures).
class TFloatingToolbar : public TFormEx {
public:
    static constexpr uint8_t kBulletMode = 0, kSideBySide = 1, kBrowseObjectPicker = 2;
    explicit TFloatingToolbar(uint8_t kind);
    ~TFloatingToolbar() override;
    // The buttons' enabled and checked states from the command manager.
    void UpdateButtons();
    virtual void ButtonClick(int32_t command);
    uint8_t Kind;
    struct TCommandButton {
        platform::TSpeedButton* Button = nullptr;
        int32_t Command = 0;
        bool Picture = false; // false: the button shows its caption
    };
    std::vector<TCommandButton> Buttons;
    std::unique_ptr<platform::TToolBar> Bar;
    std::vector<platform::TToolButton*> ImageButtons;

protected:
    // The picker goes away when it loses activation.
    void Activate(bool active) override;

private:
    void MakeCaptionButtons();
    void MakeImageButtons(const int32_t (&rows)[2][6]);
};

// The browse-object picker, made on first use: placed with its right edge
// at the button's left and its top at the button's top (kept inside the
// work area), shown with fresh button states; or hidden.
void ShowBrowseObjectPicker(bool shown);
TFloatingToolbar* BrowseObjectPicker();

// The side-by-side state of the document registry.
struct TSideBySideState {
    TDoc* Doc = nullptr;
    TDoc* Other = nullptr;
    // The fields below hold what the windows were before side by side.
    bool Saved = false;
    int32_t State[2] = {0, 0};
    platform::TRect Normal[2];
    int32_t Zoom[2] = {100, 100};
    uint8_t ZoomKind[2] = {0, 0};
};
TSideBySideState& SideBySideState();
TFloatingToolbar* SideBySideToolbar();

// Starts or switches side-by-side viewing of the two documents; two nulls end it.
void SetSideBySide(TDoc* doc, TDoc* other);
// A document of the pair is closing: side by side ends first.
void EndSideBySideFor(const TDoc& doc);

// The window commands' ways to the document windows.
void InstallWindowServices();
// Frees the side-by-side window at shutdown.
void FreeWindowServices();
