/*
 * Enciphers a document into a container of header, body and trailer, and finds the password that
 * opens one. A save either builds the whole container in memory, in SaveEncryptedFile, or streams
 * it through WriteEncryptedHeader, EncipherDocumentBlock and WriteEncryptedTrailer. An opening
 * starts in StartDeciphering, which verifies the complete file under a password before deciphering
 * the first chunk; DecipherDocumentBlock takes the later ones. Both directions share the
 * encryption manager, whose state advances with the bytes, so key setup comes first and the blocks
 * must follow in file order.
 */
#include "files/EncryptedDocument.h"

#include "document/Document.h"
#include "document/Pagination.h"
#include "files/FileServices.h"
#include "files/OpenDriver.h"
#include "files/OutputWriter.h"
#include "files/PasswordDialogs.h"
#include "foundation/base/Errors.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/ui/MessageBoxes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string WithName(const char* text, const std::string& name) {
    std::string s = text;
    // Only the first placeholder is replaced, so a file name that itself contains "%s" is inserted
    // as it stands; a text without one comes back unchanged.
    const size_t at = s.find("%s");
    if (at != std::string::npos)
        s.replace(at, 2, name);
    return s;
}

// Retry and Cancel; true for Retry.
bool AskRetry(const char* text, const std::string& name) {
    return ShowMessageBox(WithName(text, name), kMsgError, kButtonsCancelRetry) == kResultRetry;
}

// A failed fstat gives 0, which VerifyEncryptedFile then treats as a file too short to hold header
// and trailer.
uint64_t OpenFileSize(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || st.st_size < 0)
        return 0;
    return static_cast<uint64_t>(st.st_size);
}

enum class TReadResult { Done, EndedEarly, Cancelled };

// Reads exactly count bytes at the offset, asking again after an error. A
// file that ends early fails without a question: it is damaged, and trying
// again would not make it longer.
TReadResult ReadAt(int fd, uint8_t* bytes, size_t count, uint64_t offset, const std::string& name) {
    size_t got = 0;
    while (got < count) {
        // A short read is continued, not failed: if 10000 of 16384 bytes arrive, the next turn
        // asks for 6384 bytes at offset + 10000. Using pread leaves the descriptor's own position
        // where the caller had it.
        const ssize_t n = pread(fd, bytes + got, count - got, static_cast<off_t>(offset + got));
        if (n > 0) {
            got += static_cast<size_t>(n);
            continue;
        }
        if (n == 0)
            return TReadResult::EndedEarly;
        if (errno == EINTR)
            continue;
        if (!AskRetry("Error reading file \"%s\".", name))
            return TReadResult::Cancelled;
    }
    return TReadResult::Done;
}

