/*
 * Decides which sound an event makes and plays it. PlayEvent records the id and hands it to the
 * manager, which looks for a custom file, then a scheme wave, then a system sound for the message
 * events. The scheme is loaded when first needed and its waves are unpacked when first asked for.
 * Sounds are streamed side by side until a wave cannot be streamed; from then on a single stream
 * is used. Streams read the scheme's own memory, so they must be stopped before it is freed.
 */
#include "foundation/sound/Sounds.h"

#include "foundation/base/ZlibStream.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/settings/SettingsStorage.h"
#include "foundation/system/CommandLine.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/AudioOutput.h"
#include "platform/Controls.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

namespace {

// A static inside a function is built at its first use, so callers do not depend on the order in
// which globals are initialised. The two accessors below work the same way.
std::vector<int32_t>& Played() {
    static std::vector<int32_t> played;
    return played;
}

std::function<int()>& HeldKeyRepeats() {
    static std::function<int()> source;
    return source;
}

std::unique_ptr<TSoundManager>& Manager() {
    static std::unique_ptr<TSoundManager> manager;
    return manager;
}

const char* const kSoundsRootPath = "\\Software\\Quillane Word Processor\\Sounds\\";

// Events whose sound still starts when six sounds play already.
bool PlaysOverLimit(int32_t eventId) {
    return eventId == kEventEndOfLineWarning || eventId == kEventAutoSave || eventId == kEventMisspelledWord ||
           eventId == kEventWordCompletion || eventId == kEventAutocorrect;
}

constexpr size_t kMaxPlaying = 6;

// The events named in the sound settings, in id order.
const TEventName kNamedEvents[] = {
    {200, "START"},
    {220, "EXIT"},
    {300, "SWITCHTOOLBARCMDSET"},
    {400, "TOOLBAR_DROPDOWNMENU_DROP"},
    {410, "TOOLBAR_COMBOBOX_LISTDROP"},
    {1000, "WARNINGMSG"},
    {1001, "ERRORMSG"},
    {1002, "INFORMATIONMSG"},
    {1003, "CONFIRMATIONMSG"},
    {2000, "NEWDOC"},
    {2020, "OPENDOC"},
    {2040, "CLOSEDOC"},
    {2060, "SAVEDOC"},
    {2065, "AUTOSAVE"},
    {2070, "AUTOSAVEDDOCSFOUND"},
    {2075, "AUTOSAVEDDOCSRESTORED"},
    {2080, "PRINTDOC"},
    {2100, "PRINTPREVIEW"},
    {2120, "EMAILDOC"},
    {2160, "STATISTICS"},
    {2180, "MISSPELLEDWORD"},
    {2190, "ZOVORODER"},
    {2200, "AUTOCORRECT"},
    {2300, "DELETE"},
    {2320, "COPY"},
    {2340, "PASTE"},
    {2360, "CUT"},
    {2380, "REZUDIDUDE_APPEND"},
    {2385, "REZUDIDUDE_CUT"},
    {2400, "REZUDIDUDE_CLEAR"},
    {2420, "REZUDIDUDE_PASTE"},
    {2460, "DATETIME"},
    {2500, "TEXTFOUND"},
    {2520, "INS"},
    {2540, "UNDO"},
    {2560, "REDO"},
    {2660, "CALCULATE"},
    {3020, "HIDEALL"},
    {4000, "LEFT"},
    {4001, "CENTER"},
    {4002, "RIGHT"},
    {4003, "JUSTIFY"},
    {4100, "BULLET"},
    {4200, "BOLD"},
    {4220, "ITALIC"},
    {4240, "UNDERLINE"},
    {4400, "ACTIVATEDOC"},
    {8300, "HELP"},
    {8500, "TIPS"},
    {9000, "ABOUT"},
    {10000, "STARTDRAG"},
    {10020, "DRAGDROP"},
    {10040, "HANDCAPTURE"},
    {10060, "HANDRELEASE"},
    {10080, "FORMATBYTEMPLATE"},
    {10100, "MAGNGLASS_SHRINK"},
    {10120, "MAGNGLASS_ENLARGE"},
    {10140, "CLICK_URL"},
    {11000, "TAB_SWITCH"},
    {11020, "RULER_CHANGEMARGIN"},
    {11040, "RULER_DRAGBOX"},
    {11060, "RULER_PLACETABSTOP"},
    {11080, "RULER_DRAGTABSTOP"},
    {12000, "TYPE_DEFAULTKEY"},
    {12470, "TYPE_CAPS_NUM_LOCK_WARNING"},
    {12500, "TYPE_ENDOFLINE_WARNING"},
    {13000, "MOUSE_CLICK"},
};

} // namespace

