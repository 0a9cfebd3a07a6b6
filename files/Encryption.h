#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The program's one cipher object: two chained PC1 stream ciphers that
// encipher the body of encrypted documents, the keyed 16-byte hash that
// derives their keys, a running check value of the clear text, and the
// scrambling of passwords kept in memory under a key of the current run.

using TBlock16 = std::array<uint8_t, 16>;

// The clear header: the signature and the two enciphered salts.
constexpr size_t kEncryptionHeaderSize = 42;
constexpr size_t kEncryptedSignatureSize = 10;
// The clear start of every encrypted document.
constexpr char kEncryptedSignature[kEncryptedSignatureSize + 1] = "987D Ttcad";
// Rounds of hashing that turn a password into its key.
constexpr int32_t kPasswordHashRounds = 2048;

// One PC1 cipher stream: its 128-bit key and its two running words.
struct TPc1Context {
    TBlock16 Key{};
    uint16_t X = 0;
    uint16_t S = 0;

    // The keystream byte of the next step; the key is not mixed.
    uint8_t NextKeystreamByte();
    // Every key byte takes the clear byte of this stream.
    void MixKey(uint8_t clear);
    void Reset(const TBlock16& key);
};

// Where the key setup of a save reports its progress; the defaults go to
// the main window's status bar and progress bar through the document
// shell services.
struct TEncryptionProgress {
    std::function<void(const std::string& text, int64_t total)> Start;
    std::function<void(int64_t done)> Advance;
    std::function<void()> End;
};
TEncryptionProgress& EncryptionProgress();
void ResetEncryptionProgress();

enum class TShowProgress : uint8_t { No, Yes };

class TEncryptionManager {
public:
    // The hash key decides the format: a file written under one hash key
    // opens only under the same one. The default constructor takes the
    // program's built-in key.
    TEncryptionManager();
    explicit TEncryptionManager(const TBlock16& hashKey);

    void AddEntropy(uint8_t value);

    void Hash16(const uint8_t* bytes, size_t count, uint8_t* out);
    TBlock16 Hash16(std::string_view bytes);

    // In place; the bytes must come in order, in blocks of any size.
    void EncipherBlock(uint8_t* bytes, size_t count);
    void DecipherBlock(uint8_t* bytes, size_t count);

    // Key setup of a document: the 42 header bytes out (signature and the
    // two enciphered salts) for a save; for an opening the bytes that begin
    // with the header, whose salts are deciphered in place.
    void PrepareEncryption(uint8_t* header, std::string_view password, TShowProgress show);
    void PrepareDecryption(uint8_t* bytes, std::string_view password);

    // A scrambled or unscrambled copy of the same length under the run key.
    // Both reset the cipher streams and move the check register: never
    // between a key setup and the end of a document's body.
    std::string EncryptString(std::string_view text);
    std::string DecryptString(std::string_view text);

    const TBlock16& CheckRegister() const { return m_check; }
    // The trailer of a body: the hash of the check register, which also
    // becomes the check register, in clear.
    TBlock16 FinishCheckRegister();

    const TBlock16& HashKey() const { return m_hashKey; }
    const TPc1Context& ContextA() const { return m_a; }
    const TPc1Context& ContextB() const { return m_b; }

private:
    void TakeStartupMaterial();
    void SetRunKey();
    TBlock16 PasswordKey(std::string_view password, TShowProgress show);
    void ResetCheckRegister();

    // Fields in the order of the design: the two contexts, the check
    // position, the entropy pool, the start-up material, the check register.
    TPc1Context m_a;
    TPc1Context m_b;
    uint8_t m_checkPos = 0;
    std::array<uint8_t, 32> m_pool{};
    uint8_t m_poolPos = 0;
    TBlock16 m_startup{};
    TBlock16 m_check{};
    TBlock16 m_hashKey{};
};

// The single manager, made on first use.
TEncryptionManager& GetEncryptionManager();

// The built-in hash key of the program's resources.
TBlock16 BuiltInHashKey();

// Fills the bytes from the system's random source.
void FillRandomBytes(uint8_t* bytes, size_t count);

// Clears the text's bytes in a way the compiler keeps, then empties it: for
// copies of a password in clear.
void WipeString(std::string& text);
