/*
 * Enciphers and deciphers document bodies with two PC1 streams in series and derives their keys
 * with a keyed hash built on the same cipher. A password is hashed repeatedly into a key that
 * covers only the two header salts; the salts in clear then start the body's streams. A caller
 * runs PrepareEncryption or PrepareDecryption, passes the body through EncipherBlock or
 * DecipherBlock in order, then calls FinishCheckRegister. Strings in memory borrow the same
 * streams and check register under a key of the run.
 */
#include "files/Encryption.h"

#include "document/DocWindowServices.h"
#include "foundation/base/DateTime.h"
#include "foundation/system/ProgramLocation.h"
#include "foundation/system/Resources.h"
#include "platform/Cursor.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <sys/random.h>
#include <sys/statvfs.h>
#include <time.h>

// --- PC1 ---------------------------------------------------------------------

uint8_t TPc1Context::NextKeystreamByte() {
    uint16_t w = static_cast<uint16_t>(Key[0] << 8 | Key[1]);
    uint16_t t = 0;
    for (int i = 0; i < 8; ++i) {
        if (i > 0)
            w = static_cast<uint16_t>(w ^ (Key[2 * i] << 8 | Key[2 * i + 1]));
        // X needs S as the previous step left it; S is overwritten just below.
        const uint16_t oldS = S;
        X = static_cast<uint16_t>(oldS + static_cast<uint16_t>(X + i) * 0x4E35u + w * 0x015Au);
        S = static_cast<uint16_t>(w * 0x015Au);
        w = static_cast<uint16_t>(w * 0x4E35u + 1);
        t ^= static_cast<uint16_t>(X ^ w);
    }
    return static_cast<uint8_t>((t >> 8) ^ (t & 0xFF));
}

// Since the clear byte changes the whole key, each later keystream byte depends on the clear text
// so far. Deciphering must therefore pass the recovered byte, not the enciphered one.
void TPc1Context::MixKey(uint8_t clear) {
    for (uint8_t& k : Key)
        k ^= clear;
}

void TPc1Context::Reset(const TBlock16& key) {
    Key = key;
    X = 0;
    S = 0;
}

namespace {

// The same cipher stream held in registers, for the hash: the key as its
// eight 16-bit words (word i is key bytes 2i and 2i + 1, the first high),
// four to a 64-bit lane. A key setup runs some 360,000 steps, none of which
// then touches memory.
class TPc1Registers {
public:
    explicit TPc1Registers(const TBlock16& key) {
        for (int lane = 0; lane < 2; ++lane) {
            uint64_t words = 0;
            for (int i = 3; i >= 0; --i)
                words = words << 16 | static_cast<uint64_t>(key[8 * lane + 2 * i] << 8 | key[8 * lane + 2 * i + 1]);
            m_words[lane] = words;
        }
    }

    uint8_t NextKeystreamByte() {
        uint16_t t = 0;
        uint16_t w = 0;
        for (int i = 0; i < 8; ++i) {
            // With w at 0, step 0 simply loads word 0. Step 6 takes lane 1 shifted by 32, which is
            // key bytes 12 and 13.
            w = static_cast<uint16_t>(w ^ static_cast<uint16_t>(m_words[i >> 2] >> (16 * (i & 3))));
            const uint16_t oldS = m_s;
            m_x = static_cast<uint16_t>(oldS + static_cast<uint16_t>(m_x + i) * 0x4E35u + w * 0x015Au);
            m_s = static_cast<uint16_t>(w * 0x015Au);
            w = static_cast<uint16_t>(w * 0x4E35u + 1);
            t ^= static_cast<uint16_t>(m_x ^ w);
        }
        return static_cast<uint8_t>((t >> 8) ^ (t & 0xFF));
    }

    // Every key byte takes the clear byte, whichever word it is in.
    void MixKey(uint8_t clear) {
        // The product repeats the byte in all eight places without carries: 0x5A gives
        // 0x5A5A5A5A5A5A5A5A.
        const uint64_t mask = clear * uint64_t{0x0101010101010101};
        m_words[0] ^= mask;
        m_words[1] ^= mask;
    }

private:
    uint64_t m_words[2];
    uint16_t m_x = 0;
    uint16_t m_s = 0;
};

} // namespace

// --- Progress ------------------------------------------------------------------

namespace {

TEncryptionProgress DefaultProgress() {
    TEncryptionProgress p;
    p.Start = [](const std::string& text, int64_t total) {
        DocShellServices().SetStatusText(text);
        DocShellServices().StartProgress(static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX)));
    };
    p.Advance = [](int64_t done) {
        DocShellServices().UpdateProgress(static_cast<int32_t>(std::min<int64_t>(done, INT32_MAX)));
    };
    p.End = [] { DocShellServices().SetStatusMode(0); };
    return p;
}

} // namespace