void PlayEvent(int32_t eventId) {
    // Bounded so that a long session cannot grow it.
    constexpr size_t kMaxRecorded = 4096;
    // At 4096 entries the oldest 2048 are dropped and the new one makes 2049, so the erase cost
    // falls on few calls and the order of the rest is kept.
    auto& played = Played();
    if (played.size() >= kMaxRecorded)
        played.erase(played.begin(), played.begin() + kMaxRecorded / 2);
    // Recorded before any test, so the list also holds events that stay silent because they are
    // disabled or no manager exists.
    played.push_back(eventId);

    TSoundManager* manager = SoundManager();
    if (!manager)
        return;
    // A held key repeats its sound only after the last one has ended.
    const bool repeatingKey = (eventId == kEventDelete || eventId == kEventCopy || eventId == kEventPaste ||
                               eventId == kEventBreak) &&
                              HeldKeyRepeats() && HeldKeyRepeats()() >= 2;
    // This asks PlaySample to leave a running sound of the same event alone. Autosave always asks
    // for it, the four keys only from a repeat count of 2.
    if (eventId == kEventAutoSave || repeatingKey)
        manager->NoRestartEvent = eventId;
    manager->Play(eventId);
}

const std::vector<int32_t>& PlayedEvents() { return Played(); }

void ClearPlayedEvents() { Played().clear(); }

// An empty function switches the repeat test off, since PlayEvent checks for one before calling
// it.
void SetHeldKeyRepeatSource(std::function<int()> source) { HeldKeyRepeats() = std::move(source); }

const std::vector<TEventName>& EventNames() {
    static const std::vector<TEventName> names = [] {
        // The key variants' names are built once and live for the run.
        static std::vector<std::string> variantKeys;
        std::vector<std::pair<int32_t, std::string>> variants;
        // The id offset and the letter move together: i = 2 gives kEventKeyA + 2 and "TYPE_KEY_C".
        for (int i = 0; i < 26; ++i)
            variants.push_back({kEventKeyA + i, std::string("TYPE_KEY_") + char('A' + i)});
        for (int i = 0; i < 10; ++i)
            variants.push_back({kEventKey0 + i, std::string("TYPE_KEY_") + char('0' + i)});
        variants.push_back({kEventSpace, "TYPE_SPACE"});
        variants.push_back({kEventBreak, "TYPE_BREAK"});
        variants.push_back({12420, "TYPE_CAPSLOCK"});
        variants.push_back({12430, "TYPE_NUMLOCK"});
        variants.push_back({kEventMouseDoubleClick, "MOUSE_DOUBLECLICK"});
        // Needed for correctness, not speed: the table keeps c_str() pointers into these strings,
        // and growing the vector would move the strings and leave the pointers dangling. Add
        // further variants above this line.
        variantKeys.reserve(variants.size());
        std::vector<TEventName> all(std::begin(kNamedEvents), std::end(kNamedEvents));
        for (auto& [id, key] : variants) {
            variantKeys.push_back(key);
            all.push_back({id, variantKeys.back().c_str()});
        }
        // FindEventByName searches by halving and needs exactly this strcmp order.
        std::sort(all.begin(), all.end(), [](const TEventName& a, const TEventName& b) {
            return std::strcmp(a.Key, b.Key) < 0;
        });
        return all;
    }();
    return names;
}