bool WriteAll(int fd, const uint8_t* bytes, size_t count) {
    size_t done = 0;
    while (done < count) {
        // Positions count from the start of the file, not from the descriptor's position, so
        // calling this again after a failure overwrites the partial output instead of appending to
        // it.
        const ssize_t n = pwrite(fd, bytes + done, count - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

void StartProgress(const std::string& text, int64_t total) {
    if (!BatchConversionRunning())
        EncryptionProgress().Start(text, total);
}

void EndProgress() {
    if (!BatchConversionRunning())
        EncryptionProgress().End();
}

TEncryptedOpenServices DefaultOpenServices() {
    TEncryptedOpenServices s;
    // By default no Save As password is found, so opening falls through to the remembered password
    // or the dialog.
    s.SaveAsPassword = [](const std::string&, TSecretText&) { return false; };
    s.AskPasswordForOpening = [](TSecretText& scrambled) { return AskPasswordForOpening(scrambled); };
    return s;
}

// Meant for results other than Done; an early end of the file counts as damage, since size and
// content disagree.
TEncryptedCheck CheckOf(TReadResult r) {
    return r == TReadResult::Cancelled ? TEncryptedCheck::ReadCancelled : TEncryptedCheck::Damaged;
}

constexpr const char* kOpenFailed = "Error opening document \"%s\".";
constexpr const char* kNoPrompt =
    "The password of the encrypted document \"%s\" cannot be asked for: there is no display to show the "
    "password dialog on.";

constexpr const char* kCrcFailed =
    "CRC check failed. The \"%s\" file might be corrupted.\rQuillane will most likely be unable to open "
    "this document with your original password.\r\rWe strongly recommend that you resave this file under "
    "another document format.";

} // namespace

bool ProbeEncryptedDocument(const uint8_t* bytes, size_t count, uint64_t fileSize) {
    // With a header of 42 bytes and a trailer of 16, a file of 58 bytes is refused and one of 59
    // goes on to the signature test. The count guards the comparison against reading past the
    // bytes supplied.
    if (fileSize <= kEncryptedEnvelopeSize || count < kEncryptedSignatureSize)
        return false;
    return std::memcmp(bytes, kEncryptedSignature, kEncryptedSignatureSize) == 0;
}

// --- Passwords in memory --------------------------------------------------------

void ScramblePassword(std::string_view clear, TSecretText& scrambled) {
    std::string s = GetEncryptionManager().EncryptString(clear);
    scrambled.Assign(s);
    // The local string is one more copy of the scrambled password, so it is wiped once the text
    // has been assigned.
    WipeString(s);
}

TClearPassword::TClearPassword(const TSecretText& scrambled)
    : m_text(GetEncryptionManager().DecryptString(scrambled.Reveal())) {}

TClearPassword::~TClearPassword() { WipeString(m_text); }

TSecretText& RememberedOpeningPassword() {
    static TSecretText password;
    return password;
}

TSecretText& RememberedSavingPassword() {
    static TSecretText password;
    return password;
}

// --- Writing --------------------------------------------------------------------

void MakeEncryptedHeader(const TSecretText& scrambledPassword, uint8_t* header) {
    // Progress already showing is ended first, because the key setup is told to show its own
    // unless a batch conversion runs.
    EndProgress();
    const TClearPassword clear(scrambledPassword);
    GetEncryptionManager().PrepareEncryption(header, clear.View(),
                                             BatchConversionRunning() ? TShowProgress::No : TShowProgress::Yes);
}

TBlock16 MakeEncryptedTrailer() { return GetEncryptionManager().FinishCheckRegister(); }

std::vector<uint8_t> EncryptDocumentBytes(std::span<const uint8_t> body, const TSecretText& scrambledPassword) {
    // A body of 100 bytes gives 42 + 100 + 16 = 158 bytes. The vector has its final size from the
    // start, so the pointers taken into it below stay valid.
    std::vector<uint8_t> out(kEncryptionHeaderSize + body.size() + kEncryptedTrailerSize);
    MakeEncryptedHeader(scrambledPassword, out.data());
    TEncryptionManager& manager = GetEncryptionManager();
    if (!body.empty())
        std::memcpy(out.data() + kEncryptionHeaderSize, body.data(), body.size());
    // In the output buffer's chunks, as a writer flushes them.
    constexpr size_t kChunk = 65536;
    // A body of 100000 bytes goes through as 65536 and then 34464. VerifyEncryptedFile reads in
    // other chunk sizes, so the cipher must not depend on where blocks are split.
    for (size_t at = 0; at < body.size(); at += kChunk)
        manager.EncipherBlock(out.data() + kEncryptionHeaderSize + at, std::min(kChunk, body.size() - at));
    // Taken after the last body block and before the trailer itself is enciphered, matching the
    // reader, which copies the register before it deciphers the trailer.
    const TBlock16 trailer = MakeEncryptedTrailer();
    uint8_t* tail = out.data() + kEncryptionHeaderSize + body.size();
    std::memcpy(tail, trailer.data(), trailer.size());
    manager.EncipherBlock(tail, trailer.size());
    return out;
}

TEncryptedSaveHooks& EncryptedSaveHooks() {
    static TEncryptedSaveHooks hooks;
    return hooks;
}

bool RefuseSavingWithoutPassword(const TSecretText& scrambledPassword, const std::string& fileName) {
    if (!scrambledPassword.Empty())
        return false;
    ShowError(WithName("The encrypted document \"%s\" cannot be saved without a password.", fileName));
    return true;
}

int32_t SaveEncryptedFile(const std::string& fileName, std::span<const uint8_t> body,
                          const TSecretText& scrambledPassword) {
    // Tested before a file is created, so a refusal leaves nothing to undo.
    if (RefuseSavingWithoutPassword(scrambledPassword, fileName))
        return 2;
    const std::vector<uint8_t> bytes = EncryptDocumentBytes(body, scrambledPassword);

    // The new file is made beside the target, so that putting it in the
    // target's place is one rename on the same file system.
    std::string written;
    int fd = -1;
    for (;;) {
        // Built anew on each turn, because mkstemp writes into the pattern and needs the six X
        // characters in place.
        std::string pattern = fileName + ".XXXXXX";
        fd = mkstemp(pattern.data());
        if (fd >= 0) {
            written = pattern;
            break;
        }
        if (!AskRetry("Cannot create file \"%s\".", fileName))
            return 2;
    }
    // Valid only while the descriptor is open; after the close further down, a failed rename
    // removes the file by name alone.
    auto discard = [&] {
        close(fd);
        unlink(written.c_str());
    };

    // The target keeps its permissions; a new file gets the usual ones.
    struct stat target {};
    if (stat(fileName.c_str(), &target) == 0) {
        // mkstemp creates the file readable by its owner alone, so the mode has to be set. The
        // mask 07777 keeps the permission bits and drops the file type that st_mode also carries.
        fchmod(fd, target.st_mode & 07777);
    } else {
        // The process mask can be read only by setting it, so it is put back at once. A mask of
        // 022 gives a new file mode 0644.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }

    // fsync comes before the rename, so that the target's name is not given to data that has not
    // reached the disk. A retry writes the whole container again from offset 0.
    while (!WriteAll(fd, bytes.data(), bytes.size()) || fsync(fd) != 0) {
        if (!AskRetry("Error writing file \"%s\".", fileName)) {
            discard();
            return 2;
        }
    }
    if (EncryptedSaveHooks().AfterWrite)
        EncryptedSaveHooks().AfterWrite(fd, written);

    // Reads back through the same descriptor, before the target is touched. A read error that the
    // user cancels fails the save just as a mismatch does.
    if (!CheckEncryptedFile(fd, fileName, scrambledPassword)) {
        discard();
        ShowError(WithName(kCrcFailed, fileName));
        return 2;
    }
    close(fd);
    while (rename(written.c_str(), fileName.c_str()) != 0) {
        if (!AskRetry("Error writing file \"%s\".", fileName)) {
            unlink(written.c_str());
            return 2;
        }
    }
    return 0;
}

int32_t SaveEncryptedDocument(TDoc& doc, const std::string& fileName, std::span<const uint8_t> body) {
    const int32_t result = SaveEncryptedFile(fileName, body, doc.Password);
    if (result == 0)
        doc.SetModified(false);
    return result;
}

// --- Opening --------------------------------------------------------------------

TEncryptedCheck VerifyEncryptedFile(int fd, const std::string& fileName, const TSecretText& scrambledPassword) {
    const uint64_t size = OpenFileSize(fd);
    // Header and trailer must both be there before anything is read.
    if (size <= kEncryptedEnvelopeSize)
        return TEncryptedCheck::Damaged;
    StartProgress("CRC check ...", static_cast<int64_t>(size));
    // The destructor ends the progress on each way out, early returns and exceptions included.
    struct TEnd {
        ~TEnd() { EndProgress(); }
    } endProgress;

    uint8_t trailer[kEncryptedTrailerSize];
    const uint64_t bodyEnd = size - kEncryptedTrailerSize;
    // The trailer is fetched first but stays enciphered until the body has passed through the
    // manager, because the cipher works in file order.
    if (const TReadResult r = ReadAt(fd, trailer, sizeof trailer, bodyEnd, fileName); r != TReadResult::Done)
        return CheckOf(r);

    TEncryptionManager& manager = GetEncryptionManager();
    std::vector<uint8_t> buffer(kCheckChunkSize);
    uint64_t offset = 0;
    // Under any other password the body deciphers to noise; "{\rtf" at its
    // start shows that the password fits, so a wrong trailer is damage.
    bool bodyIsRtf = false;
    while (offset < bodyEnd) {
        // For a file of 20000 bytes the body ends at 19984, so the chunks are 16384 and 3600
        // bytes. The trailer is never part of a chunk.
        const size_t count = static_cast<size_t>(std::min<uint64_t>(kCheckChunkSize, bodyEnd - offset));
        if (const TReadResult r = ReadAt(fd, buffer.data(), count, offset, fileName); r != TReadResult::Done)
            return CheckOf(r);
        if (offset == 0) {
            // The first chunk holds the whole header: the body end lies past it.
            const TClearPassword clear(scrambledPassword);
            // The salts are deciphered in the buffer, not in the file, and what follows the header
            // is the first piece of the body.
            manager.PrepareDecryption(buffer.data(), clear.View());
            manager.DecipherBlock(buffer.data() + kEncryptionHeaderSize, count - kEncryptionHeaderSize);
            bodyIsRtf = StartsWithRtfSignature(buffer.data() + kEncryptionHeaderSize,
                                               static_cast<int32_t>(count - kEncryptionHeaderSize));
        } else {
            manager.DecipherBlock(buffer.data(), count);
        }
        offset += count;
        if (!BatchConversionRunning())
            EncryptionProgress().Advance(static_cast<int64_t>(offset));
    }

    // Copied before the trailer is deciphered, because the stored hash covers the register as it
    // stood right after the body.
    const TBlock16 kept = manager.CheckRegister();
    manager.DecipherBlock(trailer, sizeof trailer);
    TBlock16 expected;
    manager.Hash16(kept.data(), kept.size(), expected.data());
    if (std::memcmp(expected.data(), trailer, sizeof trailer) == 0)
        return TEncryptedCheck::Valid;
    // Reached only on a mismatch. The RTF signature decides whether another password is worth
    // trying.
    return bodyIsRtf ? TEncryptedCheck::Damaged : TEncryptedCheck::WrongPassword;
}

bool CheckEncryptedFile(int fd, const std::string& fileName, const TSecretText& scrambledPassword) {
    return VerifyEncryptedFile(fd, fileName, scrambledPassword) == TEncryptedCheck::Valid;
}

TEncryptedOpenServices& EncryptedOpenServices() {
    static TEncryptedOpenServices services = DefaultOpenServices();
    return services;
}

void ResetEncryptedOpenServices() { EncryptedOpenServices() = DefaultOpenServices(); }

void AskPasswordAndVerify(TDoc& doc, int fd, const std::string& fileName, uint8_t* buffer, size_t length) {
    // Key setup needs the complete header in the buffer. StartDeciphering also relies on this test
    // when it subtracts the header size from the buffer length, which would otherwise wrap around.
    if (length < kEncryptionHeaderSize) {
        ShowError(WithName(kOpenFailed, fileName));
        throw EAbort();
    }
    TEncryptedOpenServices& services = EncryptedOpenServices();
    // False when no password came: cancelled, or no way to ask.
    auto ask = [&] {
        try {
            return services.AskPasswordForOpening(doc.Password);
        } catch (const ENoPasswordPrompt&) {
            // A missing display is reported here and then ends the loop in the same way as a
            // cancelled dialog.
            ShowError(WithName(kNoPrompt, fileName));
            return false;
        }
    };

    bool remembered = false;
    if (doc.Password.Empty()) {
        TSecretText saveAs;
        // A Save As password for this file name takes precedence over the remembered one, which is
        // used only when the option's lowest bit is set. A password already in the document skips
        // both and does not count as remembered.
        if (services.SaveAsPassword && services.SaveAsPassword(fileName, saveAs) && !saveAs.Empty()) {
            doc.Password.Assign(saveAs.Reveal());
            remembered = true;
        } else if ((Options().LoadSave.ReuseEncPass & 1) && !RememberedOpeningPassword().Empty()) {
            doc.Password.Assign(RememberedOpeningPassword().Reveal());
            remembered = true;
        }
    }

    const int64_t fileSize = static_cast<int64_t>(OpenFileSize(fd));
    bool valid = false;
    for (;;) {
        if (doc.Password.Empty() && !ask())
            break;
        // Verification shows its own progress, so the loading progress is ended before it and
        // started again afterwards.
        EndProgress();
        const TEncryptedCheck check = VerifyEncryptedFile(fd, fileName, doc.Password);
        StartProgress(WithName("Loading document \"%s\" ...", fileName), fileSize);
        valid = check == TEncryptedCheck::Valid;
        if (valid || check == TEncryptedCheck::ReadCancelled)
            break;
        // Another password would not mend a damaged file.
        if (check == TEncryptedCheck::Damaged) {
            ShowError(WithName(kOpenFailed, fileName));
            break;
        }
        // A stored password that fails was not typed for this file, so the question is skipped
        // once and the dialog comes up directly.
        if (!remembered &&
            ShowMessageBox("Incorrect password. Would you like to try opening this encrypted document with "
                           "another password?",
                           kMsgConfirm, kButtonsYesNo) != kResultYes)
            break;
        // The empty password makes the next turn ask; clearing the flag makes a wrong answer there
        // lead to the question.
        doc.Password.Clear();
        remembered = false;
    }
    if (!valid) {
        doc.Password.Clear();
        throw EAbort();
    }
    const TClearPassword clear(doc.Password);
    // Verification left the manager at the end of the file, so the keys are set up again for
    // reading from the start. The buffer must still hold the header as stored, with its salts
    // enciphered.
    GetEncryptionManager().PrepareDecryption(buffer, clear.View());
}

// --- Joining the open and save drivers --------------------------------------------

void WriteEncryptedHeader(TDocWriteContext& context) {
    uint8_t header[kEncryptionHeaderSize];
    MakeEncryptedHeader(context.Doc->Password, header);
    WriteOutBytes(header, static_cast<int32_t>(sizeof header), context);
}

void WriteEncryptedTrailer(TDocWriteContext& context) {
    // Body bytes still waiting in the output buffer must be enciphered before the register is
    // hashed, or the trailer would not cover them.
    FlushOutputBuffer(context);
    const TBlock16 trailer = MakeEncryptedTrailer();
    WriteOutBytes(trailer.data(), static_cast<int32_t>(trailer.size()), context);
    FlushOutputBuffer(context);
}

bool StartDeciphering(TDocReadContext& c) {
    // A file source reads into the shared read buffer, which is ours to
    // decipher in place.
    auto* buffer = const_cast<uint8_t*>(c.Buffer);
    try {
        AskPasswordAndVerify(*c.Doc, c.Fd, c.Options->FileName, buffer, static_cast<size_t>(c.BufferLength));
    } catch (const EAbort&) {
        return false;
    }
    // A buffer of exactly 42 bytes leaves nothing to decipher here; the body then starts with the
    // next chunk.
    GetEncryptionManager().DecipherBlock(buffer + kEncryptionHeaderSize,
                                         static_cast<size_t>(c.BufferLength) - kEncryptionHeaderSize);
    return true;
}

void DecipherDocumentBlock(uint8_t* bytes, int32_t count) {
    // A negative count would turn into a huge size_t, so only positive ones are passed on.
    if (count > 0)
        GetEncryptionManager().DecipherBlock(bytes, static_cast<size_t>(count));
}

void EncipherDocumentBlock(uint8_t* bytes, int32_t count) {
    if (count > 0)
        GetEncryptionManager().EncipherBlock(bytes, static_cast<size_t>(count));
}

bool CheckWrittenEncryptedFile(TDoc& doc, const std::string& fileName) {
    const auto& afterWrite = EncryptedSaveHooks().AfterWrite;
    // Write access is requested only when a hook is set, since the hook may change the file; the
    // check itself only reads.
    const int fd = open(fileName.c_str(), (afterWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (afterWrite)
        afterWrite(fd, fileName);
    // The check sets the shared manager up anew, so the trailer must already have been enciphered
    // and written when this runs.
    const bool valid = CheckEncryptedFile(fd, fileName, doc.Password);
    close(fd);
    return valid;
}
