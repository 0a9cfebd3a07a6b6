#pragma once

#include "files/Encryption.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

class TDoc;
class TSecretText;

// Format 4, the encrypted document (".cod"): the clear signature, two salts
// enciphered under the password key, the enciphered RTF body and an
// enciphered trailer, the hash of the check register after the body.

constexpr int32_t kEncryptedDocumentFormat = 4;
constexpr size_t kEncryptedTrailerSize = 16;
// Header and trailer: a file must be longer than this to be an encrypted document.
constexpr uint64_t kEncryptedEnvelopeSize = kEncryptionHeaderSize + kEncryptedTrailerSize;
// Chunks in which a whole file is read back for its check.
constexpr size_t kCheckChunkSize = 16384;

// True when the first bytes are the signature and the file is longer than
// header and trailer together.
bool ProbeEncryptedDocument(const uint8_t* bytes, size_t count, uint64_t fileSize);

// --- Passwords in memory --------------------------------------------------------

// Stores the scrambled form of a password typed in clear.
void ScramblePassword(std::string_view clear, TSecretText& scrambled);

// A password in clear for the moment of a key setup; its bytes are wiped
// when it goes.
class TClearPassword {
public:
    explicit TClearPassword(const TSecretText& scrambled);
    ~TClearPassword();
    TClearPassword(const TClearPassword&) = delete;
    TClearPassword& operator=(const TClearPassword&) = delete;
    std::string_view View() const { return m_text; }

private:
    std::string m_text;
};

// The password that the opening dialog remembers for other documents, and
// the one the saving dialog suggests; both scrambled, for the run only.
TSecretText& RememberedOpeningPassword();
TSecretText& RememberedSavingPassword();

// --- Writing --------------------------------------------------------------------

// The key setup of a save: the 42 header bytes, written clear; every later
// byte goes through the manager's EncipherBlock.
void MakeEncryptedHeader(const TSecretText& scrambledPassword, uint8_t* header);
// The trailer in clear, to be enciphered like the body after it.
TBlock16 MakeEncryptedTrailer();

// An encrypted document under the empty password is open to anyone: every
// save refuses it. True, after saying so, when the password is empty.
bool RefuseSavingWithoutPassword(const TSecretText& scrambledPassword, const std::string& fileName);

// The whole container of a body.
std::vector<uint8_t> EncryptDocumentBytes(std::span<const uint8_t> body, const TSecretText& scrambledPassword);

// What tests hook into a save: runs on the written file before its check.
struct TEncryptedSaveHooks {
    std::function<void(int fd, const std::string& writtenFile)> AfterWrite;
};
TEncryptedSaveHooks& EncryptedSaveHooks();

// Writes the container beside the target, checks the written file and only
// then puts it in the target's place. 0 saved; 2 failed (the error was
// shown, the target is as it was and nothing is left beside it).
int32_t SaveEncryptedFile(const std::string& fileName, std::span<const uint8_t> body,
                          const TSecretText& scrambledPassword);
// The same with the document's password; a save that counts leaves the
// document unmodified, a failed one leaves it as it was.
int32_t SaveEncryptedDocument(TDoc& doc, const std::string& fileName, std::span<const uint8_t> body);

// --- Opening --------------------------------------------------------------------

// What reading an encrypted file through shows.
enum class TEncryptedCheck {
    Valid,
    // The trailer does not match and nothing shows that the password fits.
    WrongPassword,
    // The container is damaged: too short for header and trailer, shorter
    // than its size said while it was read, or its body deciphers to RTF
    // (so the password fits) and the trailer still does not match.
    Damaged,
    // A read error that the user cancelled.
    ReadCancelled,
};

// Reads the open file through and compares its trailer. The file's own
// position is left alone.
TEncryptedCheck VerifyEncryptedFile(int fd, const std::string& fileName, const TSecretText& scrambledPassword);
// True only when the file verifies.
bool CheckEncryptedFile(int fd, const std::string& fileName, const TSecretText& scrambledPassword);

// What the password loop needs of the document registry.
struct TEncryptedOpenServices {
    // The scrambled password that an open Save As dialog holds for this exact
    // file name; false when there is none.
    std::function<bool(const std::string& fileName, TSecretText& scrambled)> SaveAsPassword;
    // The password dialog; true with the typed password, scrambled, on OK.
    std::function<bool(TSecretText& scrambled)> AskPasswordForOpening;
};
TEncryptedOpenServices& EncryptedOpenServices();
void ResetEncryptedOpenServices();

// The password loop of an opening: finds a password under which the file
// verifies (remembered, else asked), keeps it scrambled in the document and
// sets the keys up from the header at the start of the buffer (its salts
// are deciphered in place; the body starts at byte 42). Raises EAbort when
// no valid password was found; a damaged file, or a password that cannot
// be asked for, is reported before.
void AskPasswordAndVerify(TDoc& doc, int fd, const std::string& fileName, uint8_t* buffer, size_t length);

// --- Joining the open and save drivers --------------------------------------------

struct TDocReadContext;
struct TDocWriteContext;

// Before the writer's first byte: the 42 header bytes of the document's
// password, which the output layer leaves clear.
void WriteEncryptedHeader(TDocWriteContext& context);
// After the body: the trailer, flushed, so that it is enciphered like the body.
void WriteEncryptedTrailer(TDocWriteContext& context);

// The password loop and deciphering of the chunk at file offset 0 from byte
// 42 on; false when the user gave up.
bool StartDeciphering(TDocReadContext& context);
// The later chunks of an opened file, and the body of one being written.
void DecipherDocumentBlock(uint8_t* bytes, int32_t count);
void EncipherDocumentBlock(uint8_t* bytes, int32_t count);
// Reads the written container back; false when it does not verify.
bool CheckWrittenEncryptedFile(TDoc& doc, const std::string& fileName);