int32_t FindEventByName(const std::string& key) {
    const std::vector<TEventName>& names = EventNames();
    int low = 0, high = static_cast<int>(names.size()) - 1;
    while (low <= high) {
        int mid = (low + high) / 2;
        int c = std::strcmp(names[mid].Key, key.c_str());
        // strcmp stops at a zero byte, so a key of "COPY", a zero byte and one more character
        // would compare equal. Its size of 6 against 4 rejects it.
        if (c == 0 && std::strlen(names[mid].Key) == key.size())
            return names[mid].Id;
        if (c < 0)
            low = mid + 1;
        else
            high = mid - 1;
    }
    // TSoundSample keeps this -1 as the mark of a sample that belongs to no known event.
    return -1;
}

// --- Settings ---------------------------------------------------------------------

void TSoundSettings::Load(TSettingsStorage& store) {
    // Reads below whatever RootPath the caller has set, unlike Save, which sets the path itself.
    store.OpenSection("General Settings");
    SchemeFile = store.ReadString("SoundScheme", "");
    store.OpenSection("Disabled Events");
    int32_t n = store.ReadInteger("Count", 0, kMaxInt, 0);
    // The list is emptied first, so loading replaces the current entries instead of adding to
    // them.
    DisabledEvents.clear();
    for (int32_t i = 0; i < n; ++i)
        DisabledEvents.push_back(store.ReadInteger(std::to_string(i), kMinInt, kMaxInt, -1));
    store.OpenSection("Overrides");
    n = store.ReadInteger("Count", 0, kMaxInt, 0);
    Overrides.clear();
    for (int32_t i = 0; i < n; ++i) {
        // Entry i is a pair of values: the event id under "0" and its file under "Wav0", for
        // example.
        const int32_t event = store.ReadInteger(std::to_string(i), kMinInt, kMaxInt, -1);
        std::string file = store.ReadString("Wav" + std::to_string(i), "");
        // An empty name means "no custom sound" to the callers of OverrideFor, so such entries are
        // dropped and the list may end up shorter than Count.
        if (!file.empty())
            Overrides.push_back({std::move(file), event});
    }
}

void TSoundSettings::Save(TSettingsStorage& store) const {
    // The storage is shared, so its root path is noted here and put back at the end for other
    // users.
    const std::string saved = store.RootPath;
    store.RootPath = kSoundsRootPath;
    store.OpenSection("General Settings");
    store.WriteString("SoundScheme", SchemeFile);
    store.OpenSection("Disabled Events");
    store.WriteInteger("Count", static_cast<int32_t>(DisabledEvents.size()));
    for (size_t i = 0; i < DisabledEvents.size(); ++i)
        store.WriteInteger(std::to_string(i), DisabledEvents[i]);
    store.OpenSection("Overrides");
    // Load reads only as many entries as Count says, so it must match the number written below.
    store.WriteInteger("Count", static_cast<int32_t>(Overrides.size()));
    for (size_t i = 0; i < Overrides.size(); ++i) {
        store.WriteInteger(std::to_string(i), Overrides[i].second);
        store.WriteString("Wav" + std::to_string(i), Overrides[i].first);
    }
    store.RootPath = saved;
}

bool TSoundSettings::IsDisabled(int32_t eventId) const {
    return std::find(DisabledEvents.begin(), DisabledEvents.end(), eventId) != DisabledEvents.end();
}

std::string TSoundSettings::OverrideFor(int32_t eventId) const {
    // Variants share the sound of their base event: a double click uses the click's file, and an
    // id in the keystroke range uses the keystroke's. The lookup therefore never sees the
    // variant's own id.
    if (eventId == kEventMouseDoubleClick)
        eventId = kEventMouseClick;
    else if (eventId >= kEventKeystroke && eventId <= kEventLastKeyVariant)
        eventId = kEventKeystroke;
    for (const auto& [file, event] : Overrides)
        if (event == eventId)
            return file;
    return {};
}

void TSoundSettings::RemoveOverride(int32_t eventId) {
    // Matches the exact id, without the folding of variants that OverrideFor does, and removes
    // every entry for it.
    std::erase_if(Overrides, [&](const auto& o) { return o.second == eventId; });
}

// --- Schemes -----------------------------------------------------------------------

