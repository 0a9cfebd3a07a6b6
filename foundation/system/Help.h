#pragma once

#include "foundation/base/Memory.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

// Online help: a help context id is turned into a page of the help site,
// opened in the user's browser at most once every 3 seconds. Every request
// is also recorded for the tests.

// The help base address: the build's help host + "/en/help/".
std::string HelpBaseAddress();

class THelpManager {
public:
    THelpManager();
    // The help address of the page; an empty name opens the contents. A page
    // within 3000 ms of the last one opened is dropped (F1 pressed twice).
    void ShowHelpPage(const std::string& page);
    void ShowHelpContents() { ShowHelpPage({}); }
    // The page of a context id; empty when the index has none.
    std::string PageOf(int32_t helpContextId) const;

    // Milliseconds of the steady clock when the last page was opened; 0 at
    // first.
    int64_t LastPageTick = 0;

private:
    TMemory m_index;
};

THelpManager& GetHelpManager();
void FreeHelpManager();

// The page of the id from the help index; nothing when the id is not in it.
void ShowHelpTopic(int32_t helpContextId);

const std::vector<int32_t>& RequestedHelpTopics();
void ClearRequestedHelpTopics();

// --- Tips -----------------------------------------------------------------------

struct TTip {
    std::string Text; // marked-up, without its "#id"
    int32_t HelpContext = 0;
};

// Splits a tip line: trailing digits after a "#" (and not the whole line)
// are its help context id.
TTip ParseTip(const std::string& line);

class TTipManager {
public:
    // The tips of the built-in resource "TIPS"; the seed makes the order
    // repeatable.
    explicit TTipManager(uint32_t seed = std::random_device{}());
    // Tips from a text of lines separated by carriage returns.
    TTipManager(const std::string& tips, uint32_t seed);

    int TipCount() const { return static_cast<int>(m_starts.size()); }
    TTip ReadTip(int n) const;
    // Forward through the history, else a tip not drawn in this round.
    void NextTip(TTip& tip);
    void PreviousTip(TTip& tip);
    // An earlier tip exists.
    bool CanGoBack() const { return m_position >= 0; }
    const std::vector<int>& History() const { return m_history; }

private:
    void SplitTips();

    std::string m_text;
    std::vector<size_t> m_starts;
    std::vector<int> m_history;
    int m_position = -1;
    std::set<int> m_drawn;
    std::mt19937 m_random;
};

TTipManager& GetTipManager();
void FreeTipManager();