TEncryptionProgress& EncryptionProgress() {
    static TEncryptionProgress progress = DefaultProgress();
    return progress;
}

void ResetEncryptionProgress() { EncryptionProgress() = DefaultProgress(); }

// --- Manager -------------------------------------------------------------------

TBlock16 BuiltInHashKey() {
    const TResourceBlock block = LoadResourceData("HASHKEY", "ENCRYPTION");
    // Without its key the program could neither write nor read its own
    // encrypted files.
    if (!block.Data || block.Size != 16)
        throw std::logic_error("the built-in hash key is missing");
    TBlock16 key;
    std::memcpy(key.data(), block.Data, key.size());
    return key;
}

// getrandom may deliver fewer bytes than asked, so the loop moves on by what came until nothing is
// left. After a throw the buffer may be partly filled.
void FillRandomBytes(uint8_t* bytes, size_t count) {
    while (count > 0) {
        const ssize_t got = getrandom(bytes, count, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error("the system's random source failed");
        }
        bytes += got;
        count -= static_cast<size_t>(got);
    }
}

TEncryptionManager::TEncryptionManager() : TEncryptionManager(BuiltInHashKey()) {}

// The start-up material is taken once and not refreshed, so the run key stays the same for this
// object's life and strings scrambled early can still be read later.
TEncryptionManager::TEncryptionManager(const TBlock16& hashKey) : m_hashKey(hashKey) {
    TakeStartupMaterial();
}

void TEncryptionManager::TakeStartupMaterial() {
    const TDateTime now = Now();
    std::memcpy(m_startup.data(), &now, 8);
    const platform::TPoint cursor = platform::CursorPosition();
    const uint16_t x = static_cast<uint16_t>(cursor.X);
    const uint16_t y = static_cast<uint16_t>(cursor.Y);
    m_startup[8] = static_cast<uint8_t>(x);
    m_startup[9] = static_cast<uint8_t>(x >> 8);
    m_startup[10] = static_cast<uint8_t>(y);
    m_startup[11] = static_cast<uint8_t>(y >> 8);
    uint32_t freeBytes = 0;
    struct statvfs fs {};
    const std::string folder = ProgramFolder();
    // If the query fails, the four bytes stay 0 and construction goes on.
    if (statvfs(folder.empty() ? "/" : folder.c_str(), &fs) == 0)
        freeBytes = static_cast<uint32_t>(static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize);
    for (int i = 0; i < 4; ++i)
        m_startup[12 + i] = static_cast<uint8_t>(freeBytes >> (8 * i));
}

void TEncryptionManager::AddEntropy(uint8_t value) {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
    m_pool[m_poolPos] ^= static_cast<uint8_t>(value ^ static_cast<uint8_t>(ms));
    m_poolPos = static_cast<uint8_t>((m_poolPos + 1) % m_pool.size());
}

// The output may overlap the input, because the result is built in a local array and copied out
// last; PasswordKey and FinishCheckRegister depend on this. Empty input is allowed and leaves just
// the closing rounds.
void TEncryptionManager::Hash16(const uint8_t* bytes, size_t count, uint8_t* out) {
    // A stream of its own under the hash key: the running streams stay as
    // they are.
    TPc1Registers a(m_hashKey);
    uint8_t result[16] = {};
    size_t p = 0;
    // The bytes, then 160 rounds that mix in the result byte each replaces.
    for (size_t i = 0; i < count + 160; ++i) {
        // Read before the next line overwrites result[p]. A 16-byte input takes 176 steps, so 2048
        // rounds come to 360,448.
        const uint8_t mixed = i < count ? bytes[i] : result[p];
        result[p] = a.NextKeystreamByte();
        a.MixKey(mixed);
        p = (p + 1) % 16;
    }
    std::memcpy(out, result, 16);
}

TBlock16 TEncryptionManager::Hash16(std::string_view bytes) {
    TBlock16 out;
    Hash16(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out.data());
    return out;
}

// Two passes: stream A over the clear bytes, then stream B over A's output, which is the clear
// text B mixes in. The streams keep their state between calls, so 10 bytes in one call or as 4 and
// 6 give the same result.
void TEncryptionManager::EncipherBlock(uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const uint8_t clear = bytes[i];
        m_check[m_checkPos] ^= clear;
        m_checkPos = static_cast<uint8_t>((m_checkPos + 1) % 16);
        // The keystream byte comes before the mixing, since the other side knows the clear byte
        // only after using that keystream byte.
        bytes[i] = clear ^ m_a.NextKeystreamByte();
        m_a.MixKey(clear);
    }
    for (size_t i = 0; i < count; ++i) {
        const uint8_t clear = bytes[i];
        bytes[i] = clear ^ m_b.NextKeystreamByte();
        m_b.MixKey(clear);
    }
}

