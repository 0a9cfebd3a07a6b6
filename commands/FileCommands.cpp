#include "commands/FileCommands.h"

#include "commands/CommandDialogServices.h"
#include "commands/CommandIds.h"
#include "commands/CommandPrintServices.h"
#include "commands/CommandShellServices.h"
#include "commands/FileAssociationsForm.h"
#include "commands/HotKeyDialogs.h"
#include "commands/HotKeys.h"
#include "commands/LanguageCommands.h"
#include "commands/MenuCustomize.h"
#include "document/Document.h"
#include "document/Sections.h"
#include "editing/Statistics.h"
#include "files/BackupCopies.h"
#include "files/FileServices.h"
#include "files/FormatCodes.h"
#include "files/SaveCommands.h"
#include "formats/BatConv.h"
#include "formats/ebook/EbookForm.h"
#include "foundation/settings/FileList.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/sound/SoundSettingsFrm.h"
#include "foundation/sound/Sounds.h"
#include "foundation/system/CommandLine.h"
#include "foundation/system/Files.h"
#include "foundation/system/ProgramLocation.h"
#include "foundation/ui/FormBase.h"
#include "foundation/ui/Menus.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/DesktopOpen.h"
#include "platform/Keyboard.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int32_t kEventNewDocument = 2000;
constexpr int32_t kEventOpenDocument = 2020;
constexpr int32_t kEventCloseDocument = 2040;
constexpr int32_t kEventPrintDocument = 2080;
constexpr int32_t kEventSendDocument = 2120;
constexpr int32_t kEventTogglePreview = 2100;
constexpr int32_t kCmdChangeOrientation = 265;
constexpr int32_t kCmdHeaderFooter = 7200;

// The registry indices of the document, or of every document for none.
std::vector<int32_t> DocumentIndices(const TDoc* only) {
    const std::vector<TDoc*> documents = CommandShellServices().Documents();
    std::vector<int32_t> indices;
    for (size_t i = 0; i < documents.size(); ++i) {
        if (!only || documents[i] == only)
            indices.push_back(int32_t(i));
    }
    return indices;
}

// A save result: 0 saved, 1 cancelled, 2 failed.
constexpr int32_t kSaved = 0;

// The registry's open flag that keeps a file out of the recent documents.
constexpr uint32_t kOpenNoRecentEntry = 4;
constexpr int32_t kFormatByContent = kFormatDetect;

// The formats a new document can be made in: those that can be written.
bool IsNewDocumentFormat(int32_t format) {
    return format >= 0 && format < kFormatCount && format != kFormatOdt && format != kFormatWrite;
}

constexpr int32_t kCmdEnvelopes = 1200;

class TFileCommandHandler final : public TCommandHandler {
public:
    void Execute(TCommandManager& manager, int32_t id) override;
    bool Handles(int32_t id) const override;

private:
    void NewFromTemplate(const std::string& title, bool forEditing);
    void Open();
    void Close(TCommandManager& manager, TDoc& doc);
    void CloseAll(TCommandManager& manager, TDoc* active);
    void OfferToCloseProject(TCommandManager& manager);
    void SaveAll();
    void SaveToBackups(TDoc& doc);
    void CleanList(TCommandManager& manager, int32_t id);
    void ResetWritingData(TDoc* doc, bool all);
    void SaveAsZip(TDoc* doc, bool onlyThis);
};

// One document open, or only the active one asked for: the archive is named
// after it; else after the number of documents.
void TFileCommandHandler::SaveAsZip(TDoc* doc, bool onlyThis) {
    TCommandShellServices& shell = CommandShellServices();
    const std::vector<int32_t> all = DocumentIndices(nullptr);
    if (all.empty() || (onlyThis && !doc))
        return;
    const bool single = onlyThis || all.size() == 1;
    const TDoc& named = single && doc ? *doc : *shell.Documents()[size_t(all[0])];
    std::string path = single ? std::filesystem::path(named.FileName).replace_extension(".zip").string()
                              : std::to_string(all.size()) + "_Documents.zip";
    if (!shell.ChooseZipFile(path))
        return;
    shell.SaveDocumentsAsZip(onlyThis && all.size() > 1 ? DocumentIndices(doc) : all, path);
}

