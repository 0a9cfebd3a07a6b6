/*
 * Exercises the sound layer from the bottom up: event names, saved settings, plugin bytes, waves
 * and their streaming, schemes, and last the manager that turns an event into a playing sound.
 * Support helpers build plugin and wave bytes in memory, and tests that need a path write those
 * bytes into a folder of their own. The audio sink, the message dialog, the theme folders and the
 * manager are process-wide, so the fixture sets up or clears them around each test. Manager tests
 * keep one order: create the manager, fill in its Settings, then play, since playing loads the
 * scheme that the settings name.
 */
#include "foundation/sound/Sounds.h"

#include "foundation/settings/IniFile.h"
#include "foundation/sound/DataPlugin.h"
#include "foundation/sound/WaveStream.h"
#include "foundation/system/Files.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/AudioOutput.h"
#include "support/SoundFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Binary mode keeps newline bytes inside a wave from being translated, and an existing file is
// overwritten. The stream closes on return, so the code under test can open the file at once.
void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Every test hears the silent sink (a fake on top of the machine's device, so
// that sounds last their real length everywhere) and answers messages from
// a script that records them.
class SoundsTest : public testing::Test {
protected:
    // The silent sink is chosen before the test body can create a manager or a stream.
    void SetUp() override {
        platform::SetSilentAudio(true);
        // Process id and test name together keep the folders of test programs running side by side
        // apart.
        m_dir = fs::temp_directory_path() / ("qul-sounds-" + std::to_string(::getpid()) + "-" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
        // The handler captures this fixture, so it must not outlive it; TearDown takes it out
        // again.
        SetMessageDialog([this](const TShownMessage& m) {
            m_messages.push_back(m.Text);
            // The answer is read when a message appears, not when the handler is installed, so a
            // test may change m_answer between two plays.
            return TMessageAnswer(m_answer);
        });
    }
    // The manager goes first, while the silent sink and the scripted dialog are still in place;
    // only then are the process-wide settings put back.
    void TearDown() override {
        FreeSoundManager();
        SetMessageDialog(nullptr);
        platform::SetSilentAudio(false);
        platform::SetSoundThemeFolders({});
        // The error_code overload reports a failed removal instead of throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    std::string Path(const std::string& name) const { return (m_dir / name).string(); }
    // Takes pairs of event key and wave bytes and returns the full path of the scheme. The pairs
    // keep their order in the file, and a key may be unknown or appear twice, which the scheme
    // tests rely on.
    std::string WriteScheme(const std::string& name,
                            const std::vector<std::pair<std::string, std::vector<uint8_t>>>& sounds) {
        WriteFile(m_dir / name, SchemeFile(sounds));
        return Path(name);
    }

    fs::path m_dir;
    std::vector<std::string> m_messages;
    // No makes the manager drop an invalid scheme from its settings; a test that needs another
    // answer sets it before the message can appear.
    uint16_t m_answer = kResultNo;
};

TEST(SoundEventsTest, KeysAreSortedAndFoundByBinarySearch) {
    const std::vector<TEventName>& names = EventNames();
    ASSERT_EQ(names.size(), size_t(kSoundEventCount));
    // Comparing neighbours is enough to prove the whole table sorted, and the strict "less than"
    // also rules out duplicate keys. The order is that of strcmp, byte by byte, which a binary
    // search over the table depends on.
    for (size_t i = 1; i < names.size(); ++i)
        EXPECT_LT(std::strcmp(names[i - 1].Key, names[i].Key), 0) << names[i].Key;
    for (const TEventName& e : names)
        EXPECT_EQ(FindEventByName(e.Key), e.Id) << e.Key;
    struct Case { const char* Key; int32_t Id; };
    // After the real keys come near misses: wrong case, a key cut short, a key with one letter
    // more, and the empty text. Each must give -1 and not the neighbour where the search stops.
    for (const Case& c : std::vector<Case>{{"START", 200},
                                           {"TYPE_KEY_Z", 12125},
                                           {"TYPE_KEY_0", 12200},
                                           {"MOUSE_DOUBLECLICK", 13100},
                                           {"TYPE_ENDOFLINE_WARNING", 12500},
                                           {"start", -1},
                                           {"STAR", -1},
                                           {"STARTX", -1},
                                           {"", -1}}) {
        SCOPED_TRACE(c.Key);
        EXPECT_EQ(FindEventByName(c.Key), c.Id);
    }
}

// An override for a general event also serves its variants: keystroke covers letters, space and
// the other keys, and mouse click covers the double click. The end-of-line warning is no variant
// of the keystroke and gets an empty name. Letter A has an entry of its own, but the keystroke
// entry stands before it in the list and is the one returned.
TEST(SoundSettingsRecordTest, OverridesServeTheirVariants) {
    TSoundSettings s;
    s.Overrides = {{"/keys.wav", kEventKeystroke}, {"/click.wav", kEventMouseClick}, {"/a.wav", kEventKeyA}};
    struct Case { int32_t Event; const char* File; };
    for (const Case& c : std::vector<Case>{{kEventKeyA, "/keys.wav"},
                                           {kEventKeyA + 5, "/keys.wav"},
                                           {kEventSpace, "/keys.wav"},
                                           {kEventLastKeyVariant, "/keys.wav"},
                                           {kEventEndOfLineWarning, ""},
                                           {kEventMouseDoubleClick, "/click.wav"},
                                           {kEventStart, ""}}) {
        SCOPED_TRACE(c.Event);
        EXPECT_EQ(s.OverrideFor(c.Event), c.File);
    }
}

TEST(SoundSettingsRecordTest, SavedSettingsLoadBackTheSame) {
    const fs::path file = fs::temp_directory_path() / ("qul-sound-settings-" + std::to_string(::getpid()) + ".ini");
    TSoundSettings saved;
    saved.SchemeFile = "/home/u/Default.qsn";
    saved.DisabledEvents = {12000, 2300, 13000};
    saved.Overrides = {{"/w/one.wav", 200}, {"/w/two.wav", 12000}};
    {
        // The writing object leaves scope at the end of this block, before the same file is opened
        // for reading.
        TIniFile ini(file.string(), true);
        saved.Save(ini);
    }
    TIniFile ini(file.string(), false);
    // Only the reader is given a root path; the settings must still come back equal to those
    // saved.
    ini.RootPath = "\\Software\\Quillane Word Processor\\Sounds\\";
    TSoundSettings loaded;
    loaded.Load(ini);
    EXPECT_EQ(loaded, saved);
    fs::remove(file);
}

// --- Data plugins -----------------------------------------------------------------

TEST_F(SoundsTest, DataPluginBoundsAreChecked) {
    // An element is a four-byte size, low byte first, then a kind byte, a name length, the name
    // and the payload. The size does not count its own four bytes. Element "AB" with payload "xyz"
    // thus has size 1 + 1 + 2 + 3 = 7 and takes 11 bytes, and raising its first byte to 8 makes it
    // reach one byte past the end. "NAME" without payload needs 6, so 3 cannot hold its own name.
    const uint32_t sig = kSoundSchemeSignature;
    std::vector<uint8_t> two = Element("AB", Bytes("xyz"));
    std::vector<uint8_t> overrun = two;
    overrun[0] += 1; // the last element claims one byte more than the file has
    std::vector<uint8_t> negative = two;
    negative[3] = 0xFF; // a signed size that would walk backwards
    std::vector<uint8_t> tooSmall = Element("NAME", {});
    tooSmall[0] = 3; // smaller than its kind byte, name length and name
    struct Case { const char* Why; std::vector<uint8_t> File; bool Valid; size_t Elements; };
    // One bad element rejects the whole file, even when a good one stands before it. A file that
    // ends right after its signature is valid and empty.
    for (const Case& c : std::vector<Case>{
             {"four bytes: no elements", PluginFile(sig, {}), true, 0},
             {"size 2: empty name and payload", PluginFile(sig, {2, 0, 0, 0, 7, 0}), true, 1},
             {"ends exactly at the end", PluginFile(sig, Concat({two, two})), true, 2},
             {"last element one byte beyond", PluginFile(sig, Concat({two, overrun})), false, 0},
             {"negative size", PluginFile(sig, negative), false, 0},
             {"size below its own name", PluginFile(sig, tooSmall), false, 0},
             {"header cut short", PluginFile(sig, {9, 0, 0}), false, 0},
             {"wrong signature", PluginFile(0x12345678u, {}), false, 0},
             {"shorter than a signature", {4, 0x4C}, false, 0}}) {
        SCOPED_TRACE(c.Why);
        // All cases share the fixture's message list, so it is emptied before each one.
        m_messages.clear();
        TDataPlugin plugin;
        EXPECT_EQ(plugin.OpenBytes("x.qsn", c.File, sig), c.Valid);
        if (c.Valid) {
            EXPECT_EQ(plugin.Elements()->Elements().size(), c.Elements);
            EXPECT_TRUE(m_messages.empty());
        } else {
            // Comparing the whole list checks that a bad file brings exactly one message, carrying
            // the name given to OpenBytes.
            EXPECT_EQ(m_messages, std::vector<std::string>{"File \"x.qsn\" is not a valid data plugin"});
        }
    }
}

// Looking up a name gives the first element that bears it, with that element's kind and payload. A
// scheme does the opposite for events, where the last sound wins.
TEST_F(SoundsTest, DataPluginFindsTheFirstOfTwoNamesAndReadsPayloads) {
    TDataPlugin plugin;
    ASSERT_TRUE(plugin.OpenBytes("p", PluginFile(kSoundSchemeSignature,
                                                 Concat({Element("K", Bytes("one"), 5), Element("K", Bytes("two"))})),
                                 kSoundSchemeSignature));
    // The reference points into the plugin, which therefore has to stay alive while the list is
    // used.
    const TDPElementList& list = *plugin.Elements();
    EXPECT_EQ(list.ReadString("K", "-"), "one");
    EXPECT_EQ(list.Find("K")->Kind, 5);
    // The second argument is what comes back when no element has the name.
    EXPECT_EQ(list.ReadString("k", "-"), "-") << "names match with case";
    EXPECT_EQ(list.Find("K")->PayloadSize(), 3);
}

TEST_F(SoundsTest, MissingPluginFileAsksRetryAndCancel) {
    // Cancel ends the attempt: Open returns false after a single message, where another try at the
    // missing file would have added a second.
    m_answer = kResultCancel;
    TDataPlugin plugin;
    EXPECT_FALSE(plugin.Open(Path("none.qsn"), kSoundSchemeSignature));
    EXPECT_EQ(m_messages, std::vector<std::string>{"Cannot open file \"" + Path("none.qsn") + "\"."});
}

// --- Waves --------------------------------------------------------------------------

TEST(WaveStreamTest, ChunksAndFormats) {
    struct Case { const char* Why; TWaveSpec Spec; bool HasData; };
    // RIFF pads a chunk of odd size with one byte that its size does not count. A reader that
    // forgets this byte starts one byte too early and misses the data chunk behind it. The rows
    // with 0xFFFF and 0xFFFFFFFF expect a playable wave; real zeros in those header fields are
    // tried in the loop below.
    for (const Case& c : std::vector<Case>{
             {"plain PCM", {}, true},
             {"data after an odd-sized chunk", {.OddChunkFirst = true}, true},
             {"block alignment 0", {.BlockAlign = 0xFFFF, .ByteRate = 8000}, true},
             {"no channels", {.Channels = 0, .ByteRate = 8000}, false},
             {"no byte rate", {.ByteRate = 0xFFFFFFFF}, true},
             {"empty data", {.DataBytes = 0}, false}}) {
        SCOPED_TRACE(c.Why);
        std::vector<uint8_t> wave = MakeWave(c.Spec);
        TWaveStream s;
        s.Open(wave.data(), wave.size());
        EXPECT_EQ(s.HasData(), c.HasData);
    }
    // The fields that would be divided by make a sound unplayable.
    for (auto patch : {std::pair<size_t, uint32_t>{32, 0}, {28, 0}, {22, 0}}) {
        std::vector<uint8_t> wave = MakeWave({});
        // In the plain PCM header the block alignment lies at byte 32, the byte rate at 28 and the
        // channel count at 22. The byte rate is four bytes wide, the other two are two bytes each.
        std::memset(wave.data() + patch.first, 0, patch.first == 28 ? 4 : 2);
        TWaveStream s;
        s.Open(wave.data(), wave.size());
        EXPECT_FALSE(s.HasData()) << "field at " << patch.first;
    }
}

// Two channels of 16 bits make blocks of 4 bytes, so start position 7 is rounded down to 4 and a
// negative one becomes 0. Position 1000 gives 396, not 400, so even a start beyond the end leaves
// one block to play.
TEST_F(SoundsTest, ShortImageGivesSilenceAndStartsOnWholeBlocks) {
    std::vector<uint8_t> wave = MakeWave({.Channels = 2, .Bits = 16, .DataBytes = 400});
    wave.resize(wave.size() - 100); // the data chunk says 400 bytes, 300 are there
    TAudioStream stream;
    stream.LoadFromMemory(wave.data(), wave.size());
    ASSERT_TRUE(stream.Wave().HasData());
    EXPECT_EQ(stream.Wave().Format().BlockAlign, 4);
    EXPECT_EQ(stream.StartPosition(7), 4);
    EXPECT_EQ(stream.StartPosition(-5), 0);
    EXPECT_EQ(stream.StartPosition(1000), 396) << "clamped to the data, then whole blocks";
    // The 0xAA filling tells silence written by Fill from bytes it never touched.
    std::vector<uint8_t> out(1000, 0xAA);
    size_t n = stream.Fill(out.data(), out.size());
    // Fill delivers the 400 bytes the chunk declares, not the 1000 asked for: 300 from the image,
    // then 100 of silence.
    EXPECT_EQ(n, 400u);
    // The test wave repeats every 16 bytes: 299 % 16 is 11, so the last real byte is 139.
    EXPECT_EQ(out[299], static_cast<uint8_t>(128 + 299 % 16));
    EXPECT_EQ(out[300], 0) << "16-bit silence";
    EXPECT_EQ(stream.Fill(out.data(), out.size()), 0u) << "the sound has ended";
    // The counter holds the bytes delivered, not those requested, and the empty second call adds
    // nothing.
    EXPECT_EQ(stream.RefillCounter(), 400);
}

// --- Schemes --------------------------------------------------------------------------

TEST_F(SoundsTest, SchemeWrittenAndReadBackGivesTheSameEvents) {
    std::vector<uint8_t> a = MakeWave({.DataBytes = 100}), b = MakeWave({.DataBytes = 200});
    const std::string file = WriteScheme("s.qsn", {{"START", a}, {"TYPE_KEY_Q", a}, {"NOSUCHKEY", a}, {"START", b}});
    TSoundScheme scheme(file);
    ASSERT_TRUE(scheme.Valid());
    std::vector<int32_t> events;
    for (const auto& s : scheme.Samples())
        events.push_back(s->EventId());
    // Samples stay in file order, duplicates included. Q comes nine letters before Z, whose id is
    // 12125, hence 12116.
    EXPECT_EQ(events, (std::vector<int32_t>{200, 12116, -1, 200})) << "an unknown key is kept but answers nothing";
    size_t size = 0;
    const uint8_t* wave = scheme.GetWave(kEventStart, size);
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(wave, wave + size), b) << "the last sound of an event wins";
    EXPECT_FALSE(scheme.HasEvent(kEventExit));
}

TEST_F(SoundsTest, OversizedOrBrokenWavePayloadIsNotPlayed) {
    const size_t saved = MaxWaveBytes;
    // The limit is a global. It is lowered before the scheme is loaded, so that it is in force
    // both while the file is read and when the wave is asked for.
    MaxWaveBytes = 1000;
    const std::string file = WriteScheme("big.qsn", {{"START", MakeWave({.DataBytes = 5000})}});
    TSoundScheme scheme(file);
    // Starting at 1 shows that a refusal sets the size to 0 and does not merely leave it alone.
    size_t size = 1;
    EXPECT_EQ(scheme.GetWave(kEventStart, size), nullptr);
    EXPECT_EQ(size, 0u);
    // The checks above are EXPECTs, which let the test run on after a failure, so this line is
    // still reached and later tests get the usual limit.
    MaxWaveBytes = saved;
}

TEST_F(SoundsTest, SchemeMovedIntoTheUsersFolderIsFoundThere) {
    // This file lies outside the test's own folder, so TearDown does not remove it and the test
    // has to do so itself.
    const std::string own = GetDataFolder(4) + "qul-moved-test.qsn";
    WriteFile(own, SchemeFile({}));
    // Only the file name of the old path counts when the user's folder is searched. Without a
    // match the path comes back unchanged, even though no such file exists.
    EXPECT_EQ(ResolveDataPluginPath("/elsewhere/qul-moved-test.qsn"), own);
    EXPECT_EQ(ResolveDataPluginPath("/elsewhere/qul-other.qsn"), "/elsewhere/qul-other.qsn");
    fs::remove(own);
}

// --- The manager ------------------------------------------------------------------------

TEST_F(SoundsTest, EventsDisabledEnabledAndCustom) {
    const std::vector<uint8_t> wave = MakeWave({});
    const std::string scheme = WriteScheme("s.qsn", {{"START", wave}, {"TYPE_KEY_A", wave}, {"SAVEDOC", wave}});
    WriteFile(m_dir / "custom.wav", wave);
    struct Case {
        const char* Why;
        int32_t Event;
        std::vector<int32_t> Disabled;
        std::vector<std::pair<std::string, int32_t>> Overrides;
        bool Heard;
    };
    for (const Case& c : std::vector<Case>{
             {"scheme sound", kEventStart, {}, {}, true},
             {"disabled", kEventStart, {kEventStart}, {}, false},
             {"no sound anywhere", kEventExit, {}, {}, false},
             {"custom file without scheme sound", kEventExit, {}, {{Path("custom.wav"), kEventExit}}, true},
             {"custom file that is gone", kEventStart, {}, {{Path("gone.wav"), kEventStart}}, false},
             {"keystroke override serves a letter", kEventKeyA, {}, {{Path("custom.wav"), kEventKeystroke}}, true},
             {"disabled keystroke leaves a letter on", kEventKeyA, {kEventKeystroke}, {}, true},
             {"disabled custom event", kEventExit, {kEventExit}, {{Path("custom.wav"), kEventExit}}, false}}) {
        SCOPED_TRACE(c.Why);
        // Each case gets a new manager, so no sound still playing from the case before is counted
        // and the settings start afresh.
        FreeSoundManager();
        CreateSoundManager();
        TSoundManager& m = *SoundManager();
        m.Settings.SchemeFile = scheme;
        m.Settings.DisabledEvents = c.Disabled;
        m.Settings.Overrides = c.Overrides;
        PlayEvent(c.Event);
        // Fatal on a mismatch, because the next check reads the first playing sound.
        ASSERT_EQ(m.PlayingCount(), c.Heard ? 1 : 0);
        if (c.Heard) {
            // The sound carries the event that was asked for: letter A played through the
            // keystroke override is still listed as letter A.
            EXPECT_EQ(m.PlayingSounds[0]->EventId, c.Event);
        }
    }
}

TEST_F(SoundsTest, SixSoundsAtOnceAndTheirExceptions) {
    // Ten seconds is far longer than the test runs, so no sound ends on its own and the counts
    // below depend only on what was started or refused.
    const std::vector<uint8_t> longWave = MakeWave({.DataBytes = 80000}); // 10 s
    const std::string scheme = WriteScheme("s.qsn", {{"TYPE_DEFAULTKEY", longWave}, {"AUTOSAVE", longWave}});
    CreateSoundManager();
    TSoundManager& m = *SoundManager();
    m.Settings.SchemeFile = scheme;
    for (int i = 0; i < 6; ++i)
        PlayEvent(kEventKeystroke);
    ASSERT_EQ(m.PlayingCount(), 6);
    size_t size = 0;
    // The manager's scheme is there to be asked only because the plays above have loaded it.
    const uint8_t* wave = m.Scheme->GetWave(kEventKeystroke, size);
    // PlaySample is called directly for its result, which PlayEvent is not asked for here.
    EXPECT_FALSE(m.PlaySample({}, wave, kEventKeystroke, size)) << "a seventh keystroke is dropped";
    EXPECT_EQ(m.PlayingCount(), 6);
    // Autosave is exempt from the limit of six but never overlaps itself: its first play raises
    // the count to 7, its second changes nothing.
    PlayEvent(kEventAutoSave);
    EXPECT_EQ(m.PlayingCount(), 7) << "a seventh safeguard sound still starts";
    PlayEvent(kEventAutoSave);
    EXPECT_EQ(m.PlayingCount(), 7) << "it does not restart while it plays";
    EXPECT_EQ(m.NoRestartEvent, 0) << "the one-shot request is spent";
    // The end-of-line warning starts with seven sounds playing, so the limit does not hold it back
    // either. It would be refused here if the request left by the autosave event were still
    // pending.
    EXPECT_TRUE(m.PlaySample({}, wave, kEventEndOfLineWarning, size));
    EXPECT_EQ(m.PlayingCount(), 8) << "a refused restart leaves the next event's sound alone";
}

TEST_F(SoundsTest, NestedDisablingAndTheShortSoundEnds) {
    const std::string scheme = WriteScheme("s.qsn", {{"START", MakeWave({.DataBytes = 80})}}); // 10 ms
    CreateSoundManager();
    TSoundManager& m = *SoundManager();
    m.Settings.SchemeFile = scheme;
    // Disabling is counted: after two calls one enabling is not enough, and sounds return only
    // with the second.
    m.DisableSounds();
    m.DisableSounds();
    m.EnableSounds();
    PlayEvent(kEventStart);
    // A sound asked for while disabled is dropped, not saved up; the count after the next play is
    // 1, not 2.
    EXPECT_EQ(m.PlayingCount(), 0);
    m.EnableSounds();
    const auto before = std::chrono::steady_clock::now();
    PlayEvent(kEventStart);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(100)) << "never blocks";
    EXPECT_EQ(m.PlayingCount(), 1);
    // Six times the length of the sound, which leaves room for a slow machine; a looping sound
    // would still be counted.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(m.PlayingCount(), 0) << "played once, not looped";
}

// Two messages come in turn: the plugin reader reports the file, then a question asks what to do
// with the setting. Yes keeps the path and No clears it. Both answers leave the manager loaded
// with a valid scheme, so playing can go on.
TEST_F(SoundsTest, InvalidSchemeAsksWhetherToKeepIt) {
    WriteFile(m_dir / "bad.qsn", {1, 2, 3, 4, 5});
    for (uint16_t answer : {kResultYes, kResultNo}) {
        SCOPED_TRACE(answer);
        m_answer = answer;
        m_messages.clear();
        FreeSoundManager();
        CreateSoundManager();
        TSoundManager& m = *SoundManager();
        m.Settings.SchemeFile = Path("bad.qsn");
        PlayEvent(kEventStart);
        // Fatal on a mismatch, because both messages are indexed below.
        ASSERT_EQ(m_messages.size(), 2u);
        EXPECT_EQ(m_messages[0], "File \"" + Path("bad.qsn") + "\" is not a valid data plugin");
        EXPECT_NE(m_messages[1].find("is corrupted, or is not a valid data plugin"), std::string::npos);
        EXPECT_EQ(m.Settings.SchemeFile.empty(), answer == kResultNo);
        EXPECT_TRUE(m.Loaded && m.Scheme && m.Scheme->Valid()) << "an empty scheme takes its place";
    }
}

TEST_F(SoundsTest, WithoutAManagerNothingIsHeardButTheEventIsRecorded) {
    FreeSoundManager();
    // The record is kept apart from the manager and also holds events played by earlier tests in
    // the same process.
    ClearPlayedEvents();
    PlayEvent(kEventStart);
    EXPECT_EQ(PlayedEvents(), std::vector<int32_t>{kEventStart});
}

TEST_F(SoundsTest, MessageSoundsComeFromTheThemeWithQuestionFallingBack) {
    fs::create_directories(m_dir / "theme");
    // One zero byte is enough, since only the file's name is looked up and nothing is decoded.
    WriteFile(m_dir / "theme" / "dialog-warning.oga", {0});
    platform::SetSoundThemeFolders({(m_dir / "theme").string()});
    EXPECT_EQ(SystemSoundFile(kSoundExclamation), (m_dir / "theme" / "dialog-warning.oga").string());
    // The theme has no question sound, so the warning sound stands in for it. The error sound has
    // no such substitute and gives an empty name.
    EXPECT_EQ(SystemSoundFile(kSoundQuestion), (m_dir / "theme" / "dialog-warning.oga").string());
    EXPECT_EQ(SystemSoundFile(kSoundHand), "") << "no error sound: silent";
}

// One test on the machine's own device, where there is one.
TEST(SoundDeviceTest, ASoundPlaysOnTheRealDevice) {
    // This test does not use the fixture, so it selects the real device itself.
    platform::SetSilentAudio(false);
    if (!platform::AudioDeviceAvailable())
        GTEST_SKIP() << "Qt reports no audio output on this machine";
    // At 8000 bytes a second this lasts a tenth of a second, long enough to be still playing when
    // asked right after Play.
    std::vector<uint8_t> wave = MakeWave({.DataBytes = 800});
    TAudioStream stream;
    stream.LoadFromMemory(wave.data(), wave.size());
    ASSERT_TRUE(stream.HasBuffer());
    stream.Play();
    EXPECT_TRUE(stream.Playing());
}

} // namespace
