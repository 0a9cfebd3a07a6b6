/*
 * Exercises the sound settings dialog against a real sound manager whose output is silenced. The
 * form edits the manager's live settings as the user works, so the tests check both the controls
 * and the settings behind them; Cancel has to put the former settings back. The fixture writes a
 * small scheme file with two sounds, starts a fresh manager with empty settings and collects the
 * messages shown. One helper renders list items into an image to find out which icon is really
 * drawn.
 */
#include "foundation/sound/SoundSettingsFrm.h"

#include "foundation/ui/MessageBoxes.h"
#include "platform/AudioOutput.h"
#include "platform/TextFit.h"
#include "support/SoundFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

std::string Narrow(const std::u16string& w) { return std::string(w.begin(), w.end()); }

// The silent sink (a fake on top of the machine's device) and a message
// script that records what the dialog says.
class SoundSettingsTest : public testing::Test {
protected:
    // Audio is silenced before the manager is created. A manager left over from elsewhere is freed
    // first, and the settings are emptied so that nothing stored on the machine affects the
    // results.
    void SetUp() override {
        platform::SetSilentAudio(true);
        m_dir = fs::temp_directory_path() / ("qul-sound-dialog-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        std::vector<uint8_t> scheme = SchemeFile({{"START", MakeWave({})}, {"EXIT", MakeWave({})}});
        std::ofstream(m_dir / "a.qsn", std::ios::binary)
            .write(reinterpret_cast<const char*>(scheme.data()), static_cast<std::streamsize>(scheme.size()));
        FreeSoundManager();
        CreateSoundManager();
        SoundManager()->Settings = {};
        // The hook captures the fixture, so it has to be removed in TearDown before the fixture is
        // destroyed.
        SetMessageDialog([this](const TShownMessage& m) {
            m_messages.push_back(m.Text);
            return TMessageAnswer(kResultOK);
        });
    }
    void TearDown() override {
        FreeSoundManager();
        SetMessageDialog(nullptr);
        platform::SetSilentAudio(false);
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    std::string Scheme() const { return (m_dir / "a.qsn").string(); }
    fs::path m_dir;
    std::vector<std::string> m_messages;
};

TEST_F(SoundSettingsTest, ListsTheNamedEventsAndItsControls) {
    TSoundSettingsForm form;
    EXPECT_EQ(form.Caption(), "Sounds");
    EXPECT_EQ(form.HelpContext(), 23000);
    EXPECT_EQ(form.ClientWidth(), 442);
    // The list holds one row per named event in a fixed order, and the tests below rely on rows 0
    // and 1 being events 200 and 220. Each row carries its event number as data.
    ASSERT_EQ(form.EventLstBx->ItemCount(), kNamedSoundEventCount);
    EXPECT_EQ(Narrow(form.EventLstBx->ItemText(0)), "Program start");
    EXPECT_EQ(Narrow(form.EventLstBx->ItemText(66)), "Mouse click");
    EXPECT_EQ(form.EventLstBx->ItemIndex(), 0);
    EXPECT_EQ(form.SchemeEdt->Text(), "(None)");
    EXPECT_FALSE(form.RmvBtn->Enabled());
    EXPECT_FALSE(form.PlayBtn->Enabled()) << "no sound for the first event";
    EXPECT_TRUE(form.EnableChkBx->Checked());
    std::vector<std::string> captions;
    for (platform::TButton* b : {form.BrowseBtn, form.RmvBtn, form.CustSndBrowseBtn, form.CustSndClearBtn,
                                 form.PlayBtn, form.EnableAllBtn, form.DisableAllBtn})
        captions.push_back(b->Caption());
    EXPECT_EQ(captions, (std::vector<std::string>{"&Browse...", "&Remove", "Br&owse...", "C&lear", "&Play",
                                                   "Enable &All", "Di&sable All"}));
    // Nothing is clipped in the form font.
    std::vector<platform::TControl*> texts = {form.SchemeLbl,     form.BrowseBtn,   form.RmvBtn,
                                              form.CustSndLbl,    form.CustSndBrowseBtn, form.CustSndClearBtn,
                                              form.PlayBtn,       form.EnableChkBx, form.EnableAllBtn,
                                              form.DisableAllBtn};
    // Measures each caption in the control's own font, so a longer caption or another form font
    // shows up here as a text that no longer fits.
    for (platform::TControl* c : texts) {
        SCOPED_TRACE(c->Text());
        EXPECT_LE(platform::NeededTextWidth(*c), c->Width());
        EXPECT_LE(platform::NeededTextHeight(*c), c->Height());
    }
}

TEST_F(SoundSettingsTest, IconsFollowDisableAndEnableAll) {
    TSoundSettingsForm form;
    form.ChooseScheme(Scheme());
    EXPECT_EQ(form.SchemeEdt->Text(), "a.qsn");
    EXPECT_TRUE(form.RmvBtn->Enabled());
    // A custom sound applies to the selected event, so the selection has to come first. The path
    // need not exist at this point: it is just recorded, and a missing file is noticed when it is
    // played.
    form.EventLstBx->SetItemIndex(1);
    form.ChooseCustomSound("/somewhere/exit.wav");
    form.DisableAllBtn->Click();
    // The even icons mark disabled events: 0 without a sound, 2 with a scheme sound, 4 with a
    // custom one. Enabled events show 1 or 3, and -1 means no icon because there is no sound.
    for (int i = 0; i < form.EventLstBx->ItemCount(); ++i) {
        const int icon = form.EventIcon(static_cast<int32_t>(form.EventLstBx->Items()[static_cast<size_t>(i)].Data));
        EXPECT_TRUE(icon == 0 || icon == 2 || icon == 4) << i;
    }
    EXPECT_EQ(form.EventIcon(200), 2);
    EXPECT_EQ(form.EventIcon(220), 4);
    EXPECT_EQ(form.EventIcon(2000), 0);
    EXPECT_EQ(SoundManager()->Settings.DisabledEvents.size(), size_t(kNamedSoundEventCount));
    form.EnableAllBtn->Click();
    EXPECT_EQ(form.EventIcon(200), 1);
    EXPECT_EQ(form.EventIcon(220), 3);
    EXPECT_EQ(form.EventIcon(2000), -1);
}

// The icon an item's cell shows at the left, by comparing the cell with
// each icon of the strip; -1 when the place holds only the background.
int ShownIcon(TSoundSettingsForm& form, int index) {
    const TBitmap& strip = form.IconStrip();
    const int side = strip.Height();
    platform::TImage cell(200, form.EventLstBx->ItemHeight(), platform::TImageFormat::Argb32);
    // The fill is a colour the icons are not expected to contain, so untouched pixels can be told
    // from drawn ones.
    cell.Fill(0xFF123456u);
    form.EventLstBxDrawItem(cell, index, false);
    const int top = (cell.Height() - side) / 2;
    // The bottom left pixel of the strip gives the transparent colour. Where an icon has that
    // colour, the background must show through.
    const uint32_t key = strip.PixelColor(0, side - 1);
    for (int icon = 0; icon < strip.Width() / side; ++icon) {
        bool same = true;
        for (int y = 0; y < side && same; ++y)
            for (int x = 0; x < side && same; ++x) {
                const uint32_t want = strip.PixelColor(icon * side + x, y);
                const uint32_t got = cell.Pixel(3 + x, top + y) & 0xFFFFFFu;
                // A transparent point must have kept the fill colour and any other point must have
                // the icon's colour. The first mismatch ends both loops for this icon.
                same = want == key ? got == 0x123456u : got == want;
            }
        if (same)
            return icon;
    }
    // No icon matched. An untouched area means that none was drawn; anything else gets a result of
    // its own, so that a wrongly drawn icon is not mistaken for an absent one.
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if (cell.Pixel(3 + x, top + y) != 0xFF123456u)
                return -2; // something else was drawn
    return -1;
}

TEST_F(SoundSettingsTest, ItemsShowTheIconOfWhereTheirSoundComesFrom) {
    TSoundSettingsForm form;
    ASSERT_EQ(form.IconStrip().Width(), 80) << "five 16 x 16 icons";
    ASSERT_EQ(form.IconStrip().Height(), 16);
    form.ChooseScheme(Scheme());
    form.EventLstBx->SetItemIndex(1);
    form.ChooseCustomSound("/somewhere/exit.wav");
    // Written straight to the manager while the form is open; the form looks at the live settings
    // when it draws, so event 2000 counts as disabled at once.
    SoundManager()->Settings.DisabledEvents = {2000};
    // Items 0 and 1 are events 200 (in the scheme) and 220 (custom).
    int disabledWithout = -1, enabledWithout = -1;
    // The rows without a sound are searched for rather than fixed: the one of event 2000, and the
    // first enabled one that has no icon.
    for (int i = 0; i < form.EventLstBx->ItemCount(); ++i) {
        const auto id = static_cast<int32_t>(form.EventLstBx->Items()[static_cast<size_t>(i)].Data);
        if (id == 2000)
            disabledWithout = i;
        else if (form.EventIcon(id) == -1 && enabledWithout < 0)
            enabledWithout = i;
    }
    ASSERT_GE(disabledWithout, 0);
    ASSERT_GE(enabledWithout, 0);
    EXPECT_EQ(ShownIcon(form, 0), 1) << "scheme sound";
    EXPECT_EQ(ShownIcon(form, 1), 3) << "custom sound";
    EXPECT_EQ(ShownIcon(form, disabledWithout), 0) << "disabled without a sound";
    EXPECT_EQ(ShownIcon(form, enabledWithout), -1) << "no icon, the name still at its place";
    // Disabling moves each icon to its disabled partner, 1 to 2 and 3 to 4, so the source of the
    // sound stays visible.
    form.DisableAllBtn->Click();
    EXPECT_EQ(ShownIcon(form, 0), 2);
    EXPECT_EQ(ShownIcon(form, 1), 4);
}

TEST_F(SoundSettingsTest, PlayIgnoresDisablingAndReportsAMissingFile) {
    // The settings are in place before the form is built, which takes its check box and button
    // states from them. Row 0, event 200, has a scheme sound but is disabled.
    SoundManager()->Settings.SchemeFile = Scheme();
    SoundManager()->Settings.DisabledEvents = {200};
    TSoundSettingsForm form;
    EXPECT_FALSE(form.EnableChkBx->Checked());
    ASSERT_TRUE(form.PlayBtn->Enabled());
    form.PlayBtn->Click();
    EXPECT_EQ(SoundManager()->PlayingCount(), 1) << "a disabled event is still heard here";
    EXPECT_TRUE(m_messages.empty());
    // The custom file replaces the scheme sound of the selected event. As it does not exist,
    // playing does not fall back to the scheme but shows one message.
    form.ChooseCustomSound((m_dir / "gone.wav").string());
    form.PlayBtn->Click();
    EXPECT_EQ(m_messages, std::vector<std::string>{"Unable to play sound."});
}

TEST_F(SoundSettingsTest, CancelRestoresTheSettingsInForceWhenItOpened) {
    // Fills every part that the steps below change: the scheme is removed, event 200 is disabled
    // through the check box, and the override of event 220 is cleared. A part that Cancel forgot
    // would make the comparison fail.
    TSoundSettings before;
    before.SchemeFile = Scheme();
    before.DisabledEvents = {2000};
    before.Overrides = {{"/w/old.wav", 220}};
    SoundManager()->Settings = before;
    {
        TSoundSettingsForm form;
        form.RemoveScheme();
        form.EnableChkBx->Click();
        form.EventLstBx->SetItemIndex(1);
        form.ClearCustomSound();
        // The edits reach the manager before any button closes the form, so Cancel has something
        // to undo.
        EXPECT_NE(SoundManager()->Settings, before);
        form.ButtonRow->ButtonsByKind[kDlgCancel]->Click();
    }
    EXPECT_EQ(SoundManager()->Settings, before);
    // Putting the file name back is not enough; the manager must also have loaded the scheme's
    // sounds again.
    EXPECT_TRUE(SoundManager()->HasSchemeSound(200)) << "the former scheme is heard again";
    {
        TSoundSettingsForm form;
        form.RemoveScheme();
        form.ButtonRow->ButtonsByKind[kDlgOK]->Click();
    }
    EXPECT_TRUE(SoundManager()->Settings.SchemeFile.empty()) << "OK keeps the live settings";
}

} // namespace
