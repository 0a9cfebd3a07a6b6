/*
 * Runs the window commands and the help commands, with a handler class for each. The window
 * handler works through functions held in the shell services, and its Handles accepts an id that
 * depends on an optional function only when that function is set; Execute relies on this and calls
 * them without a further test. Minimize All and its undo share m_minimized, which stands outside
 * the class so that SomeWindowMinimizedByCommand can read it too. Making a new window handler
 * empties it.
 */
#include "commands/WindowCommands.h"

#include "commands/CommandIds.h"
#include "commands/CommandShellServices.h"
#include "document/Document.h"
#include "foundation/dialogs/About.h"
#include "foundation/dialogs/TipFrm.h"
#include "foundation/dialogs/WindowList.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/sound/Sounds.h"
#include "foundation/system/Help.h"
#include "foundation/system/WebLinks.h"

#include <algorithm>
#include <map>

namespace {

constexpr int32_t kHelpActivateWindow = 35000;
constexpr int32_t kEventAbout = 9000;
constexpr int32_t kShowMinimized = 1;

bool InRange(int32_t id, int32_t from, int32_t to) { return id >= from && id <= to; }

// The program's web page: the root of the help site.
std::string ProgramWebAddress() {
    // Cuts the help path off the end but keeps its first slash, hence the + 1: an address of 30
    // characters ending in the 9 of the path is cut to 22. An address with another ending is
    // returned whole.
    std::string address = HelpBaseAddress();
    const std::string helpPath = "/en/help/";
    if (address.size() >= helpPath.size() && address.compare(address.size() - helpPath.size(), helpPath.size(), helpPath) == 0)
        address.resize(address.size() - helpPath.size() + 1);
    return address;
}

class TWindowCommandHandler final : public TCommandHandler {
public:
    void Execute(TCommandManager& manager, int32_t id) override;
    bool Handles(int32_t id) const override {
        const TCommandShellServices& shell = CommandShellServices();
        // Inside this range only the three ids that Execute has a case for are accepted, and only
        // while the shell can arrange windows.
        if (InRange(id, 90000, 90040))
            return (id == 90000 || id == 90020 || id == 90040) && bool(shell.ArrangeWindows);
        if (id == 90060 || id == 90080 || InRange(id, 90160, 90162))
            return bool(shell.SetWindowShowState);
        if (id == kCmdSideBySide || InRange(id, 90401, 90406))
            return id != 90404 && bool(shell.SetSideBySide);
        return id == 90100 || InRange(id, 90105, 90113);
    }

private:
    void MinimizeAll();
    void UndoMinimizeAll();
    void SideBySide(TCommandManager& manager, TDoc& active, int32_t id);

};

// The windows Minimize All minimised, with the state each had before.
std::map<TDoc*, int32_t> m_minimized;

void TWindowCommandHandler::Execute(TCommandManager& manager, int32_t id) {
    TCommandShellServices& shell = CommandShellServices();
    if (InRange(id, 90105, 90113)) {
        const std::vector<TDoc*> documents = shell.Documents();
        // The id stands for a place in the list of documents at this moment: 90107 gives index 2,
        // the third one. An id past the end of the list does nothing.
        const size_t index = size_t(id - 90105);
        if (index < documents.size())
            documents[index]->Activate();
        return;
    }
    switch (id) {
    case 90000: shell.ArrangeWindows(0); return;
    case 90020: shell.ArrangeWindows(1); return;
    case 90040: shell.ArrangeWindows(2); return;
    case 90060: MinimizeAll(); return;
    case 90080: UndoMinimizeAll(); return;
    case 90100:
        if (TDoc* chosen = ChooseDocumentWindow("Activate Window", nullptr, kHelpActivateWindow))
            chosen->Activate();
        return;
    default: break;
    }
    // The commands above work without an active document; those from here on act on it.
    TDoc* doc = manager.ActiveDoc();
    if (!doc)
        return;
    // The offset is the show state itself: 90161 gives 1, which is kShowMinimized.
    if (InRange(id, 90160, 90162))
        shell.SetWindowShowState(*doc, id - 90160);
    else
        SideBySide(manager, *doc, id);
}

void TWindowCommandHandler::MinimizeAll() {
    TCommandShellServices& shell = CommandShellServices();
    const std::vector<TDoc*> documents = shell.Documents();
    bool any = false;
    for (auto it = documents.rbegin(); it != documents.rend(); ++it) {
        const int32_t state = shell.WindowShowState(**it);
        // Skipping windows already minimised keeps their earlier marks. A second run would
        // otherwise record minimised as the state to return to, and the undo could not bring the
        // windows back.
        if (state == kShowMinimized)
            continue;
        // The state was read before the window is minimised, and a window minimised again after
        // being put back gets its newer state here.
        m_minimized[*it] = state;
        shell.SetWindowShowState(**it, kShowMinimized);
        any = true;
    }
    if (any)
        shell.UpdateUI();
}

// A marked window the user has meanwhile put back is left as it is.
void TWindowCommandHandler::UndoMinimizeAll() {
    TCommandShellServices& shell = CommandShellServices();
    const std::vector<TDoc*> documents = shell.Documents();
    std::vector<std::pair<TDoc*, int32_t>> restore;
    for (TDoc* doc : documents) {
        const auto mark = m_minimized.find(doc);
        // The present state is compared with the recorded one: recorded 0 and now 1 is restored to
        // 0, while recorded 0 and now 0 is left out. Going through the open documents means that
        // the mark of a closed one is never followed.
        if (mark != m_minimized.end() && shell.WindowShowState(*doc) != mark->second)
            restore.emplace_back(doc, mark->second);
    }
    // The marks go before the windows are restored and the interface is updated, so
    // SomeWindowMinimizedByCommand already answers false by then. The list made above holds its
    // own copies.
    m_minimized.clear();
    for (auto it = restore.rbegin(); it != restore.rend(); ++it)
        shell.SetWindowShowState(*it->first, it->second);
    if (!restore.empty())
        shell.UpdateUI();
}

void TWindowCommandHandler::SideBySide(TCommandManager&, TDoc& active, int32_t id) {
    TCommandShellServices& shell = CommandShellServices();
    TDoc* first = nullptr;
    TDoc* second = nullptr;
    bool synchronousZoom = false;
    const bool on = shell.SideBySide(first, second, synchronousZoom);
    TInternalOptions& internal = Options().Internal;
    switch (id) {
    case kCmdSideBySide: {
        if (on) {
            // Two null documents end the side by side view.
            shell.SetSideBySide(nullptr, nullptr);
            return;
        }
        const std::vector<TDoc*> documents = shell.Documents();
        TDoc* partner = nullptr;
        // With exactly two documents the partner can only be the other one, so there is no need to
        // ask. With any other number the user chooses, and a cancelled choice or the active
        // document itself changes nothing.
        if (documents.size() == 2)
            partner = documents[0] == &active ? documents[1] : documents[0];
        else
            partner = ChooseDocumentWindow("View Side by Side With ...", &active, 0);
        if (partner && partner != &active)
            shell.SetSideBySide(&active, partner);
        return;
    }
    case 90401:
        internal.SideBySide_SyncScroll = !internal.SideBySide_SyncScroll;
        // Scrolling together keeps the distance the two have now.
        if (on && first && second) {
            // With the first at 100 and the second at 340, the offsets become 240 and -240: each
            // holds how far the other is ahead of it.
            first->SideBySideOffset = second->ScrollPos.Y - first->ScrollPos.Y;
            second->SideBySideOffset = -first->SideBySideOffset;
        }
        shell.InvalidateUI();
        return;
    case 90402:
    // Stores true for 90403 and false for 90402, then leaves the switch so that a pair already on
    // view is set again with the new orientation.
    case 90403: internal.SideBySide_Orientation = id == 90403; break;
    case 90406:
        // Passing the pair in reverse order swaps the two windows.
        if (on)
            shell.SetSideBySide(second, first);
        return;
    default: break;
    }
    if (on)
        shell.SetSideBySide(first, second);
}

class THelpCommandHandler final : public TCommandHandler {
public:
    void Execute(TCommandManager&, int32_t id) override {
        switch (id) {
        case 100000: GetHelpManager().ShowHelpContents(); return;
        // The tips are held back while the main window is disabled, as it usually is under a modal
        // dialog.
        case 101100:
            if (CommandShellServices().MainWindowEnabled())
                ShowTips();
            return;
        case 101120: OpenLink(ProgramWebAddress()); return;
        case 101210: CommandShellServices().RunUpdateCheck(); return;
        case 101220:
            PlayEvent(kEventAbout);
            ShowModalForm<TAboutForm>();
            return;
        default: break;
        }
        // Ids in this range are help topics themselves and are passed on unchanged; the other
        // commands past 101000 lie outside it.
        if (InRange(id, 100060, 101000))
            ShowHelpTopic(id);
    }
    bool Handles(int32_t id) const override {
        return id == 100000 || InRange(id, 100060, 101000) || id == 101100 || id == 101120 || id == 101210 ||
               id == 101220;
    }
};

} // namespace

// Asks only about open documents, so a mark left by a closed one does not count. A window put back
// by hand still counts until the undo clears the marks.
bool SomeWindowMinimizedByCommand() {
    for (TDoc* doc : CommandShellServices().Documents())
        if (m_minimized.count(doc) != 0)
            return true;
    return false;
}

std::unique_ptr<TCommandHandler> MakeWindowCommandHandler() {
    // The marks outlive a handler, so a new one starts by dropping those left from before.
    m_minimized.clear();
    return std::make_unique<TWindowCommandHandler>();
}

std::unique_ptr<TCommandHandler> MakeHelpCommandHandler() { return std::make_unique<THelpCommandHandler>(); }