bool SavedSound(int32_t result) {
    if (result != kSaved)
        return false;
    PlayEvent(kEventSaveDocument);
    return true;
}

// This program starts again once it has ended, without loading settings;
// an INI store is named so that the next run saves into the same file.
void RestartOnFactorySettings() {
    TCommandShellServices& shell = CommandShellServices();
    PendingProgram = ProgramFileName();
    PendingOrigin = TPendingOrigin::OwnProgram;
    PendingParameters.clear();
    shell.CloseMainWindow();
    if (!shell.MainWindowCloseAccepted || !shell.MainWindowCloseAccepted()) {
        // Nothing may start at a later exit the user did not ask to restart.
        PendingProgram.clear();
        return;
    }
    if (IsSwitchPresent(TSwitch::SaveSettingsToIni))
        PendingParameters = "-dls -ssi -sfn \"" + ResolveSettingsFileName(GetSwitchArgument(TSwitch::SettingsFileName, kDefaultSettingsFile)) + "\"";
    else
        PendingParameters = "-dls";
}

// A request that names no size, margin or distance turns the page.
TPageParams UndefinedPageParams() {
    TPageParams p;
    for (int32_t* field : {&p.PageWidth, &p.PageHeight, &p.LeftMargin, &p.RightMargin, &p.TopMargin,
                           &p.BottomMargin, &p.HeaderDistance, &p.FooterDistance, &p.TextWidth})
        *field = kUndefinedAttr;
    return p;
}

// The page turns in the sections the selection reaches, else the caret's,
// else in the whole document, as one undo step.
void ChangePageOrientation(TDoc& doc) {
    std::vector<uint8_t> choices;
    uint8_t choice = kApplyNone;
    FillApplyToChoices(doc, kApplyPageSettings, choices, choice);
    auto offered = [&choices](uint8_t c) { return std::find(choices.begin(), choices.end(), c) != choices.end(); };
    const uint8_t scope = offered(kApplySelectedSections) ? kApplySelectedSections
                          : offered(kApplyThisSection)   ? kApplyThisSection
                                                         : kApplyWholeDocument;
    const int32_t caretPar = std::clamp(doc.Caret.Par, 0, doc.ParCount() - 1);
    TSectionSettings settings;
    settings.PageParams = UndefinedPageParams();
    settings.PageParams.Orientation = doc.FirstSectionOfSequence(caretPar).PageParams.Orientation == 0 ? 1 : 0;
    TFragment range;
    const TFragment* explicitRange = nullptr;
    if (scope == kApplyThisSection) {
        const TSection& section = doc.SectionOfParagraph(caretPar);
        range = TFragment{{section.FirstPar, 0, 0, 0}, {section.LastPar, doc.Par(section.LastPar).CharCount(), 0, 0}};
        explicitRange = &range;
    } else if (scope == kApplySelectedSections) {
        const TFragment span = doc.Selection.GetSpan();
        ExpandRangeToSections(doc, span, range);
        explicitRange = &range;
    }
    ApplySectionFormatting(doc, scope, explicitRange, settings, kApplyPageSettings);
}

void TogglePreview(TCommandManager& manager, TDoc& doc) {
    if (!doc.PrintPreview && doc.IsEditingHeaderFooter())
        manager.ExecuteCommand(kCmdHeaderFooter);
    doc.SetPrintPreview(!doc.PrintPreview);
    PlayEvent(kEventTogglePreview);
}

