#include "commands/CommandsStartup.h"

#include "commands/CharacterCommands.h"
#include "commands/CommandDialogServices.h"
#include "commands/CommandIds.h"
#include "commands/CommandManager.h"
#include "commands/CommandPrintServices.h"
#include "commands/CommandShellServices.h"
#include "commands/EditCommands.h"
#include "commands/FileCommands.h"
#include "commands/HotKeys.h"
#include "commands/LanguageCommands.h"
#include "commands/MenuCustomize.h"
#include "commands/ParagraphCommands.h"
#include "commands/TextClipboard.h"
#include "commands/ToolbarShellServices.h"
#include "commands/Toolbars.h"
#include "commands/ValueCommands.h"
#include "commands/ViewCommands.h"
#include "commands/WindowCommands.h"
#include "document/CharFormats.h"
#include "document/Styles.h"
#include "editing/ClipboardServices.h"
#include "editing/PatternMatcher.h"
#include "editing/PictureCommands.h"
#include "editing/ShellHooks.h"
#include "files/FileServices.h"
#include "foundation/base/Seams.h"
#include "foundation/dialogs/ExtDlgs.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/Files.h"
#include "foundation/ui/CommandServices.h"
#include "foundation/ui/FormBase.h"
#include "foundation/ui/KeyRouting.h"
#include "foundation/ui/Menus.h"
#include "foundation/ui/ScrollBars.h"
#include "language/LanguageDialogServices.h"
#include "language/OverusedWordsForm.h"
#include "platform/Keys.h"
#include "platform/Toolbar.h"

#include <memory>

namespace {

// In the order they are made; freed the other way round.
struct TCommandsGlobals {
    std::unique_ptr<THotKeyManager> HotKeys;
    std::unique_ptr<TCommandManager> Commands;
    std::unique_ptr<TToolbarManager> Toolbars;
};

TCommandsGlobals& Globals() {
    static TCommandsGlobals globals;
    return globals;
}

template <class T>
T& Made(std::unique_ptr<T>& owner) {
    if (!owner)
        owner = std::make_unique<T>();
    return *owner;
}

// The toolbar pictures as a menu shows them, looked up when drawn: the
// pictures may be loaded after the menu is built, and a menu may outlive
// the toolbar manager at shutdown, when it shows none.
class TToolbarMenuImages final : public TMenuImageList {
public:
    explicit TToolbarMenuImages(bool greyed) : m_greyed(greyed) {}
    const platform::TImage* Image(int32_t index) const override {
        if (!Globals().Toolbars)
            return nullptr;
        const TToolbarButtonImages& images = Globals().Toolbars->GetButtonImages();
        return (m_greyed ? images.Greyed() : images.Normal()).Image(index);
    }

private:
    bool m_greyed;
};

void SetToolbarMenuImages(TMenu& menu, bool on) {
    menu.OwnerDraw = on;
    if (!on) {
        menu.Images = nullptr;
        menu.DisabledImages = nullptr;
        return;
    }
    static const auto normal = std::make_shared<const TToolbarMenuImages>(false);
    static const auto greyed = std::make_shared<const TToolbarMenuImages>(true);
    menu.Images = normal;
    menu.DisabledImages = greyed;
}

} // namespace

TCommandManager& CommandManager() { return Made(Globals().Commands); }
THotKeyManager& HotKeyManager() { return Made(Globals().HotKeys); }
TToolbarManager& ToolbarManager() { return Made(Globals().Toolbars); }