TSoundSample::TSoundSample(TSoundScheme& scheme, const TDPElement& soundElement) : m_scheme(&scheme) {
    // The payload of a sound element is itself a list of elements. The sample keeps that list
    // because m_waveElement points into it.
    m_elements = std::make_unique<TDPElementList>(soundElement.PayloadStart, soundElement.PayloadEnd,
                                                  *soundElement.Plugin);
    if (!m_elements->Valid())
        return;
    m_loaded = true;
    m_key = m_elements->ReadString("EVENT", "");
    // An unknown event name gives -1 but does not make the sample invalid, so a scheme may contain
    // events this program does not know.
    m_eventId = FindEventByName(m_key);
    m_waveElement = m_elements->Find("WAVE");
    // Without a wave the sample gives up its event, so HasEvent does not promise a sound that
    // cannot be delivered.
    if (m_eventId != -1 && !m_waveElement)
        m_eventId = -1;
}

const std::vector<uint8_t>& TSoundSample::WaveData() {
    if (m_inflated || !m_waveElement)
        return m_wave;
    // Set before the attempt, so a wave that fails to unpack is not tried again on each event. The
    // failure leaves an empty vector.
    m_inflated = true;
    std::vector<uint8_t> packed;
    m_waveElement->ReadPayload(packed);
    if (!ZlibDecompress(packed.data(), packed.size(), m_wave, MaxWaveBytes))
        m_wave.clear();
    return m_wave;
}

TSoundScheme::TSoundScheme(const std::string& fileName) {
    // With no scheme chosen, nothing is opened and no message appears.
    if (fileName.empty())
        return;
    m_valid = m_plugin.Open(ResolveDataPluginPath(fileName), kSoundSchemeSignature);
    if (m_valid)
        LoadSamples();
}

std::unique_ptr<TSoundScheme> TSoundScheme::FromBytes(const std::string& name, std::vector<uint8_t> bytes) {
    auto scheme = std::make_unique<TSoundScheme>();
    scheme->m_valid = scheme->m_plugin.OpenBytes(name, std::move(bytes), kSoundSchemeSignature);
    if (scheme->m_valid)
        scheme->LoadSamples();
    return scheme;
}

void TSoundScheme::LoadSamples() {
    // Elements() is null after a failed open, so this may run only once the plugin has been
    // accepted.
    for (const TDPElement& e : m_plugin.Elements()->Elements()) {
        if (e.Name != "SOUND")
            continue;
        m_samples.push_back(std::make_unique<TSoundSample>(*this, e));
        if (!m_samples.back()->Loaded()) {
            // One broken sample rejects the whole scheme: HasEvent then answers false even for the
            // samples read before it.
            m_valid = false;
            return;
        }
    }
}

bool TSoundScheme::HasEvent(int32_t eventId) const {
    if (!m_valid)
        return false;
    return std::any_of(m_samples.begin(), m_samples.end(), [&](const auto& s) { return s->EventId() == eventId; });
}

const uint8_t* TSoundScheme::GetWave(int32_t eventId, size_t& size) {
    size = 0;
    // Searching from the back lets the last sample win when several name the same event. If its
    // wave is empty the result is null, and earlier samples are not tried. The returned pointer
    // stays owned by the sample.
    for (auto it = m_samples.rbegin(); it != m_samples.rend(); ++it)
        if ((*it)->EventId() == eventId) {
            const std::vector<uint8_t>& wave = (*it)->WaveData();
            size = wave.size();
            return wave.empty() ? nullptr : wave.data();
        }
    return nullptr;
}

// --- The manager --------------------------------------------------------------------

TSoundManager::TSoundManager() {
    // With the switch present the settings keep their initial values. Otherwise the shared storage
    // is pointed at the sounds branch for the load and then set to the general root.
    if (!IsSwitchPresent(TSwitch::DontLoadSettings)) {
        TSettingsStorage& store = GetSettingsStorage();
        store.RootPath = kSoundsRootPath;
        Settings.Load(store);
        store.RootPath = kSettingsRootPath;
    }
}

TSoundManager::~TSoundManager() {
    // Stopped here as well, because UnloadScheme returns at once when no scheme is loaded, while a
    // custom file may still be playing.
    StopAll();
    PlayingSounds.clear();
    UnloadScheme();
}