bool TFileCommandHandler::Handles(int32_t id) const {
    static const std::set<int32_t> kRows = {100, 105, 120, 122, 123, 125, 240, kCmdChangeOrientation, kCmdPreview, 600, 635, 640, 641, kCmdHotKeys, 643, 644, 650, kCmdInstallTo, 140, 160, 180, 200, 203, 205, 220, 230, 231, 233,
                                            235, 260, 280, 340, 343, 345, 346, 349, 350, 351, 352, 355, 360, 1400, 1401};
    if (id >= 1000 && id <= 1099)
        return IsNewDocumentFormat(id - 1000);
    if (IsLanguageCommand(id))
        return LanguageCommandBuilt(id);
    if (id == 240)
        return bool(CommandDialogServices().ShowDocumentProperties);
    if (id == 644)
        return bool(CommandDialogServices().CustomizeStatusBar);
    if (id == kCmdEnvelopes)
        return bool(CommandDialogServices().ShowEnvelopes);
    if (id == 640)
        return bool(CommandDialogServices().ShowOptionsDialog);
    if (id == 643)
        return bool(CommandDialogServices().ShowDocumentFormats);
    if (id == kCmdFactorySettings)
        return bool(CommandDialogServices().ShowFactorySettings);
    const TCommandShellServices& shell = CommandShellServices();
    if (id == 202 || id == 225)
        return bool(shell.SaveDocumentsAsZip) && bool(shell.ChooseZipFile);
    if (id == 300 || id == 305 || id == 320 || id == 325)
        return bool(shell.SendByEmail);
    if (id == 1260)
        return bool(shell.AddToFavorites);
    if (id == 1270)
        return bool(shell.ShowOrganizeFavorites);
    // 1310 is the Document Project submenu itself, live with its commands.
    if (id >= kDocProjectCommand && id <= kCmdCloseProject)
        return bool(shell.RunDocumentProjectCommand);
    return kRows.count(id) != 0;
}

void TFileCommandHandler::Execute(TCommandManager& manager, int32_t id) {
    if (IsLanguageCommand(id)) {
        ExecuteLanguageCommand(manager, id);
        return;
    }
    TCommandShellServices& shell = CommandShellServices();
    TDoc* doc = manager.ActiveDoc();
    if (id >= 1000 && id <= 1099) {
        if (IsNewDocumentFormat(id - 1000) && shell.NewDocument("", id - 1000, false))
            PlayEvent(kEventNewDocument);
        shell.InvalidateUI();
        return;
    }
    switch (id) {
    case 100:
        if (Options().General.AlwaysShowTemplWnd) {
            NewFromTemplate("Create Document From Template", false);
            break;
        }
        if (shell.NewDocument("", DefaultDocumentFormat(), false))
            PlayEvent(kEventNewDocument);
        break;
    case 105: NewFromTemplate("Create Document From Template", false); break;
    case 120: Open(); break;
    case 122: {
        std::string folder = GetBackupFolder();
        CreateFolderTree(folder);
        platform::OpenWithDesktop("file://" + folder);
        break;
    }
    case 123: FileServices().ShowBackupFilesDialog(); break;
    case 125: NewFromTemplate("Choose Document Template", true); break;
    case 140:
        if (doc)
            Close(manager, *doc);
        break;
    case 160: CloseAll(manager, doc); break;
    case 180:
        if (doc)
            SavedSound(SaveDocument(*doc));
        break;
    case 200:
        if (doc)
            SavedSound(SaveDocumentAs(*doc, doc->FileName, true, ""));
        break;
    case 203:
        if (doc)
            SavedSound(SaveCopyAs(*doc));
        break;
    case 205:
        if (doc)
            SavedSound(SaveAsTemplate(*doc));
        break;
    case 220: SaveAll(); break;
    case 230:
        if (doc && CommandDialogServices().SaveAsWebPage)
            CommandDialogServices().SaveAsWebPage(*doc);
        break;
    case 240:
        if (doc)
            CommandDialogServices().ShowDocumentProperties(*doc);
        break;
    case 600:
        if (doc)
            ShowStatistics(*doc);
        break;
    case 641: ShowSoundSettings(); break;
    case 640:
        if (CommandDialogServices().ShowOptionsDialog)
            CommandDialogServices().ShowOptionsDialog(-1);
        break;
    case 643:
        if (CommandDialogServices().ShowDocumentFormats)
            CommandDialogServices().ShowDocumentFormats();
        break;
    case 635: ShowMenusDialog(); break;
    case kCmdHotKeys: ShowHotKeysDialog(); break;
    case 644:
        CommandDialogServices().CustomizeStatusBar();
        break;
    case kCmdFactorySettings:
        if (CommandDialogServices().ShowFactorySettings() == kSwitchToFactorySettings)
            RestartOnFactorySettings();
        break;
    case 650:
        ShowFileAssociationsDialog();
        break;
    case kCmdInstallTo:
        shell.ShowInstallDialog();
        break;
    case 231:
        if (doc)
            SaveDocumentAsEbook(*doc);
        break;
    case 233: RunBatchConversion(); break;
    case 235:
        if (doc)
            SaveToBackups(*doc);
        break;
    case 260:
        if (doc && CommandPrintServices().PageSettings)
            CommandPrintServices().PageSettings(*doc);
        break;
    case kCmdChangeOrientation:
        if (doc)
            ChangePageOrientation(*doc);
        break;
    case kCmdPreview:
        if (doc)
            TogglePreview(manager, *doc);
        break;
    case 280:
        if (doc) {
            PlayEvent(kEventPrintDocument);
            if (CommandPrintServices().PrintDocument)
                CommandPrintServices().PrintDocument(*doc);
        }
        break;
    case kCmdEnvelopes: CommandDialogServices().ShowEnvelopes(doc); break;
    case 202: case 225: SaveAsZip(doc, id == 202); break;
    case 300: case 305: case 320: case 325: {
        PlayEvent(kEventSendDocument);
        const bool all = id == 320 || id == 325;
        if (all || doc)
            shell.SendByEmail(DocumentIndices(all ? nullptr : doc), id == 305 || id == 325);
        break;
    }
    case 1260:
        if (doc)
            shell.AddToFavorites(*doc);
        break;
    case 1270: shell.ShowOrganizeFavorites(); break;
    case kCmdNewProject: case kCmdOpenProject: case kCmdSaveProject: case kCmdSaveProjectAs: case kCmdCloseProject:
        shell.RunDocumentProjectCommand(id);
        break;
    case 340: case 343: case 345: case 346: case 349: case 350: case 351: case 352: CleanList(manager, id); break;
    case 355: shell.ClearClipboardHistory(); break;
    case 360: shell.CloseMainWindow(); return;
    case 1400: ResetWritingData(doc, false); break;
    case 1401: ResetWritingData(doc, true); break;
    default: return;
    }
    shell.InvalidateUI();
}

