// What reaches the main window from outside its own controls: exceptions that
// escaped an event handler, requests from other instances, activation, the
// end of the session, dropped files and colour changes.
#include "shell/MainForm.h"

#include "commands/CommandManager.h"
#include "commands/HotKeys.h"
#include "document/Document.h"
#include "files/FileServices.h"
#include "files/SaveCommands.h"
#include "foundation/base/Errors.h"
#include "foundation/drawing/Colors.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/CommandLine.h"
#include "foundation/system/Instances.h"
#include "foundation/system/UserActivity.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/Clock.h"
#include "platform/Application.h"
#include "platform/EventLoopHooks.h"
#include "shell/DocDispatcher.h"
#include "shell/DocForm.h"

#include <deque>
#include <filesystem>

namespace {

constexpr int32_t kPrintDocument = 280;
constexpr int32_t kCloseDocument = 140;
constexpr int32_t kShowNextMisspelling = 845;

const char* const kSensitiveFailure =
    "Exception with message\r\"%s\"\rraised while executing sensitive operation. Document \"%s\" will be closed.";
const char* const kOfferEmergencySave =
    "Document \"%s\" was modified. Quillane could try to save it under a different name. Would you like to save "
    "this document under a different name?";

// Files handed over by other instances, in the order they came. The sender
// is answered before its file is opened: opening may ask the user, and the
// other start must not wait on that question.
struct THandedFile {
    uint32_t Code;
    std::string FileName;
};
std::deque<THandedFile> g_handedFiles;
// Set while the files are being opened (or posted to be): a file handed
// over meanwhile waits its turn.
bool g_handedFilesPending = false;

void OpenHandedFiles() {
    struct TDone {
        ~TDone() { g_handedFilesPending = false; }
    } done;
    while (!g_handedFiles.empty()) {
        TMainForm* form = GetMainForm();
        TDocDispatcher* registry = GetDocDispatcher();
        if (!form || !registry || form->Terminating || form->Closing || EmergencySaveRunning) {
            g_handedFiles.clear();
            return;
        }
        // Taken off first: a question while it opens lets the next requests in.
        const THandedFile file = std::move(g_handedFiles.front());
        g_handedFiles.pop_front();
        // Told as a failure in any event handler is: a posted call that
        // throws would end the program.
        try {
            if (!registry->OpenPath(file.FileName))
                continue;
            form->BringToFront();
            if (file.Code == kRequestPrintFile) {
                CommandManager().ExecuteCommand(kPrintDocument);
                CommandManager().ExecuteCommand(kCloseDocument);
            }
        } catch (const EAbort&) {
        } catch (...) {
            form->HandleException(std::current_exception());
        }
        form->InvalidateUI();
    }
}

std::string MessageOf(std::exception_ptr error, bool& silent) {
    silent = false;
    try {
        std::rethrow_exception(error);
    } catch (const EAbort&) {
        silent = true;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return "Unknown exception";
}

// "name_Emergency saving.ext" beside the document's file.
std::string EmergencyName(const std::string& fileName) {
    const std::filesystem::path p(fileName);
    const std::string stem = (p.parent_path() / p.stem()).string();
    return FillMessage("%s_Emergency saving", {stem}) + p.extension().string();
}

} // namespace

void TMainForm::HandleException(std::exception_ptr error) {
    if (EmergencySaveRunning)
        return;
    bool silent = false;
    const std::string what = MessageOf(error, silent);
    TDocDispatcher* registry = GetDocDispatcher();
    TDoc* doc = registry && registry->IsInSensitiveOperation() ? registry->SensitiveDocument : nullptr;
    if (!doc || !registry->IsRegistered(doc)) {
        if (registry)
            registry->ResetSensitiveOperation();
        if (!silent)
            ShowError(FillMessage("Exception:\r%s", {what}));
        return;
    }

    EmergencySaveRunning = true;
    const bool wasMaximized = m_frame.IsMaximized();
    const bool wasMinimized = m_frame.IsMinimized();
    // The text is on disk before anything else is tried: the failed
    // operation's steps were taken back, so the safe copy holds the document
    // as it was before it, whatever the answers below.
    if (doc->Modified) {
        try {
            doc->SetFlag(kFlagSafeCopyStale, true);
            WriteSafeCopy(*doc);
        } catch (...) {
        }
    }
    try {
        doc->FreeLayout();
    } catch (...) {
    }
    m_frame.ShowMinimized();
    ShowError(FillMessage(kSensitiveFailure, {what, doc->FileName}));
    // Closed after a successful save or an explicit No; a refused or failed
    // Save As keeps the document open with its safe copy.
    bool close = true;
    if (doc->Modified && !doc->Flag(kFlagIsClipStore)) {
        if (ShowMessageBox(FillMessage(kOfferEmergencySave, {doc->FileName}), kMsgError, kButtonsYesNo) == kResultYes) {
            int32_t saved = kSaveFailed;
            try {
                saved = SaveDocumentAs(*doc, EmergencyName(doc->FileName), true, "");
            } catch (...) {
            }
            close = saved == kSaveDone;
        }
    }
    if (close) {
        try {
            registry->CloseDocument(*doc, true);
        } catch (...) {
        }
    } else {
        doc->SetFlag(kFlagEditOperationRunning, false);
        doc->SetFlag(kFlagOperationRunning, false);
        try {
            registry->RelayoutAllDocuments();
        } catch (...) {
        }
    }
    registry->ResetSensitiveOperation();
    EmergencySaveRunning = false;
    m_pushCount = 0;
    if (wasMaximized)
        m_frame.ShowMaximized();
    else if (!wasMinimized)
        m_frame.Show();
    InvalidateUI();
}

void TMainForm::BringToFront() { m_frame.BringToFront(); }

int32_t TMainForm::HandleInstanceRequest(uint32_t code, const std::string& fileName) {
    // An instance that is going, saving in an emergency or only printing
    // takes nothing.
    if (Terminating || Closing || EmergencySaveRunning || CommandLineFileMode == 2)
        return 0;
    TDocDispatcher* registry = GetDocDispatcher();
    switch (code) {
    case kRequestBringToFront:
        BringToFront();
        return 0;
    case kRequestCanTakeDocuments: {
        // A question or dialog on the screen: the other start opens its
        // files itself rather than wait for the user to answer here.
        if (!registry || !m_frame.IsEnabled() || MessageBoxAsking() ||
            registry->Count() + static_cast<int32_t>(g_handedFiles.size()) >= kMaxOpenDocuments)
            return 0;
        TDoc* active = registry->ActiveDocument();
        return !active || !active->IsMouseTracking() ? 1 : 0;
    }
    case kRequestOpenFile:
    case kRequestPrintFile: {
        if (!registry)
            return 0;
        g_handedFiles.push_back({code, fileName});
        if (!g_handedFilesPending) {
            g_handedFilesPending = true;
            platform::PostToEventLoop(OpenHandedFiles);
        }
        return 1;
    }
    case kRequestIsMinimized:
        return m_frame.IsMinimized() ? 1 : 0;
    case kRequestMinimize:
        m_frame.ShowMinimized();
        return 0;
    case kRequestIsTestCopy:
        return IsSwitchPresent(TSwitch::DontLoadSettings) && IsSwitchPresent(TSwitch::DontSaveSettings) ? 1 : 0;
    default:
        return 0;
    }
}

void TMainForm::ApplicationActivated(bool active) {
    if (active) {
        CommandManager().State |= kCmdStateFavoritesChanged;
        // Clips may have been added or changed in another program meanwhile.
        ClipLibraryRefreshNeeded = true;
        InvalidateUI();
        HotKeyManager().RegisterGlobalHotKeys({kShowNextMisspelling});
    } else if (!Terminating) {
        HotKeyManager().UnregisterGlobalHotKeys();
    }
}

bool TMainForm::QueryEndSession() {
    if (!CloseQuery())
        return false;
    TDocDispatcher* registry = GetDocDispatcher();
    std::string error;
    SaveOptionsToChosenStorage(&error);
    if (registry)
        while (registry->Count() > 0)
            registry->CloseDocument(*registry->Documents().back(), true);
    return true;
}

void TMainForm::FilesDropped(const std::vector<std::string>& files) {
    if (TDocDispatcher* registry = GetDocDispatcher())
        registry->OpenDroppedFiles(files, TDocDispatcher::kDropOpen);
}

void TMainForm::SystemColorsChanged() {
    if (TColorManager* colors = ColorManager()) {
        TColorScheme scheme;
        scheme.LoadFromText(Options().Colors);
        colors->ApplyOptionsScheme(scheme);
    }
    if (TDocDispatcher* registry = GetDocDispatcher())
        registry->RelayoutAll();
    InvalidateUI();
}