void TSoundManager::StopAll() {
    for (auto& sound : PlayingSounds)
        sound->Stream->Stop();
    PlayingSounds.clear();
    if (m_single)
        m_single->Stop();
    m_single.reset();
}

void TSoundManager::Play(int32_t eventId) {
    // These tests come before loading, so a muted or disabled event does not read the scheme or
    // raise its error messages.
    if (DisableCount != 0 || Settings.IsDisabled(eventId) || IsSwitchPresent(TSwitch::ShutDown))
        return;
    if (!Loaded)
        LoadScheme();
    const std::string custom = Settings.OverrideFor(eventId);
    // A custom file settles the matter: if it cannot be played, the event stays silent and the
    // scheme is not consulted.
    if (!custom.empty()) {
        PlaySample(custom, nullptr, eventId, 0);
        return;
    }
    // Likewise, a scheme that has the event but yields no wave leaves it silent, without the
    // system sound.
    if (Scheme && Scheme->HasEvent(eventId)) {
        size_t size = 0;
        if (const uint8_t* wave = Scheme->GetWave(eventId, size))
            PlaySample({}, wave, eventId, size);
        return;
    }
    static const uint32_t kMessageSounds[] = {kSoundExclamation, kSoundHand, kSoundAsterisk, kSoundQuestion};
    // The distance from the base picks the table entry, so the table's order must follow the ids:
    // base + 1 plays kSoundHand.
    if (eventId >= kEventMessageBase && eventId <= kEventMessageBase + 3)
        PlaySystemSound(kMessageSounds[eventId - kEventMessageBase]);
}

void TSoundManager::LoadScheme() {
    UnloadScheme();
    // Loaded is still false here, so an event played by one of the message boxes would make Play
    // start this load again. Sounds stay off until the scheme is settled.
    DisableSounds();
    Scheme = std::make_unique<TSoundScheme>(Settings.SchemeFile);
    if (!Scheme->Valid()) {
        // Answering No forgets the file, so the next load does not ask again. Yes keeps the name
        // for another try. Either way an empty scheme stands in for now.
        if (ShowMessageBox("File \"" + Settings.SchemeFile +
                               "\" is corrupted, or is not a valid data plugin.\rDo you wish to retain this data "
                               "plugin and make another attempt later?",
                           kMsgWarning, kButtonsYesNo) == kResultNo)
            Settings.SchemeFile.clear();
        Scheme = std::make_unique<TSoundScheme>();
    }
    EnableSounds();
    // Set even after a failure, or every later event would repeat the load and the question.
    Loaded = true;
}

void TSoundManager::UnloadScheme() {
    if (!Loaded)
        return;
    // Streamed sounds play straight from the scheme's memory.
    StopAll();
    Scheme.reset();
    Loaded = false;
}

bool TSoundManager::HasSchemeSound(int32_t eventId) {
    if (!Loaded)
        LoadScheme();
    return Scheme && Scheme->HasEvent(eventId);
}

int TSoundManager::PlayingCount() {
    // Finished sounds are removed as they are found, so calling this also shortens PlayingSounds.
    std::erase_if(PlayingSounds, [](const auto& s) { return !s->Stream->Playing(); });
    return static_cast<int>(PlayingSounds.size());
}