void TFileCommandHandler::NewFromTemplate(const std::string& title, bool forEditing) {
    TCommandShellServices& shell = CommandShellServices();
    std::string name = forEditing ? std::string() : Options().Internal.LastUsedDocTemplate;
    if (!shell.ChooseTemplateFile(name, title))
        return;
    if (forEditing) {
        if (shell.OpenDocument(shell.TemplatesFolder() + name, kFormatByContent, kOpenNoRecentEntry))
            PlayEvent(kEventOpenDocument);
        return;
    }
    Options().Internal.LastUsedDocTemplate = name;
    if (shell.NewDocument(name, kFormatByContent, true))
        PlayEvent(kEventNewDocument);
    shell.ForgetDialogFolder();
}

void TFileCommandHandler::Open() {
    TCommandShellServices& shell = CommandShellServices();
    if (!shell.CanOpenMore())
        return;
    std::vector<std::string> files;
    int32_t filterIndex = 1;
    if (!shell.ChooseDocumentsToOpen(files, filterIndex))
        return;
    for (const std::string& file : files) {
        if (!shell.CanOpenMore())
            break;
        if (shell.OpenDocument(file, filterIndex - 1, 0))
            PlayEvent(kEventOpenDocument);
    }
    shell.UpdateDocumentCaptions();
}

void TFileCommandHandler::Close(TCommandManager& manager, TDoc& doc) {
    TCommandShellServices& shell = CommandShellServices();
    if (!shell.CloseQuery(doc))
        return;
    shell.CloseDocument(doc);
    PlayEvent(kEventCloseDocument);
    OfferToCloseProject(manager);
}