void InstallCommands() {
    FreeCommands();
    ResetCommandShellServices();
    ResetCommandDialogServices();
    ResetCommandPrintServices();
    ResetToolbarShellServices();
    HotKeyManager().LoadFromSettings(Options().Loose);
    CommandManager();
    ToolbarManager();
    SetToolbarSettingsSaver([](TSettingsStorage& store) {
        if (Globals().Toolbars)
            Globals().Toolbars->Settings.Save(store);
    });
    CommandManager().SetHandler(TCommandBlock::File, MakeFileCommandHandler());
    CommandManager().SetHandler(TCommandBlock::Editing, MakeEditCommandHandler());
    CommandManager().SetHandler(TCommandBlock::Value, MakeValueCommandHandler());
    CommandManager().SetHandler(TCommandBlock::View, MakeViewCommandHandler());
    CommandManager().SetHandler(TCommandBlock::Paragraph, MakeParagraphCommandHandler());
    CommandManager().SetHandler(TCommandBlock::Character, MakeCharacterCommandHandler());
    CommandManager().SetHandler(TCommandBlock::PictureSection, MakePictureSectionCommandHandler());
    CommandManager().SetHandler(TCommandBlock::Window, MakeWindowCommandHandler());
    CommandManager().SetHandler(TCommandBlock::Help, MakeHelpCommandHandler());

    // Text goes through the desktop's clipboard; the paste commands ask it
    // afresh each time, since another program may change it at any moment.
    SetClipboardService(MakeTextClipboardService());
    CommandShellServices().CanPaste = [](bool& current) {
        current = false;
        return ClipboardService().ContentKind() != kClipNothing;
    };

    THotKeyServices& keys = HotKeyServices();
    keys.CNKeyDown = [](platform::TKeyMessage& m) { HotKeyManager().CNKeyDown(m); };
    keys.CNKeyUp = [](platform::TKeyMessage& m) { HotKeyManager().CNKeyUp(m); };
    keys.WMSysKeyDown = [](platform::TKeyMessage& m) { HotKeyManager().WMSysKeyDown(m); };
    keys.WMSysKeyUp = [](platform::TKeyMessage& m) { HotKeyManager().WMSysKeyUp(m); };
    keys.WMSysChar = [](platform::TKeyMessage& m) { HotKeyManager().WMSysChar(m); };
    keys.IsPrefixKey = [](uint32_t key) { return HotKeyManager().IsPrefixKey(key); };
    keys.KeyCodeToText = [](uint32_t key) { return HotKeyManager().KeyCodeToText(key); };
    StyleServices().HotKeyText = [](int32_t key) { return HotKeyManager().KeyCodeToText(uint32_t(key)); };
    platform::SetApplicationHotKeyHandler(&THotKeyManager::HandleGlobalHotKey);

    MenuServices().CommandHint = [](int32_t id) { return CommandManager().GetCommandHint(id); };
    MenuServices().CustomizingMenus = CustomizingMenus;
    MenuServices().ButtonImageIndex = [](int32_t id) { return ToolbarManager().GetButtonImages().ButtonImageIndex(id); };
    MenuServices().SetMenuImages = SetToolbarMenuImages;
    OverusedWordsServices().ButtonGlyph = [](int32_t id) {
        const TToolbarButtonImages& images = ToolbarManager().GetButtonImages();
        const platform::TImage* picture = images.Normal().Image(images.ButtonImageIndex(id));
        return picture ? *picture : platform::TImage();
    };
    LanguageDialogServices().ButtonGlyph = OverusedWordsServices().ButtonGlyph;
    RecordSeams({"TOverusedWordsServices.ButtonGlyph", "TLanguageDialogServices.ButtonGlyph"});
    InstallToolbarListServices();
    FormServices().HandleClipboardMessage = [](platform::TClipboardRequest request) {
        return CommandManager().HandleClipboardMessage(request);
    };
    CommandServices().ExportingSettings = [] { return CommandManager().HasState(kCmdStateExporting); };
    CommandServices().MouseMode = [] { return CurrentMouseMode(); };
    CommandServices().RunMouseModeCommand = [](int32_t mode) { CommandManager().ExecuteCommand(kCmdMouseModeBase + mode); };
    EditingShellHooks().SelectPastedText = [] { return CommandManager().HasState(kCmdStateSelectPasted); };
    FileServices().SetRecentDocumentsChanged = [] { CommandManager().SetState(kCmdStateRecentChanged, true); };
    SearchHooks().StopRequested = [] { return CommandManager().HasState(kCmdStateStopRequested); };
    // Copy as HTML writes the selection, not the whole document.
    FileServices().CopyingSelectionAsFile = [] { return CommandManager().HasState(kCmdStateCopyHtml); };
    RecordSeams({"TFileServices.CopyingSelectionAsFile"});
    // The mouse mode and the Format Brush live with their commands.
    TypingServices().MouseToolMode = [] { return CurrentMouseMode(); };
    TypingServices().FormatBrush = [] { return CommandManager().FormatBrush.Chars; };
    RecordSeams({"TTypingServices.MouseToolMode", "TTypingServices.FormatBrush"});

    RecordSeams({"THotKeyServices.CNKeyDown", "THotKeyServices.CNKeyUp", "THotKeyServices.WMSysKeyDown",
                 "THotKeyServices.WMSysKeyUp", "THotKeyServices.WMSysChar", "THotKeyServices.IsPrefixKey",
                 "THotKeyServices.KeyCodeToText", "TStyleServices.HotKeyText", "TMenuServices.CommandHint", "TMenuServices.CustomizingMenus", "TMenuServices.ButtonImageIndex",
                 "TMenuServices.SetMenuImages",
                 "TToolbarListServices.IsOnToolbar", "TToolbarListServices.IsOnPopupToolbar",
                 "TToolbarListServices.KeepPopupToolbarOpen", "TToolbarListServices.ListPreviewsOn",
                 "TFormServices.HandleClipboardMessage", "TCommandServices.ExportingSettings",
                 "TCommandServices.MouseMode", "TCommandServices.RunMouseModeCommand",
                 "TEditingShellHooks.SelectPastedText", "TFileServices.SetRecentDocumentsChanged",
                 "TCommandShellServices.CanPaste", "SetToolbarSettingsSaver", "TSearchHooks.StopRequested"});
}

void FreeCommands() {
    TCommandsGlobals& g = Globals();
    for (int32_t id : std::vector<int32_t>(g.HotKeys ? g.HotKeys->RegisteredIds : std::vector<int32_t>()))
        platform::UnregisterApplicationHotKey(id);
    if (g.HotKeys)
        g.HotKeys->UnregisterEscapeHotKey();
    SetToolbarSettingsSaver(nullptr);
    g.Toolbars.reset();
    g.Commands.reset();
    g.HotKeys.reset();
}
