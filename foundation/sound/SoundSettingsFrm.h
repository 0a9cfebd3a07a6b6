#pragma once

#include "foundation/pictures/Graphics.h"
#include "foundation/sound/Sounds.h"
#include "foundation/ui/FormBase.h"

#include <cstdint>
#include <vector>

// "Sounds": the scheme file, the named events with where each one's sound
// comes from, a custom wave file per event, playing an event's sound and
// enabling or disabling events. It edits the sound manager's live settings;
// Cancel restores those in force when it opened.
class TSoundSettingsForm : public TStdDlgForm {
public:
    // Needs the sound manager.
    TSoundSettingsForm();
    ~TSoundSettingsForm() override;

    platform::TLabel* SchemeLbl;
    platform::TEdit* SchemeEdt;
    platform::TButton* BrowseBtn;
    platform::TButton* RmvBtn;
    platform::TPanel* EventsGrp;
    platform::TListBox* EventLstBx;
    platform::TLabel* CustSndLbl;
    platform::TEdit* CustSndEdt;
    platform::TButton* CustSndBrowseBtn;
    platform::TButton* CustSndClearBtn;
    platform::TButton* PlayBtn;
    platform::TCheckBox* EnableChkBx;
    platform::TButton* EnableAllBtn;
    platform::TButton* DisableAllBtn;

    // The event of the selected item; 0 when none.
    int32_t SelectedEvent() const;
    // The icon of an event in the list: 0 disabled without a sound, 1 and 2
    // scheme sound enabled and disabled, 3 and 4 custom sound enabled and
    // disabled, -1 none.
    int EventIcon(int32_t eventId) const;
    // The list's owner drawing: the event's icon from the strip, then its name.
    void EventLstBxDrawItem(platform::TImage& cell, int index, bool selected);
    // Five 16 x 16 icons side by side, in the order of EventIcon.
    const TBitmap& IconStrip() const { return m_icons; }

    void ChooseScheme(const std::string& fileName);
    void RemoveScheme();
    void ChooseCustomSound(const std::string& fileName);
    void ClearCustomSound();
    void PlaySelected();
    void EnableControlClick(platform::TComponent* sender);
    void UpdateControls();

protected:
    void DlgButtonClick(platform::TComponent* sender) override;

private:
    void ShowScheme();
    platform::TButton* AddButton(platform::TWinControl* parent, const std::string& caption, int left, int top,
                                 int width);

    void ListChanged();

    TBitmap m_icons;
    TSoundSettings m_saved;
    std::vector<int32_t> m_events;
    bool m_reacting = false;
};

// The menu command's dialog, modal.
void ShowSoundSettings();