// Undoes the passes in reverse: B first, which restores A's output, then A. The check register
// takes the recovered clear bytes, so with the right key it ends equal to the one of the writing
// side.
void TEncryptionManager::DecipherBlock(uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        bytes[i] ^= m_b.NextKeystreamByte();
        m_b.MixKey(bytes[i]);
    }
    for (size_t i = 0; i < count; ++i) {
        const uint8_t clear = bytes[i] ^ m_a.NextKeystreamByte();
        bytes[i] = clear;
        m_a.MixKey(clear);
        m_check[m_checkPos] ^= clear;
        m_checkPos = static_cast<uint8_t>((m_checkPos + 1) % 16);
    }
}

void TEncryptionManager::ResetCheckRegister() {
    m_check.fill(0);
    m_checkPos = 0;
}

TBlock16 TEncryptionManager::PasswordKey(std::string_view password, TShowProgress show) {
    TBlock16 h = Hash16(password);
    const bool progress = show == TShowProgress::Yes;
    if (progress)
        EncryptionProgress().Start("Initializing encryption ...", kPasswordHashRounds);
    for (int32_t i = 1; i <= kPasswordHashRounds; ++i) {
        Hash16(h.data(), h.size(), h.data());
        if (progress)
            EncryptionProgress().Advance(i);
    }
    if (progress)
        EncryptionProgress().End();
    return h;
}

void TEncryptionManager::PrepareEncryption(uint8_t* header, std::string_view password, TShowProgress show) {
    std::memcpy(header, kEncryptedSignature, kEncryptedSignatureSize);
    // Each salt hashes fresh bytes of the system's random source, so that no
    // two files share a keystream even when nobody has typed yet.
    for (int half = 0; half < 2; ++half) {
        uint8_t fresh[16];
        FillRandomBytes(fresh, sizeof fresh);
        Hash16(fresh, sizeof fresh, header + 10 + 16 * half);
    }
    TBlock16 key = PasswordKey(password, show);
    m_a.Reset(key);
    m_b.Reset(key);
    key.fill(0);
    TBlock16 salt1, salt2;
    // Kept in clear before the enciphering in place below; the body streams start from them.
    std::memcpy(salt1.data(), header + 10, 16);
    std::memcpy(salt2.data(), header + 26, 16);
    // The second salt continues the streams where the first left them, so PrepareDecryption must
    // take them in the same order.
    EncipherBlock(header + 10, 16);
    EncipherBlock(header + 26, 16);
    m_a.Reset(salt1);
    m_b.Reset(salt2);
    // The salts have passed through the check register too; clearing it leaves the body alone to
    // be counted.
    ResetCheckRegister();
}

// A wrong password is not noticed here: it yields different salts, and the body then deciphers to
// meaningless bytes.
void TEncryptionManager::PrepareDecryption(uint8_t* bytes, std::string_view password) {
    TBlock16 key = PasswordKey(password, TShowProgress::No);
    m_a.Reset(key);
    m_b.Reset(key);
    key.fill(0);
    DecipherBlock(bytes + 10, 16);
    DecipherBlock(bytes + 26, 16);
    TBlock16 salt1, salt2;
    std::memcpy(salt1.data(), bytes + 10, 16);
    std::memcpy(salt2.data(), bytes + 26, 16);
    m_a.Reset(salt1);
    m_b.Reset(salt2);
    ResetCheckRegister();
}

// Call it once, after the last body block: a second call would hash the hash and return another
// value.
TBlock16 TEncryptionManager::FinishCheckRegister() {
    Hash16(m_check.data(), m_check.size(), m_check.data());
    return m_check;
}

// Restarting both streams for each string makes it readable on its own, whatever was scrambled
// before it.
void TEncryptionManager::SetRunKey() {
    TBlock16 key;
    Hash16(m_startup.data(), m_startup.size(), key.data());
    m_a.Reset(key);
    m_b.Reset(key);
}

std::string TEncryptionManager::EncryptString(std::string_view text) {
    SetRunKey();
    std::string copy(text);
    EncipherBlock(reinterpret_cast<uint8_t*>(copy.data()), copy.size());
    return copy;
}

std::string TEncryptionManager::DecryptString(std::string_view text) {
    SetRunKey();
    std::string copy(text);
    DecipherBlock(reinterpret_cast<uint8_t*>(copy.data()), copy.size());
    return copy;
}

void WipeString(std::string& text) {
    volatile char* p = text.data();
    // The wipe must precede clear(), which sets the size this loop runs by to 0.
    for (size_t i = 0; i < text.size(); ++i)
        p[i] = 0;
    text.clear();
}

TEncryptionManager& GetEncryptionManager() {
    static std::unique_ptr<TEncryptionManager> manager = std::make_unique<TEncryptionManager>();
    return *manager;
}