bool TSoundManager::PlaySample(const std::string& fileName, const uint8_t* bytes, int32_t eventId, size_t size) {
    std::error_code ec;
    // A custom file that is gone or is not a regular file fails before any running sound is
    // touched.
    if (!fileName.empty() && !std::filesystem::is_regular_file(fileName, ec))
        return false;
    if (m_streaming && Asynchronous) {
        // Going backwards allows erasing on the way, since only entries already visited shift.
        // Clearing out finished sounds here also makes the count below reflect what is really
        // playing.
        for (size_t i = PlayingSounds.size(); i-- > 0;) {
            if (!PlayingSounds[i]->Stream->Playing()) {
                PlayingSounds.erase(PlayingSounds.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            // The request is spent here too: left set, it would silence
            // every other event while this sound plays.
            if (NoRestartEvent != 0 && PlayingSounds[i]->EventId == NoRestartEvent) {
                NoRestartEvent = 0;
                // Reports success although nothing new starts, because the event is already being
                // heard.
                return true;
            }
        }
        if (PlayingSounds.size() >= kMaxPlaying && !PlaysOverLimit(eventId))
            return false;
        auto sound = std::make_unique<TDXSound>();
        if (!fileName.empty())
            sound->Stream->LoadFromFile(fileName);
        else
            sound->Stream->LoadFromMemory(bytes, size);
        if (!sound->Stream->HasBuffer()) {
            // As a stream this wave cannot be heard; every later sound takes
            // the single-sound path.
            m_streaming = false;
            NoRestartEvent = 0;
            // This calls itself once at most: with m_streaming now false, the second pass goes
            // straight to PlaySingle.
            return PlaySample(fileName, bytes, eventId, size);
        }
        // A wave without data is not started but still joins the list, where the next pass removes
        // it as not playing. The caller gets false.
        if (sound->Stream->Wave().HasData()) {
            sound->Stream->Play();
            sound->EventId = eventId;
        }
        const bool playing = sound->Stream->Playing();
        PlayingSounds.push_back(std::move(sound));
        NoRestartEvent = 0;
        return playing;
    }
    return PlaySingle(fileName, bytes, size);
}

bool TSoundManager::PlaySingle(const std::string& fileName, const uint8_t* bytes, size_t size) {
    // Taken before the stop below, which would change the answer. With DontInterrupt set and a
    // sound running, the new one is dropped and the result is false.
    const bool busy = m_single && m_single->Playing();
    if (!DontInterrupt && m_single)
        m_single->Stop();
    const auto start = std::chrono::steady_clock::now();
    bool ok = false;
    if (!(DontInterrupt && busy)) {
        m_single = std::make_unique<TAudioStream>();
        if (!fileName.empty())
            m_single->LoadFromFile(fileName);
        else
            m_single->LoadFromMemory(bytes, size);
        m_single->Play();
        ok = m_single->Playing();
        // Played to its end (the exit sound); a silent sink has nothing to wait for.
        if (ok && !Asynchronous && platform::AudioDeviceAvailable()) {
            // The limit keeps a stream that never reports its end from holding the program for
            // more than 30 seconds. Events are still processed during the wait.
            const auto limit = start + std::chrono::seconds(30);
            while (m_single->Playing() && std::chrono::steady_clock::now() < limit) {
                platform::ProcessPendingEvents();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
    }
    // Notes that starting an asynchronous sound took 100 ms or more. After a synchronous one it is
    // false, however long the wait was.
    SlowAsync = Asynchronous && std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(100);
    // The protection lasts for one sound: it ends once another has started, and stays if none did.
    if (ok)
        DontInterrupt = false;
    return ok;
}

TSoundManager* SoundManager() { return Manager().get(); }

void CreateSoundManager() {
    // A second call keeps the existing manager with its settings and running sounds.
    if (!Manager())
        Manager() = std::make_unique<TSoundManager>();
}

// The destructor stops the sounds and frees the scheme. Afterwards SoundManager() returns null,
// which PlayEvent accepts.
void FreeSoundManager() { Manager().reset(); }

// --- System sounds -------------------------------------------------------------------

std::string SystemSoundFile(uint32_t type) {
    struct TPair {
        uint32_t Type;
        const char* Name;
    };
    static const TPair kPairs[] = {{kSoundQuestion, "window-question"},
                                   {kSoundAsterisk, "dialog-information"},
                                   {kSoundHand, "dialog-error"},
                                   {kSoundExclamation, "dialog-warning"}};
    for (const TPair& pair : kPairs) {
        if (pair.Type != type)
            continue;
        std::string file = platform::FindThemeSound(pair.Name);
        // A theme without a question sound uses the warning sound instead. The nested call has a
        // different type, so it goes no deeper. For the other listed types an empty name is
        // returned as it is.
        if (file.empty() && type == kSoundQuestion)
            return SystemSoundFile(kSoundExclamation);
        return file;
    }
    // Reached only by types outside the table.
    return platform::FindThemeSound("bell");
}

void PlaySystemSound(uint32_t type) { platform::PlaySoundFile(SystemSoundFile(type)); }
