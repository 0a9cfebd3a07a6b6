#include "foundation/system/Help.h"

#include "foundation/sound/Sounds.h"
#include "foundation/system/Resources.h"
#include "foundation/system/WebLinks.h"

#include <chrono>
#include <cctype>

#ifndef QUL_HELP_HOST
#define QUL_HELP_HOST "https://www.quillane.org"
#endif

namespace {

std::vector<int32_t>& Requested() {
    static std::vector<int32_t> requested;
    return requested;
}

std::unique_ptr<THelpManager>& HelpManagerSlot() {
    static std::unique_ptr<THelpManager> manager;
    return manager;
}

std::unique_ptr<TTipManager>& TipManagerSlot() {
    static std::unique_ptr<TTipManager> manager;
    return manager;
}

int64_t SteadyMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

constexpr int64_t kHelpRepeatGuardMs = 3000;

TResourceBlock IndexBlock(const TMemory& copy) {
    return {copy.Data(), static_cast<uint32_t>(copy.Size())};
}

} // namespace

std::string HelpBaseAddress() { return std::string(QUL_HELP_HOST) + "/en/help/"; }

THelpManager::THelpManager() {
    TResourceBlock index = LoadResourceData("HELPINDEX", "HELPINDEX");
    m_index.SetData(index.Data, static_cast<int32_t>(index.Size));
}

std::string THelpManager::PageOf(int32_t helpContextId) const {
    return LookupIdText(IndexBlock(m_index), helpContextId);
}

void THelpManager::ShowHelpPage(const std::string& page) {
    const int64_t now = SteadyMilliseconds();
    if (LastPageTick != 0 && now - LastPageTick < kHelpRepeatGuardMs)
        return;
    OpenLink(HelpBaseAddress() + page);
    PlayEvent(kEventHelp);
    LastPageTick = now;
}

THelpManager& GetHelpManager() {
    if (!HelpManagerSlot())
        HelpManagerSlot() = std::make_unique<THelpManager>();
    return *HelpManagerSlot();
}

void FreeHelpManager() { HelpManagerSlot().reset(); }

void ShowHelpTopic(int32_t helpContextId) {
    constexpr size_t kMaxRecorded = 256;
    auto& requested = Requested();
    if (requested.size() >= kMaxRecorded)
        requested.erase(requested.begin());
    requested.push_back(helpContextId);
    THelpManager& help = GetHelpManager();
    const std::string page = help.PageOf(helpContextId);
    if (!page.empty())
        help.ShowHelpPage(page);
}

const std::vector<int32_t>& RequestedHelpTopics() { return Requested(); }

void ClearRequestedHelpTopics() { Requested().clear(); }

// --- Tips ---------------------------------------------------------------------------

TTip ParseTip(const std::string& line) {
    size_t digits = 0;
    while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[line.size() - 1 - digits])))
        ++digits;
    const size_t hash = line.size() - digits - 1;
    if (digits == 0 || digits == line.size() || line[hash] != '#')
        return {line, 0};
    int64_t id = 0;
    for (size_t i = hash + 1; i < line.size() && id < INT32_MAX; ++i)
        id = id * 10 + (line[i] - '0');
    return {line.substr(0, hash), static_cast<int32_t>(std::min<int64_t>(id, INT32_MAX))};
}

TTipManager::TTipManager(uint32_t seed) : m_random(seed) {
    TResourceBlock tips = LoadResourceData("TIPS", "TIPS");
    m_text.assign(reinterpret_cast<const char*>(tips.Data), tips.Size);
    SplitTips();
}

TTipManager::TTipManager(const std::string& tips, uint32_t seed) : m_text(tips), m_random(seed) { SplitTips(); }

void TTipManager::SplitTips() {
    if (m_text.empty())
        return;
    m_starts.push_back(0);
    for (size_t i = 0; i < m_text.size(); ++i)
        if (m_text[i] == '\r' && i + 1 < m_text.size())
            m_starts.push_back(i + 1);
}

TTip TTipManager::ReadTip(int n) const {
    if (n < 0 || n >= TipCount())
        return {};
    const size_t start = m_starts[static_cast<size_t>(n)];
    const size_t end = m_text.find('\r', start);
    return ParseTip(m_text.substr(start, end == std::string::npos ? std::string::npos : end - start));
}

void TTipManager::NextTip(TTip& tip) {
    if (TipCount() == 0) {
        tip = {};
        return;
    }
    const int count = static_cast<int>(m_history.size());
    if (m_position < count - 2) {
        ++m_position;
    } else {
        if (static_cast<int>(m_drawn.size()) >= TipCount())
            m_drawn.clear();
        std::uniform_int_distribution<int> pick(0, TipCount() - 1);
        int n;
        do
            n = pick(m_random);
        while (m_drawn.count(n));
        m_drawn.insert(n);
        m_history.push_back(n);
        m_position = static_cast<int>(m_history.size()) - 2;
    }
    tip = ReadTip(m_history[static_cast<size_t>(m_position + 1)]);
}

void TTipManager::PreviousTip(TTip& tip) {
    if (m_position < 0)
        return;
    tip = ReadTip(m_history[static_cast<size_t>(m_position)]);
    --m_position;
}

TTipManager& GetTipManager() {
    if (!TipManagerSlot())
        TipManagerSlot() = std::make_unique<TTipManager>();
    return *TipManagerSlot();
}

void FreeTipManager() { TipManagerSlot().reset(); }
