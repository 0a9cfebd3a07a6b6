/*
 * Takes a document from a file or a memory block to a finished model. OpenDocument sets up a
 * TDocReadContext, which StartFileSource fills with an open descriptor, the first chunk and the
 * settled format; then the reader of that format builds paragraphs, calling ReadNextChunk for more
 * bytes and the charge functions to stay within the memory budget. After the reader come the
 * closing steps, whose order matters: the file is adopted, the main text counted and its end
 * trimmed, the other stories appended, and the caret placed last. Failures the user or the budget
 * causes end in a false result, with the file closed and temporary files removed.
 */
#include "files/OpenDriver.h"

#include "document/Document.h"
#include "document/ParStream.h"
#include "editing/ListNumbers.h"
#include "files/DocumentFiles.h"
#include "files/EncryptedDocument.h"
#include "files/FileServices.h"
#include "files/FormatDetection.h"
#include "files/PlainText.h"
#include "files/PostLoad.h"
#include "files/RtfReader.h"
#include "files/WriteReader.h"
#include "foundation/base/Errors.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/Files.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/FileLocks.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The read buffer in force, or null for the shared one. The block belongs to a TFreshReadBuffer,
// not to this pointer.
TMemory* g_readBuffer = nullptr;

std::string WithName(const char* pattern, const std::string& name) { return FillMessage(pattern, {name}); }

bool AskRetry(const char* pattern, const std::string& name) {
    return ShowMessageBox(WithName(pattern, name), kMsgError, kButtonsCancelRetry) == kResultRetry;
}

bool Batch() { return FileServices().BatchConversion(); }

void EndProgress(bool completed) {
    if (!Batch())
        FileServices().EndProgress(completed);
}

