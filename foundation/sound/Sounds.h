#pragma once

#include "foundation/sound/DataPlugin.h"
#include "foundation/sound/WaveStream.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TSettingsStorage;

// Sound events. Code anywhere plays an event by its number; the sound
// manager decides whether it is enabled and where its sound comes from. Every
// request is also recorded, so that a test can see which one was played.
constexpr int32_t kEventStart = 200;
constexpr int32_t kEventExit = 220;
constexpr int32_t kEventMessageBase = 1000; // + message kind 0 to 3
constexpr int32_t kEventSaveDocument = 2060;
constexpr int32_t kEventAutoSave = 2065;
constexpr int32_t kEventMisspelledWord = 2180;
constexpr int32_t kEventWordCompletion = 2190;
constexpr int32_t kEventAutocorrect = 2200;
constexpr int32_t kEventDelete = 2300;
constexpr int32_t kEventCopy = 2320;
constexpr int32_t kEventPaste = 2340;
constexpr int32_t kEventHelp = 8300;
constexpr int32_t kEventTips = 8500;
constexpr int32_t kEventAbout = 9000;
constexpr int32_t kEventKeystroke = 12000;
constexpr int32_t kEventKeyA = 12100;  // + the letter's place in the alphabet
constexpr int32_t kEventKey0 = 12200;  // + the digit
constexpr int32_t kEventSpace = 12300;
constexpr int32_t kEventBreak = 12400;
constexpr int32_t kEventLastKeyVariant = 12450;
constexpr int32_t kEventEndOfLineWarning = 12500;
constexpr int32_t kEventMouseClick = 13000;
constexpr int32_t kEventMouseDoubleClick = 13100;

constexpr int kSoundEventCount = 108;
constexpr int kNamedSoundEventCount = 67;

void PlayEvent(int32_t eventId);

const std::vector<int32_t>& PlayedEvents();
void ClearPlayedEvents();

struct TEventName {
    int32_t Id;
    const char* Key;
};
// The 108 event keys, sorted by key in byte order.
const std::vector<TEventName>& EventNames();
// The event of a scheme key; -1 when there is none.
int32_t FindEventByName(const std::string& key);

// How many key-down messages the active document window has counted since
// the last key release: two or more is a key held down and repeating.
// Default (no document windows yet): 0.
void SetHeldKeyRepeatSource(std::function<int()> source);

// The user's choices: a scheme file, the disabled events and a custom wave
// file per event.
struct TSoundSettings {
    std::string SchemeFile;
    std::vector<int32_t> DisabledEvents;
    // A custom wave file with its event.
    std::vector<std::pair<std::string, int32_t>> Overrides;

    // The store positioned at the "Sounds" subtree.
    void Load(TSettingsStorage& store);
    // Puts the store's base path at the "Sounds" subtree for the time of it.
    void Save(TSettingsStorage& store) const;
    void Assign(const TSoundSettings& other) { *this = other; }

    bool IsDisabled(int32_t eventId) const;
    // 13100 is looked up as 13000 and every key variant as 12000.
    std::string OverrideFor(int32_t eventId) const;
    void RemoveOverride(int32_t eventId);
    bool operator==(const TSoundSettings&) const = default;
};

class TSoundScheme;

// One sound of a scheme.
class TSoundSample {
public:
    TSoundSample(TSoundScheme& scheme, const TDPElement& soundElement);
    // False for a broken element list.
    bool Loaded() const { return m_loaded; }
    int32_t EventId() const { return m_eventId; }
    const std::string& Key() const { return m_key; }
    // The inflated wave, kept from the first request; empty when the payload
    // does not inflate or inflates beyond MaxWaveBytes.
    const std::vector<uint8_t>& WaveData();

private:
    std::unique_ptr<TDPElementList> m_elements;
    std::vector<uint8_t> m_wave;
    bool m_inflated = false;
    const TDPElement* m_waveElement = nullptr;
    std::string m_key;
    TSoundScheme* m_scheme;
    int32_t m_eventId = -1;
    bool m_loaded = false;
};

class TSoundScheme {
public:
    // No file: an empty scheme, valid.
    explicit TSoundScheme(const std::string& fileName = {});
    // A scheme over bytes already read (the same checks, no file).
    static std::unique_ptr<TSoundScheme> FromBytes(const std::string& name, std::vector<uint8_t> bytes);

    bool Valid() const { return m_valid; }
    bool HasEvent(int32_t eventId) const;
    // The wave of the last sample of that event; null when none.
    const uint8_t* GetWave(int32_t eventId, size_t& size);
    const std::vector<std::unique_ptr<TSoundSample>>& Samples() const { return m_samples; }

private:
    void LoadSamples();

    std::vector<std::unique_ptr<TSoundSample>> m_samples;
    TDataPlugin m_plugin;
    bool m_valid = true;
};

// A sound in play with the event it sounds.
struct TDXSound {
    std::unique_ptr<TAudioStream> Stream = std::make_unique<TAudioStream>();
    int32_t EventId = 0;
};

class TSoundManager {
public:
    // Loads the settings from the program's store unless the switch
    // DontLoadSettings is given; the scheme loads on first use.
    TSoundManager();
    ~TSoundManager();

    int32_t DisableCount = 0;
    std::vector<std::unique_ptr<TDXSound>> PlayingSounds;
    bool Loaded = false;
    std::unique_ptr<TSoundScheme> Scheme;
    TSoundSettings Settings;
    bool Asynchronous = true;
    bool DontInterrupt = false;
    bool SlowAsync = false;
    int32_t NoRestartEvent = 0;

    void Play(int32_t eventId);
    void LoadScheme();
    void UnloadScheme();
    void DisableSounds() { ++DisableCount; }
    void EnableSounds() { --DisableCount; }
    bool HasSchemeSound(int32_t eventId);
    bool KeystrokeSoundsEnabled() const { return !Settings.IsDisabled(kEventKeystroke); }

    // True when a sound started, or a sound of NoRestartEvent still plays.
    bool PlaySample(const std::string& fileName, const uint8_t* bytes, int32_t eventId, size_t size);

    // The sounds still playing (finished ones are dropped first).
    int PlayingCount();
    // False once a stream could not be played: every later sound then takes
    // the single-sound path.
    bool StreamingAvailable() const { return m_streaming; }

private:
    bool PlaySingle(const std::string& fileName, const uint8_t* bytes, size_t size);
    void StopAll();

    bool m_streaming = true;
    std::unique_ptr<TAudioStream> m_single;
};

// The manager, or null before start-up made it and after shutdown.
TSoundManager* SoundManager();
void CreateSoundManager();
void FreeSoundManager();

// Message-box sound types.
constexpr uint32_t kSoundHand = 0x10, kSoundQuestion = 0x20, kSoundExclamation = 0x30, kSoundAsterisk = 0x40;
// The desktop theme's sound of a message type; Question falls back to
// Exclamation. Empty when the theme has neither.
std::string SystemSoundFile(uint32_t type);
void PlaySystemSound(uint32_t type);
