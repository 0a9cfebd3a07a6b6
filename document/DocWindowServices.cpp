/*
 * Holds the table of calls a document makes to its shell, filled with defaults that let documents
 * run without a main window. Notifications are appended to Calls as text, queries give neutral
 * answers, and new windows are recording ones. A shell replaces individual entries through
 * DocShellServices, and ResetDocShellServices puts the defaults back.
 */
#include "document/DocWindowServices.h"

#include <array>

namespace {
TDocShellServices& Services() {
    static TDocShellServices services;
    return services;
}

// Each default main-window call only leaves its name in the record.
std::function<void()> Recorder(const char* name) {
    // Keeps the pointer and not a copy of the text, so name must outlive the function; string
    // literals do.
    return [name] { Services().Calls.push_back(name); };
}

void InstallDefaults(TDocShellServices& s) {
    s.CreateDocWindow = [](TDoc&) { return std::make_unique<TRecordingDocWindow>(); };
    s.IsDocumentOpen = [](const std::string&, const TDoc*) { return false; };
    s.IsInTemplatesFolder = [](const std::string&) { return false; };
    s.ActiveDocument = []() -> TDoc* { return nullptr; };
    s.ForgetDocument = [](TDoc&) {};
    s.ShuttingDown = [] { return false; };
    s.InvalidateUI = Recorder("InvalidateUI");
    s.PushStatus = Recorder("PushStatus");
    s.PopStatus = Recorder("PopStatus");
    s.SetStatusMode = [](int32_t mode) { Services().Calls.push_back("SetStatusMode " + std::to_string(mode)); };
    s.SetStatusText = [](const std::string& text) { Services().Calls.push_back("SetStatusText " + text); };
    s.StartProgress = [](int32_t total) { Services().Calls.push_back("StartProgress " + std::to_string(total)); };
    s.UpdateProgress = [](int32_t done) { Services().Calls.push_back("UpdateProgress " + std::to_string(done)); };
    s.SetCursorRestorePending = Recorder("CursorRestorePending");
    s.SetHeaderFooterScrollPending = Recorder("HeaderFooterScrollPending");
    s.CloseGoToWindows = Recorder("CloseGoToWindows");
    // A count and not a record entry, so nested operations balance out to 0.
    s.BeginSensitiveOperation = [](TDoc&) { ++Services().SensitiveCount; };
    s.EndSensitiveOperation = [](TDoc&) { --Services().SensitiveCount; };
    s.SetNoPaint = [](bool on) { Services().Calls.push_back(on ? "NoPaint on" : "NoPaint off"); };
    s.SyncScrollPartner = [](const TDoc&) -> TDoc* { return nullptr; };
    // A reset also empties the record and the count, so earlier calls do not show up in the next
    // run.
    s.Calls.clear();
    s.SensitiveCount = 0;
}

// Its constructor fills the table during static initialisation, without an explicit call.
struct TDefaultsInstaller {
    TDefaultsInstaller() { InstallDefaults(Services()); }
} g_installDefaults;
} // namespace

TDocShellServices& DocShellServices() { return Services(); }

void ResetDocShellServices() { InstallDefaults(Services()); }

std::string DocumentFormatExtension(int32_t format) {
    static const std::array<const char*, 7> kExtensions{"rtf", "doc", "docx", "odt", "cod", "wri", "txt"};
    // An unknown format, such as -1 or 7, counts as rtf.
    if (format < 0 || format >= static_cast<int32_t>(kExtensions.size()))
        return "rtf";
    return kExtensions[static_cast<size_t>(format)];
}

// The view starts out covering the whole client area.
TRecordingDocWindow::TRecordingDocWindow(platform::TRect client) : m_client(client), m_view(client) {}

std::string TRecordingDocWindow::RectText(const platform::TRect& r) {
    return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
           std::to_string(r.Bottom);
}