// The last document closed while a project is open: No keeps the project
// open without documents.
void TFileCommandHandler::OfferToCloseProject(TCommandManager& manager) {
    TCommandShellServices& shell = CommandShellServices();
    if (shell.OpenDocumentCount() != 0 || !shell.DocumentProjectOpen())
        return;
    const std::string name = std::filesystem::path(shell.DocumentProjectFile()).stem().string();
    if (ShowMessageBox(FillMessage("Would you like to close the active document project \"%s\"?", {name}), kMsgConfirm,
                       kButtonsYesNo) == kResultYes)
        manager.ExecuteCommand(kCmdCloseProject);
}

void TFileCommandHandler::CloseAll(TCommandManager& manager, TDoc* active) {
    TCommandShellServices& shell = CommandShellServices();
    // Ctrl keeps the active document, unless the command came from a hot key
    // (which holds Ctrl itself).
    const bool fromHotKey = (HotKeyManager().State & THotKeyManager::kDispatching) != 0;
    const bool keepActive = platform::CurrentInputState().Control && !fromHotKey;
    std::vector<TDoc*> closing;
    for (TDoc* doc : shell.Documents())
        if (!(keepActive && doc == active))
            closing.push_back(doc);
    for (TDoc* doc : closing)
        if (!shell.CloseQuery(*doc))
            return;
    for (auto doc = closing.rbegin(); doc != closing.rend(); ++doc)
        shell.CloseDocument(**doc);
    if (!closing.empty())
        PlayEvent(kEventCloseDocument);
    shell.UpdateUI();
    OfferToCloseProject(manager);
}

void TFileCommandHandler::SaveAll() {
    bool saved = false;
    for (TDoc* doc : CommandShellServices().Documents())
        if (doc->NeedsSaving() && SaveDocument(*doc) == kSaved)
            saved = true;
    if (saved)
        PlayEvent(kEventSaveDocument);
    CommandShellServices().SaveDocumentProject();
}

void TFileCommandHandler::SaveToBackups(TDoc& doc) {
    const std::string temporary = MakeTempFileNameOfKind(0);
    doc.PushFlags(kFlagBackupInProgress);
    const int32_t written = SaveCopyToFile(doc, temporary, 0);
    doc.PopFlags();
    if (written != kSaved) {
        std::error_code error;
        std::filesystem::remove(temporary, error);
        return;
    }
    std::string name = doc.FileName;
    if (CommandShellServices().IsRezudiDudeDocument(doc))
        name = "Rezudi Dude.rtf";
    else if (doc.DocFormat == kFormatOdt || doc.DocFormat == kFormatWrite)
        name = ChangeFileExt(name, "rtf");
    doc.PushFlags(kFlagForcedBackup);
    MakeBackupCopy(doc, name, temporary);
    doc.PopFlags();
    std::error_code error;
    std::filesystem::remove(temporary, error);
}

void TFileCommandHandler::CleanList(TCommandManager& manager, int32_t id) {
    const TRecentList which = id <= 343   ? TRecentList::Documents
                              : id <= 346 ? TRecentList::InsertedFiles
                              : id <= 350 ? TRecentList::InsertedPictures
                                          : TRecentList::OpenFolders;
    TFileList* list = CommandShellServices().RecentList(which);
    if (!list)
        return;
    const bool all = id == 343 || id == 346 || id == 350 || id == 352;
    if (all)
        list->Items.clear();
    else
        list->RemoveMissing();
    if (which == TRecentList::Documents)
        manager.SetState(kCmdStateRecentChanged, true);
}

void TFileCommandHandler::ResetWritingData(TDoc* doc, bool all) {
    TCommandShellServices& shell = CommandShellServices();
    if (!all) {
        if (!doc)
            return;
        doc->EditingTime = 0;
        doc->TypedChars = 0;
        shell.ForgetWritingData(doc->FileName);
        return;
    }
    for (TDoc* open : shell.Documents()) {
        open->EditingTime = 0;
        open->TypedChars = 0;
    }
    shell.ClearWritingData();
}

} // namespace

std::unique_ptr<TCommandHandler> MakeFileCommandHandler() { return std::make_unique<TFileCommandHandler>(); }