// Opens a regular file without blocking on a FIFO or device, then clears the
// non-blocking mode; -1 with errno set otherwise.
int OpenRegularFile(const std::string& name, int access) {
    int fd = ::open(name.c_str(), access | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat st{};
    // The check is made on the open descriptor, so the file examined is the file that will be
    // read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        // Set after the close, which may change errno. TryOpenShared takes this value as a plain
        // failure and not as missing rights.
        errno = EINVAL;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Each failure has its own way on in OpenDocumentFile: a sharing violation leads to a copy, denied
// access to a read-only attempt, anything else to the retry question.
enum class TOpenOutcome { Opened, SharingViolation, AccessDenied, Failed };

// One attempt at opening the file for reading and writing, as a program
// that denies others write access would.
TOpenOutcome TryOpenShared(const std::string& name, bool readOnly, int& fd) {
    fd = OpenRegularFile(name, readOnly ? O_RDONLY : O_RDWR);
    if (fd < 0) {
        // A read-only file system counts as missing rights too, so such a file can still be opened
        // for reading.
        if (errno == EACCES || errno == EPERM || errno == EROFS)
            return TOpenOutcome::AccessDenied;
        return TOpenOutcome::Failed;
    }
    if (platform::IsFileLockedByOthers(name) || !platform::LockFileForReading(fd)) {
        ::close(fd);
        // The caller must not be left with the number of a descriptor that is already closed.
        fd = -1;
        return TOpenOutcome::SharingViolation;
    }
    return TOpenOutcome::Opened;
}

bool OpenDocumentFile(TDocReadContext& c) {
    TDoc& doc = *c.Doc;
    const std::string& name = c.Options->FileName;
    // Opening just for reading takes no lock and never makes a copy, so a file another program
    // holds is opened directly. The loop ends with a descriptor or with the user's cancel.
    while (c.Options->ReadingOnly) {
        const int fd = OpenRegularFile(name, O_RDONLY);
        if (fd >= 0) {
            c.Fd = fd;
            c.OpenedFileName = name;
            return true;
        }
        if (!AskRetry("Cannot open file \"%s\".", name))
            return false;
    }
    for (;;) {
        int fd = -1;
        TOpenOutcome outcome = TryOpenShared(name, false, fd);
        if (outcome == TOpenOutcome::Opened) {
            // The file is closed and opened again without write access. If that second attempt
            // fails, its outcome is handled by the branches below like that of a first one.
            if (FileServices().OpenReadOnlyRequested()) {
                ::close(fd);
                outcome = TryOpenShared(name, true, fd);
                if (outcome == TOpenOutcome::Opened)
                    doc.SetFlag(kFlagOpenedReadOnly, true);
            }
            if (outcome == TOpenOutcome::Opened) {
                c.Fd = fd;
                c.OpenedFileName = name;
                return true;
            }
        }
        if (outcome == TOpenOutcome::SharingViolation) {
            // In the silent cases the copy is made without asking.
            const bool ask = !doc.Flag(kFlagSilent) && !FileServices().SilentOpening() &&
                             !FileServices().ShutDownSwitch();
            if (ask && ShowOptionalMessage(WithName("File \"%s\" is used by another program. Make a copy?", name) +
                                               LockHolderNote(name),
                                           kMsgConfirm, 0) != kResultYes)
                return false;
            if (!CopyLockedFile(c))
                return false;
            // From here on the copy is the file being read, while Options->FileName still names
            // the locked one.
            fd = OpenRegularFile(c.CopyFileName, O_RDWR);
            if (fd < 0)
                return false;
            platform::LockFileForReading(fd);
            c.Fd = fd;
            c.OpenedFileName = c.CopyFileName;
            doc.SetFlag(kFlagOpenedFromCopy, true);
            return true;
        }
        if (outcome == TOpenOutcome::AccessDenied) {
            // Rights may be missing for writing only. If reading fails as well, the user is asked
            // whether to try again.
            if (TryOpenShared(name, true, fd) == TOpenOutcome::Opened) {
                c.Fd = fd;
                c.OpenedFileName = name;
                doc.SetFlag(kFlagOpenedReadOnly, true);
                return true;
            }
        }
        if (!AskRetry("Cannot open file \"%s\".", name))
            return false;
    }
}

// Can be called repeatedly, because Fd turns to -1. AdoptFile relies on this: once it has moved
// the descriptor out, the clean-up at the end of OpenDocument finds nothing to close.
void CloseContextFile(TDocReadContext& c) {
    if (c.Fd >= 0) {
        platform::UnlockFile(c.Fd);
        ::close(c.Fd);
        c.Fd = -1;
    }
}

// Removes the temporary copy and the unpacked folder, and forgets both so that a second call has
// nothing to do.
void CleanUp(TDocReadContext& c) {
    if (c.CopyMade) {
        ::unlink(c.CopyFileName.c_str());
        c.CopyMade = false;
    }
    if (!c.ZipFolder.empty()) {
        DeleteFolderTree(c.ZipFolder);
        c.ZipFolder.clear();
    }
}

// The end of a failed file opening.
void FailFileOpening(TDocReadContext& c) {
    CloseContextFile(c);
    CleanUp(c);
    EndProgress(false);
}

std::string ShortPath(const std::string& path) { return FileServices().ShortenPathForDisplay(path); }

// StartFileSource writes the settled format back to the options, so this is also true for a file
// whose encryption was detected.
bool IsEncryptedRequest(const TDocReadContext& c) { return c.Options->Format == kFormatEncrypted; }

// Reads count bytes at the file offset; fewer only at the file's end.
bool ReadAt(int fd, uint8_t* into, int32_t count, int64_t offset, int32_t& done) {
    done = 0;
    while (done < count) {
        ssize_t n = ::pread(fd, into + done, static_cast<size_t>(count - done), offset + done);
        if (n < 0) {
            // A read interrupted by a signal is simply repeated.
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            break;
        done += static_cast<int32_t>(n);
    }
    return true;
}

int32_t LastCharCode(const TPar& par) {
    const int32_t n = par.CharCount();
    // An empty paragraph gives -1, which no text byte can equal.
    return n == 0 ? -1 : par.PlainText().Data()[n - 1];
}

// Removes the last character item of the stream when it is the given
// special code's item, with the text byte.
void DropTrailingCharItem(TPar& par) {
    TStreamElement item;
    int32_t end = par.Stream.Size();
    // Zero-width items behind the character stay where they are.
    while (ItemBefore(par.Stream, end, item)) {
        if (IsCharacterKind(item.Kind)) {
            par.Stream.Delete(item.Offset, kItemSize);
            break;
        }
        end = item.Offset;
    }
    par.StreamChanged();
}

void EndWithParagraphMark(TPar& par) {
    // A section break at the end is replaced by the mark, not followed by it.
    if (LastCharCode(par) == kCodeSectionBreak)
        DropTrailingCharItem(par);
    AppendObjectRecord(par.Stream, kItemSpecialChar, kCodeParEnd);
    par.StreamChanged();
}

void ApplyTemplate(TDocReadContext& c) {
    TDoc& doc = *c.Doc;
    // Getting the template may mean reading another document. With a buffer of its own, that can't
    // overwrite the first chunk of this one, which the reader hasn't used yet.
    TFreshReadBuffer fresh;
    // The second argument receives who owns the document; FreeTemplate deletes it only when the
    // registry doesn't.
    c.TemplateDoc = FileServices().TemplateDocument(doc.DocFormat, c.TemplateOwnedByRegistry);
    if (!c.TemplateDoc)
        return;
    if (!Batch())
        DocShellServices().SetStatusText(WithName("Loading document \"%s\" ...", ShortPath(c.Options->FileName)));
    TDoc& tmpl = *c.TemplateDoc;
    doc.Styles->Assign(*tmpl.Styles);
    if (tmpl.SectionCount() > 0 && doc.SectionCount() > 0)
        doc.SectionRanges().front()->AssignFormat(*tmpl.SectionRanges().front());
    doc.Zoom = tmpl.Zoom;
    doc.ZoomKind = tmpl.ZoomKind;
}

void FreeTemplate(TDocReadContext& c) {
    if (c.TemplateDoc && !c.TemplateOwnedByRegistry)
        delete c.TemplateDoc;
    c.TemplateDoc = nullptr;
}

bool RunReader(TDocReadContext& c) {
    TFileServices& s = FileServices();
    // Encrypted files share the RTF reader because ReadNextChunk has already deciphered the bytes
    // it hands out.
    switch (c.Doc->DocFormat) {
    case kFormatRtf:
    case kFormatEncrypted: return ReadRtf(c);
    case kFormatWordDoc: return s.ReadWordDoc(c);
    case kFormatDocx: return s.ReadDocx(c);
    case kFormatOdt: return s.ReadOdt(c);
    case kFormatWrite: return ReadWriFile(c);
    default: return ReadPlainText(c);
    }
}

// The three page settings that hold for the whole document.
void UnifyDocumentWideSettings(TDoc& doc) {
    // The readers add sections without updating the ranges, so the list is built anew before it is
    // used.
    doc.RebuildSectionRanges();
    const auto& sections = doc.SectionRanges();
    if (sections.empty())
        return;
    const TSection& first = *sections.front();
    for (size_t i = 1; i < sections.size(); ++i) {
        sections[i]->PageParams.MirrorMargins = first.PageParams.MirrorMargins;
        sections[i]->PageParams.DifferentOddEven = first.PageParams.DifferentOddEven;
        const bool atEnd = first.Endnotes.Position == kNotesEndOfDocument;
        // Only the choice between the document's end and any other position is made uniform. Two
        // sections with different positions that both aren't the document's end keep them.
        if (atEnd != (sections[i]->Endnotes.Position == kNotesEndOfDocument))
            sections[i]->Endnotes.Position = first.Endnotes.Position;
    }
}

// The readers append the main text behind the story counts' back (the Word
// reader sets the counts itself).
void CountMainText(TDoc& doc) {
    // Whatever the other three stories don't claim is main text: with 12 paragraphs, 2 of them in
    // story 1, it gets 10.
    if (doc.DocFormat != kFormatWordDoc)
        doc.StoryCounts[kStoryMain] = doc.ParCount() - doc.StoryCounts[1] - doc.StoryCounts[2] - doc.StoryCounts[3];
}

// An empty paragraph the reader left at the end goes, unless a section break
// ends the one before it. One that holds mark items stays: the marks would
// lose an end.
void DropEmptyLastParagraph(TDoc& doc) {
    const int32_t lastMain = doc.StoryCounts[kStoryMain] - 1;
    // The document's only main paragraph stays even when empty. After a section break the empty
    // paragraph stays too, as it is the text of the last section.
    if (lastMain < 1 || doc.Par(lastMain).CharCount() != 0 ||
        LastCharCode(doc.Par(lastMain - 1)) == kCodeSectionBreak)
        return;
    TStreamWalker walker(doc.Par(lastMain).Stream);
    TStreamElement e;
    while (walker.Next(e))
        if (e.IsItem && IsRangeMarkKind(e.Kind))
            return;
    doc.DeleteParagraph(lastMain);
}

// Moves the paragraphs the reader collected for stories 1 to 3 into the document, each list behind
// what its story already holds. Word documents are left alone, like their counts.
void AppendStories(TDocReadContext& c) {
    TDoc& doc = *c.Doc;
    if (doc.DocFormat == kFormatWordDoc)
        return;
    CountMainText(doc);
    for (int story = 1; story <= 3; ++story) {
        auto& list = c.StoryPars[story - 1];
        if (!c.StoryParsUsed[story - 1] && list.empty())
            continue;
        const int32_t at = doc.StoryFirstParagraph(story);
        int32_t index = at + doc.StoryCounts[story];
        for (auto& par : list) {
            // These paragraphs were built outside the document's list and are tied to it here.
            par->Document = &doc;
            doc.Paragraphs.insert(doc.Paragraphs.begin() + index++, std::move(par));
        }
        // The list holds emptied pointers by now but still has its size, so it is counted before
        // it is cleared. The count must be right before the next story's first paragraph is looked
        // up.
        doc.StoryCounts[story] += static_cast<int32_t>(list.size());
        list.clear();
    }
    doc.RenumberParagraphs(0);
}

void PlaceLoadedCaret(TDocReadContext& c) {
    TDoc& doc = *c.Doc;
    if (Options().LoadSave.SaveCaretPos || doc.Flag(kFlagIsClipStore)) {
        const TFragment body = doc.BodyRange();
        // The wanted position comes from the file and may lie outside the text that was read.
        c.CaretPar = std::clamp(c.CaretPar, 0, std::max(0, body.End.Par));
        const int32_t length = doc.Par(c.CaretPar).CharCount();
        // In a paragraph of 10 characters the offset is kept within 0 to 9; in an empty one it
        // becomes 0.
        c.CaretOffset = std::clamp(c.CaretOffset, 0, std::max(0, length - 1));
    } else {
        c.CaretPar = c.CaretOffset = 0;
    }
}

void LayOut(TDocReadContext& c) {
    TDoc& doc = *c.Doc;
    // A headless document gets its list numbers too: what converts or
    // previews it writes or shows them.
    doc.PushFlags(kFlagNoSpellRestart);
    RenumberLists(doc);
    doc.PopFlags();
    // Without a window, caret and selection are set directly and the function ends before any of
    // the steps for the view.
    if (doc.IsHeadless()) {
        doc.ClearPages();
        doc.SetZoom(doc.Zoom);
        doc.Caret = TTextPos{c.CaretPar, c.CaretOffset, 0, 0};
        doc.Selection.SetSingle(c.CaretPar, c.CaretOffset, c.CaretPar, c.CaretOffset);
        return;
    }
    EndProgress(true);
    for (TSection* section : doc.SectionRanges())
        ClampPageParams(section->PageParams);
    doc.ClearPages();
    // The caller skips the rest, so in this case the loaded caret position isn't applied either.
    if (doc.Flag(kFlagSkipFinalLayout))
        return;
    doc.SetZoom(doc.Zoom);
    // At the very start of the text the view is told to stay where it is while the caret is set.
    const bool atStart = c.CaretPar == 0 && c.CaretOffset == 0;
    if (atStart)
        doc.PushFlags(kFlagKeepView);
    doc.SetCaretAt(c.CaretPar, c.CaretOffset, 0, TDoc::kNoLineHint);
    if (atStart)
        doc.PopFlags();
}

// Steps after the reader when the file was read: the document takes over
// the file, or lets it go.
void AdoptFile(TDocReadContext& c) {
    TDoc& doc = *c.Doc;
    TDocFileState& file = DocumentFile(doc);
    if (!doc.Flag(kFlagRestoredFromSafeCopy))
        doc.FileName = c.Options->FileName;
    else if (doc.FileName.empty())
        doc.FileName = doc.MakeUntitledFileName();
    // For a copy the size is recorded as 0, since the bytes read are not those of the file the
    // document is named after.
    file.SizeAtOpening = doc.Flag(kFlagOpenedFromCopy) ? 0 : static_cast<uint64_t>(c.FileSize);
    // A copy has the question of its own; a safe copy is no file of the
    // document's.
    file.Identity = {};
    file.IdentityPath.clear();
    if (!doc.Flag(kFlagOpenedFromCopy) && !doc.Flag(kFlagRestoredFromSafeCopy)) {
        // Needs the descriptor, so it comes before the file is handed over or closed below.
        file.Identity = FileIdentityOfHandle(c.Fd);
        if (file.Identity.Known)
            file.IdentityPath = c.Options->FileName;
    }
    if (doc.IsHeadless() && !Batch())
        DocShellServices().SetStatusMode(0);
    // Has to precede CleanUp, which deletes the temporary copy that OpenedFileName may refer to.
    if (doc.Props.Created == 0)
        doc.Props.Created = GetFileCreatedDate(c.OpenedFileName);
    // The document holds on to its file, and with it the lock, unless it was opened for reading
    // only, comes from a copy or lies on a removable drive.
    const bool keep = !doc.Flag(kFlagOpenedReadOnly) && !doc.Flag(kFlagOpenedFromCopy) &&
                      !c.Options->ReadingOnly && !IsRemovableDrive(c.Options->FileName);
    if (keep) {
        // Ownership moves to the document; the -1 left behind keeps the clean-up from closing the
        // file.
        file.Fd = std::exchange(c.Fd, -1);
        file.Path = c.Options->FileName;
    } else {
        CloseContextFile(c);
    }
    CleanUp(c);
    if (doc.Flag(kFlagRestoredFromSafeCopy)) {
        file.SizeAtOpening = 0;
        doc.SafeCopyFileName = c.Options->FileName;
        // A safe copy that was kept open becomes the document's safe copy, not its file, so Path
        // is emptied and the document counts as modified until it is saved.
        file.SafeCopyFd = std::exchange(file.Fd, -1);
        file.Path.clear();
        doc.SetFlag(kFlagHasSafeCopy, true);
        doc.SetModified(true);
        file.SavedOperationSerial = static_cast<int32_t>(0x80000000u);
        file.SafeCopyOperationSerial = -1;
    }
}

// Opens the file, reads the first chunk and settles the format; false when
// the opening ends here.
bool StartFileSource(TDocReadContext& c) {
    TDoc& doc = *c.Doc;
    if (!OpenDocumentFile(c))
        return false;
    struct stat st{};
    // When the size can't be found out, the file is treated as empty.
    c.FileSize = ::fstat(c.Fd, &st) == 0 ? st.st_size : 0;
    if (!Batch()) {
        DocShellServices().SetStatusText(WithName("Loading document \"%s\" ...", ShortPath(c.Options->FileName)));
        DocShellServices().StartProgress(static_cast<int32_t>(std::min<int64_t>(c.FileSize, INT32_MAX)));
    }
    // The context remembers this block, so a TFreshReadBuffer that takes effect later doesn't
    // change where this file is read to.
    c.ReadBlock = &CurrentReadBuffer();
    c.ReadBlock->SetSize(kSharedReadBufferSize);
    c.Buffer = c.ReadBlock->Data();
    c.BufferFileOffset = c.BufferLength = c.Position = 0;
    // While this is set, ReadNextChunk leaves the bytes as they are in the file: the probes, the
    // one for encrypted files included, must see them undeciphered.
    c.Detecting = true;
    try {
        ReadNextChunk(c);
    } catch (const EAbort&) {
        CloseContextFile(c);
        CleanUp(c);
        if (!Batch())
            DocShellServices().SetStatusMode(0);
        return false;
    }
    c.Detecting = false;

    int32_t format = c.Options->Format;
    // A code above kFormatPlainText names no format to check against, so the bytes decide.
    if (format > kFormatPlainText) {
        format = DetectFileFormat(c);
    } else if (!ProbeFormat(format, c)) {
        // Callers that set this flag want a mismatch to end the opening instead of a question to
        // the user.
        if (doc.Flag(kFlagCancelOnMismatch)) {
            format = kFormatCancelled;
        } else {
            const std::string question = FillMessage(
                "File \"%s\" is not a valid file in format \"%s\". Attempt to detect real format of the file?",
                {c.Options->FileName, DocumentFormatName(format)});
            format = ShowMessageBox(question, kMsgConfirm, kButtonsYesNo) == kResultYes
                         ? DetectFileFormat(c)
                         : kFormatCancelled;
        }
    }
    // UTF-16 text is full of zero bytes, which HasBinaryBytes takes for binary data; hence the
    // look at the Unicode signature before the user is bothered.
    if (format > kFormatWrite && !doc.Flag(kFlagNoBinaryQuestion) && HasBinaryBytes(c) &&
        !HasUnicodeTextSignature(c.Buffer, c.BufferLength)) {
        const std::string question = WithName(
            "File \"%s\" does not seem to be a valid text document in any of the formats supported by "
            "Quillane. Would you still like to open it in Quillane as a plain text document?",
            c.Options->FileName);
        if (ShowOptionalMessage(question, kMsgConfirm, 36) != kResultYes)
            format = kFormatCancelled;
    }
    // The caller learns the real format this way, and IsEncryptedRequest depends on it from the
    // next chunk on.
    c.Options->Format = format;
    if (format == kFormatCancelled) {
        c.WordStorageState = 0;
        FailFileOpening(c);
        return false;
    }
    doc.DocFormat = format;
    // The probe found a Word storage, but the file is opened as something else, so the remembered
    // yes is withdrawn.
    if (c.WordStorageState == 1 && format != kFormatWordDoc)
        c.WordStorageState = 2;
    if (format == kFormatEncrypted) {
        // The first chunk was read undeciphered for the probes. With the positions back at 0 it is
        // read once more, and this time deciphered.
        c.BufferFileOffset = c.BufferLength = c.Position = 0;
        try {
            ReadNextChunk(c);
        } catch (const EAbort&) {
            FailFileOpening(c);
            return false;
        }
    }
    return true;
}

} // namespace

TMemory& CurrentReadBuffer() { return g_readBuffer ? *g_readBuffer : SharedReadBuffer(); }

// Puts a buffer of its own in force for the object's lifetime. Such objects may be nested, but
// they must be destroyed in the reverse order, because each one restores the pointer it found.
TFreshReadBuffer::TFreshReadBuffer() : m_saved(g_readBuffer) {
    m_block.SetSize(kSharedReadBufferSize);
    g_readBuffer = &m_block;
}

TFreshReadBuffer::~TFreshReadBuffer() { g_readBuffer = m_saved; }

void ReportLoadingProgress(TDocReadContext& c) {
    if (c.Options->Source != kSourceFile || Batch())
        return;
    // Readers report after every group; the bar moves in fiftieths of the
    // file, so only a report that reaches the next one is passed on.
    const int64_t done = std::min<int64_t>(c.BufferFileOffset + c.Position, INT32_MAX);
    const int64_t total = std::min<int64_t>(c.FileSize, INT32_MAX);
    // In a file of 1,000,000 bytes a step is 20,000 bytes: at byte 30,000 the step is 1, and
    // reports up to 39,999 change nothing. An empty file counts as finished.
    const int32_t step = total > 0 ? static_cast<int32_t>(std::min<int64_t>(done * 50 / total, 50)) : 50;
    if (step == c.ProgressStep)
        return;
    c.ProgressStep = step;
    DocShellServices().UpdateProgress(static_cast<int32_t>(done));
}

// Refills the buffer once the unread rest gets short, and does nothing for a memory source.
// Afterwards Position is 0, so offsets into the buffer that a reader kept from before the call no
// longer hold.
void ReadNextChunk(TDocReadContext& c) {
    if (c.Options->Source != kSourceFile || c.Fd < 0)
        return;
    // As long as kReadLookAhead bytes are unread, nothing is done. A reader that calls this before
    // each group can thus look that far ahead, except near the end of the file.
    if (c.BufferLength - c.Position >= kReadLookAhead || c.BufferFileOffset + c.BufferLength >= c.FileSize)
        return;
    uint8_t* block = c.ReadBlock->Data();
    // The unread tail moves to the front of the block. With 1000 bytes and Position 900, the last
    // 100 are kept and the file offset advances by 900.
    const int32_t d = std::max(0, c.BufferLength - c.Position);
    std::copy(block + c.Position, block + c.Position + d, block);
    c.BufferFileOffset += c.BufferLength - d;
    const int64_t remaining = c.FileSize - c.BufferFileOffset;
    // The remaining bytes include the tail, which is already in the block: with 5000 left that all
    // fit and 100 kept, 4900 are asked for.
    const int32_t ask = remaining > kReadBufferDataLimit ? kReadChunkSize : static_cast<int32_t>(remaining - d);
    int32_t got = 0;
    // Each retry reads the whole piece again from the same offset, so a partial result does no
    // harm.
    while (!ReadAt(c.Fd, block + d, ask, c.BufferFileOffset + d, got)) {
        if (!AskRetry("Error reading file \"%s\".", c.OpenedFileName))
            throw EAbort();
    }
    // A file that shrank while open ends where its bytes end.
    if (got < ask)
        c.FileSize = c.BufferFileOffset + d + got;
    c.BufferLength = d + got;
    if (IsEncryptedRequest(c) && !c.Detecting) {
        // Deciphering starts with the chunk at the beginning of the file. Later on only the newly
        // read bytes are passed, since the tail in front of them has been deciphered before.
        if (c.BufferFileOffset == 0) {
            if (!StartDeciphering(c))
                throw EAbort();
        } else {
            DecipherDocumentBlock(block + d, got);
        }
    }
    // Must be reset before the report, which adds it to the new file offset.
    c.Position = 0;
    ReportLoadingProgress(c);
}

// On success the copy belongs to the context, and CleanUp deletes it. The user can retry as often
// as wanted.
bool CopyLockedFile(TDocReadContext& c) {
    const std::string& source = c.Options->FileName;
    for (;;) {
        std::string copy;
        bool ok = false;
        try {
            copy = MakeTempFileNameOfKind(0);
            TMemory bytes;
            bytes.LoadFromFile(source);
            bytes.SaveToFile(copy);
            ok = true;
        } catch (const std::exception&) {
            // A copy that failed halfway is removed; an empty name means that not even the name
            // could be made.
            if (!copy.empty())
                ::unlink(copy.c_str());
        }
        if (ok) {
            c.CopyFileName = copy;
            c.CopyMade = true;
            return true;
        }
        if (!AskRetry("Error making a copy of file \"%s\".", source))
            return false;
    }
}

bool HasBinaryBytes(const TDocReadContext& c) {
    for (int32_t i = c.BufferLength - 1; i >= 0; --i) {
        const uint8_t b = c.Buffer[i];
        // Codes 9 to 16 and 31 pass, so tabs, line ends and page breaks don't make a text binary.
        // Only the chunk in the buffer is examined.
        if (b <= 8 || (b >= 17 && b <= 30))
            return true;
    }
    return false;
}

void InitNewDocument(TDoc& doc) {
    doc.Props.Author = doc.Props.LastSavedBy = Options().General.UsrName;
    doc.Props.Created = Now();
    doc.Props.Saved = doc.Props.Created;
    TPar& first = doc.Par(0);
    // A first paragraph that already has content is left as it is.
    if (first.Stream.Size() == 0) {
        AppendObjectRecord(first.Stream, 1, 20);
        AppendObjectRecord(first.Stream, kItemSpecialChar, kCodeParEnd);
        first.StreamChanged();
    }
    doc.ClearPages();
    doc.CaretToSelectionStart();
    doc.SetFlag(kFlagUntitled, true);
    doc.SetFlag(kFlagOfferPropertiesOnSave, true);
}

namespace {
// Zero means that the real budget applies.
int64_t g_budgetForTests = 0;
} // namespace

int64_t DocumentMemoryBudget(int64_t sourceSize) {
    if (g_budgetForTests > 0)
        return g_budgetForTests;
    constexpr int64_t kBase = int64_t{64} << 20;
    constexpr int64_t kCeiling = int64_t{2} << 30;
    // A source of 1 MB gets 64 + 50 = 114 MB, and from about 40 MB on the ceiling of 2 GB holds.
    // Limiting the size first keeps the product far from overflowing.
    return std::min(kCeiling, kBase + 50 * std::clamp<int64_t>(sourceSize, 0, kCeiling));
}

void SetDocumentMemoryBudgetForTests(int64_t bytes) { g_budgetForTests = std::max<int64_t>(0, bytes); }

void ChargeDocumentMemory(TDocReadContext& c, int64_t bytes) {
    // The cost is added before the test, so the total stays above the budget after the throw until
    // DiscardReadDocument resets it.
    c.ModelBytes += bytes;
    const int64_t budget = DocumentMemoryBudget(c.SourceSize);
    if (c.ModelBytes <= budget)
        return;
    const std::string name = c.Options ? c.Options->FileName : std::string();
    // Rounded up to whole megabytes: one byte more than 64 MB is shown as 65.
    const std::string limit = std::to_string((budget + (1 << 20) - 1) >> 20);
    throw EDocumentTooLarge(FillMessage("Document \"%s\" cannot be opened: it needs more than the %s MB of memory "
                                        "allowed for a file of its size.",
                                        {name, limit}),
                            budget);
}

// Estimates what a paragraph takes from the heap. It counts the capacity of the buffers, not their
// content, so spare room costs as much as text.
int64_t ParagraphMemoryCost(const TPar& par) {
    // Each allocation carries the heap's own bookkeeping too.
    constexpr int64_t kHeapOverhead = 16;
    const TMemory* wide = par.WideText();
    // A released plain text is charged as if held: it is made again when read.
    const int32_t plainText = par.PlainTextReleased() ? par.CharCount() : par.PlainText().Capacity();
    return static_cast<int64_t>(sizeof(TPar)) + par.Stream.Capacity() + plainText +
           (wide ? static_cast<int64_t>(sizeof(TMemory)) + wide->Capacity() + kHeapOverhead : 0) + 3 * kHeapOverhead +
           2 * static_cast<int64_t>(sizeof(void*));
}

void ReleaseReadPlainText(const TDocReadContext& c, TPar& par) {
    // In a document opened only for reading, the plain text is kept at hand.
    if (!c.Options || !c.Options->ReadingOnly)
        par.ReleasePlainText();
}

void ChargeReadParagraph(TDocReadContext& c, TPar& par) {
    // The order matters: spare room goes first so that it isn't charged, and the plain text is
    // released only after it has been counted.
    par.ShrinkBuffers();
    ChargeDocumentMemory(c, ParagraphMemoryCost(par));
    ReleaseReadPlainText(c, par);
}

void ChargeReadParagraph(TDocReadContext& c, TPar& par, TPar& next) {
    par.ShrinkBuffersLeavingRoomTo(next);
    ChargeDocumentMemory(c, ParagraphMemoryCost(par));
    ReleaseReadPlainText(c, par);
}

// Brings a half-read document back to a single empty paragraph and gives its memory free. The
// budget error calls for this, as the partial model may be close to the full limit.
void DiscardReadDocument(TDocReadContext& c) {
    TDoc& doc = *c.Doc;
    for (auto& pars : c.StoryPars)
        pars.clear();
    c.OpenFields.clear();
    c.ReaderStyles.reset();
    doc.Paragraphs.resize(1);
    TPar& first = *doc.Paragraphs.front();
    first.Stream.Clear();
    first.MutablePlainText().Clear();
    first.StreamChanged();
    first.Index = 0;
    doc.StoryCounts = {1, 0, 0, 0};
    // The paragraph the reader was working on may just have been destroyed.
    c.CurrentPar = &first;
    for (TObjectHandle h = 1; h < doc.Fields.End(); ++h)
        doc.Fields.Remove(h);
    for (TAutoListHandle h = 1; h < doc.Lists.End(); ++h)
        doc.Lists.Remove(h);
    doc.RemoveSectionsButFinal();
    doc.Objects.Clear();
    doc.SetFlag(kFlagSectionRangesStale, true);
    c.ModelBytes = 0;
}

// Returns false when the user cancels, the reader fails or the budget is exceeded; other
// exceptions from a reader pass through to the caller. On success the options carry the number of
// complete main paragraphs, and for a file the format that was settled on.
bool OpenDocument(TDoc& doc, TDocOpeningOptions& options) {
    TDocReadContext c;
    c.Doc = &doc;
    c.Options = &options;
    // A reader that throws leaves neither the file open nor its temporary
    // copy or unpacked folder behind; every other way out has cleaned up.
    struct TCleanUp {
        TDocReadContext& C;
        ~TCleanUp() {
            CloseContextFile(C);
            CleanUp(C);
        }
    } cleanUp{c};
    // The fresh document's paragraph is the reader's first, without content.
    TPar& first = doc.Par(0);
    first.Stream.Clear();
    first.StreamChanged();
    c.CurrentPar = &first;

    const bool fromFile = options.Source == kSourceFile;
    if (fromFile) {
        if (!StartFileSource(c))
            return false;
    } else {
        // For a memory source the named format is taken as it is, without a probe or a question.
        doc.DocFormat = options.Format;
        c.Buffer = options.Buffer;
        c.BufferLength = options.Buffer ? std::max(0, options.Length) : 0;
    }
    // Fixed before reading begins, because ReadNextChunk lowers FileSize when the file shrinks,
    // and the budget shouldn't change halfway.
    c.SourceSize = fromFile ? c.FileSize : c.BufferLength;
    // Files in the templates folder are left out, as a template shouldn't take its styles from
    // another one.
    if (fromFile && doc.DocFormat >= kFormatWrite && !DocShellServices().IsInTemplatesFolder(options.FileName))
        ApplyTemplate(c);
    c.ReaderStyles = std::make_unique<TStyleList>(&doc);

    bool ok = false;
    try {
        ok = RunReader(c);
    } catch (const EAbort&) {
        ok = false;
    } catch (const EDocumentTooLarge& e) {
        // The partial model is thrown away before the message appears. For a memory source the
        // false result is the only sign.
        ok = false;
        DiscardReadDocument(c);
        if (fromFile)
            ShowError(e.what());
    }
    c.OpenFields.clear();
    FreeTemplate(c);
    if (!ok) {
        if (fromFile) {
            // The opening has failed already, so an error during the clean-up must not replace the
            // false result.
            try {
                FailFileOpening(c);
            } catch (...) {
            }
        }
        return false;
    }
    // The RTF reader keeps each paragraph's plain text in step with its
    // stream, and so does a reader that says so; what the other readers
    // built is made again from the stream.
    const bool plainInStep = doc.DocFormat == kFormatRtf || doc.DocFormat == kFormatEncrypted || c.PlainTextInStep;
    // The readers gave up the plain text of each paragraph they finished:
    // made here, one after the other, the texts lie side by side, so that
    // when the idle upkeep releases those far from the view, whole pages of
    // the heap go back instead of holes between the paragraphs' records.
    for (auto& par : doc.Paragraphs) {
        if (plainInStep)
            par->StreamFilled();
        else
            par->StreamChanged();
        // The last paragraph of each story, and those a reader added
        // without finishing them, keep no spare room either.
        par->ShrinkBuffers();
        par->PlainText();
    }
    // The reader is done with the descriptor, which now goes to the document or is closed.
    if (fromFile)
        AdoptFile(c);
    doc.MemoryBudget = DocumentMemoryBudget(c.SourceSize);
    doc.ReadingMemory = c.ModelBytes;
    // The reader added paragraphs and sections behind the ranges' back.
    doc.SetFlag(kFlagSectionRangesStale, true);
    UnifyDocumentWideSettings(doc);

    // The count has to be right before the last main paragraph can be found. The paragraphs of the
    // other stories are still in the context's lists at this point.
    CountMainText(doc);
    DropEmptyLastParagraph(doc);

    // Starts with the main paragraphs that are there and is lowered below for a last one without
    // its end. Three paragraphs, the last without a mark and no window, give 2.
    options.ParagraphCount = doc.StoryCounts[kStoryMain];
    TPar& last = doc.Par(doc.StoryCounts[kStoryMain] - 1);
    if (LastCharCode(last) != kCodeParEnd) {
        // A document shown in a window (or whose caller sets the flag as if it
        // were) ends its text with a paragraph mark.
        if (doc.Flag(kFlagHasWindow))
            EndWithParagraphMark(last);
        else if (LastCharCode(last) != kCodeSectionBreak)
            --options.ParagraphCount;
    }
    // Content read for insertion goes into running text, so the final mark is taken off, and the
    // paragraph no longer counts as complete.
    if (FileServices().InsertingContent() && doc.DocFormat < kFormatPlainText &&
        LastCharCode(last) == kCodeParEnd) {
        DropTrailingCharItem(last);
        --options.ParagraphCount;
    }
    // Comes after the main text has its final end, since the other stories are placed behind it.
    AppendStories(c);
    doc.SetFlag(kFlagSectionRangesStale, true);
    RunPostLoadFixUps(c);
    // Changed this late because earlier steps, such as CountMainText and AppendStories, depend on
    // the format the file was really read in.
    if (doc.Flag(kFlagRestoredFromSafeCopy) && c.OriginalFormat != kNoOriginalFormat)
        doc.DocFormat = static_cast<int32_t>(c.OriginalFormat);
    // The position is clamped only now, when the fix-ups can no longer change the paragraphs it
    // refers to.
    PlaceLoadedCaret(c);
    LayOut(c);
    return true;
}
