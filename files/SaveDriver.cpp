#include "files/SaveDriver.h"

#include "document/Document.h"
#include "editing/FieldUpdates.h"
#include "editing/Operations.h"
#include "files/DocumentFiles.h"
#include "files/EncryptedDocument.h"
#include "files/FileServices.h"
#include "files/OutputWriter.h"
#include "files/PlainText.h"
#include "files/RtfWriter.h"
#include "files/SaveTargets.h"
#include "foundation/base/Errors.h"
#include "foundation/drawing/Colors.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/Files.h"
#include "foundation/ui/MessageBoxes.h"
#include "foundation/ui/OptionalMessages.h"
#include "platform/AtomicFile.h"
#include "platform/FileLocks.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool Batch() { return FileServices().BatchConversion(); }

// The optional question before a save over a file another program changed.
constexpr uint8_t kEditedElsewhereQuestion = 3;

bool RetryWrite(const std::string& name) {
    return ShowMessageBox(FillMessage("Error writing file \"%s\".", {name}), kMsgError, kButtonsCancelRetry) ==
           kResultRetry;
}

bool RangeHasNotes(TDoc& doc, const TFragment& range, bool endnotes) {
    // A document without such a reference need not be walked.
    bool any = false;
    for (TObjectHandle h = 1; h < doc.Fields.End() && !any; ++h) {
        const TField* field = doc.Fields.Get(h);
        any = field && field->Kind == kFieldNoteReference && (field->Endnote != 0) == endnotes;
    }
    if (!any)
        return false;
    const int32_t last = std::min(range.End.Par, doc.ParCount() - 1);
    for (int32_t p = std::max(0, range.Start.Par); p <= last; ++p) {
        TStreamWalker walker(doc.Par(p).Stream);
        TStreamElement e;
        while (walker.Next(e)) {
            if (!e.IsItem || e.Kind != kItemRangeStart)
                continue;
            const TField* field = doc.Fields.Get(e.Value);
            if (field && field->Kind == kFieldNoteReference && (field->Endnote != 0) == endnotes)
                return true;
        }
    }
    return false;
}

// The container of an encrypted file: the clear header, the RTF body and
// the trailer, both enciphered as the output layer flushes them.
int32_t WriteEncryptedRtf(TDocWriteContext& c) {
    WriteEncryptedHeader(c);
    const int32_t result = WriteRtf(c);
    if (result == kSaveDone)
        WriteEncryptedTrailer(c);
    return result;
}

// A document in print preview is written with its own zoom, not the
// preview's; the preview keeps its zoom, which another document's preview
// may have changed in the options meanwhile.
class TNormalZoomForWriting {
public:
    explicit TNormalZoomForWriting(TDoc& doc)
        : m_doc(doc), m_preview(doc.PrintPreview), m_zoom(doc.Zoom), m_kind(doc.ZoomKind) {
        if (m_preview)
            m_doc.RestoreZoom();
    }
    ~TNormalZoomForWriting() {
        if (!m_preview)
            return;
        m_doc.Zoom = m_zoom;
        m_doc.ZoomKind = m_kind;
    }
    TNormalZoomForWriting(const TNormalZoomForWriting&) = delete;
    TNormalZoomForWriting& operator=(const TNormalZoomForWriting&) = delete;

private:
    TDoc& m_doc;
    bool m_preview;
    int32_t m_zoom;
    uint8_t m_kind;
};

int32_t RunWriter(TDocWriteContext& c) {
    const TNormalZoomForWriting zoom(*c.Doc);
    TFileServices& s = FileServices();
    const TDocSavingOptions& o = c.SaveOptions;
    if (o.Flags & kSaveHtml)
        return s.WriteHtml(c);
    if (o.Format < kFormatPlainText)
        PrepareWriterTables(c);
    if (o.Format == kFormatEncrypted && o.Target == kTargetFile)
        return WriteEncryptedRtf(c);
    switch (o.Format) {
    case kFormatRtf:
    case kFormatOdt:
    case kFormatEncrypted:
    case kFormatWrite: return WriteRtf(c);
    case kFormatWordDoc: return s.WriteWordDoc(c);
    case kFormatDocx: return s.WriteDocx(c);
    default: return WritePlainText((o.Flags & kSaveWideText) != 0, c);
    }
}


// Another program holds the file: the user is told which and may wait for it.
bool RetryLocked(const std::string& file) {
    return ShowMessageBox(FillMessage("File \"%s\" is used by another program.", {file}) + LockHolderNote(file),
                          kMsgError, kButtonsCancelRetry) == kResultRetry;
}

// A file that a symbolic link names but that cannot be made says why.
bool RetryCreate(const std::string& file, int error) {
    return ShowMessageBox(FillMessage("Cannot create file \"%s\".", {file}) + "\r" + std::strerror(error), kMsgError,
                          kButtonsCancelRetry) == kResultRetry;
}

void SaveStage(TSaveStage stage) {
    if (SaveStageHook())
        SaveStageHook()(stage);
}

bool SyncFile(int fd) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

void SyncFolder(const std::string& folder) {
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// The document's kept-open file follows the replacement.
void ReopenKeptFile(TDoc& doc, const std::string& path) {
    TDocFileState& file = DocumentFile(doc);
    CloseFileHandle(doc);
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    platform::LockFileForReading(fd);
    file.Fd = fd;
    file.Path = path;
}

// A file of another user, or one with other names (hard links): a rename
// over it would leave a file of ours in its place, its owner and its other
// names parted from it.
bool SharedTarget(const std::string& file) {
    struct stat st{};
    return ::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_uid != ::geteuid() || st.st_nlink > 1);
}

bool ConfirmWritingInPlace(const std::string& file) {
    return ShowMessageBox(FillMessage("\"%s\" belongs to another user or has other names (hard links). Saving "
                                      "writes into the file itself so that it keeps its owner and its names; a "
                                      "copy of what it holds now is kept beside it until the save is complete."
                                      "\r\rSave into the file?",
                                      {file}),
                          kMsgConfirm, kButtonsYesNo) == kResultYes;
}

bool CopyBytes(int from, int to, std::string* error) {
    char buffer[65536];
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(from, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *error = std::strerror(errno);
            return false;
        }
        if (n == 0)
            return true;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::pwrite(to, buffer + done, static_cast<size_t>(n - done), at + done);
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0) {
                *error = std::strerror(errno);
                return false;
            }
            done += w;
        }
        at += n;
    }
}

// Writes the finished temporary file's bytes into the target itself. Its
// old bytes go to a copy beside it first, which stays, and is named, when
// the write fails half way; a complete write removes it.
bool WriteInPlace(int temp, const std::string& target, TFileIdentity& written) {
    const std::string aside = platform::CopyFileAside(target, "qul-before-save");
    if (aside.empty()) {
        ShowError(FillMessage("Error writing file \"%s\".", {target}) + "\r" + std::strerror(errno));
        return false;
    }
    struct stat named{};
    const int fd = ::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    std::string error = "the file changed during the save";
    struct stat held{};
    bool ok = fd >= 0 && ::fstat(fd, &held) == 0 && ::lstat(target.c_str(), &named) == 0 &&
              held.st_dev == named.st_dev && held.st_ino == named.st_ino;
    if (fd < 0)
        error = std::strerror(errno);
    ok = ok && CopyBytes(temp, fd, &error);
    struct stat size{};
    ok = ok && ::fstat(temp, &size) == 0 && ::ftruncate(fd, size.st_size) == 0 && SyncFile(fd);
    if (ok)
        written = FileIdentityOfHandle(fd);
    if (fd >= 0)
        ::close(fd);
    if (!ok) {
        ShowError(FillMessage("Error writing file \"%s\".", {target}) + "\r" + error + "\r" +
                  FillMessage("What it held before the save is in \"%s\".", {aside}));
        return false;
    }
    ::unlink(aside.c_str());
    return true;
}

// Writes through the format writer into a new file and puts it in place of
// the target; false (the target untouched) on any failure, with the writer's
// result kSaveCancelled when the user chose to keep the file as it is.
bool WriteReplacingFile(TDocWriteContext& c, const std::string& path, int32_t& writerResult) {
    TDoc& doc = *c.Doc;
    TDocFileState& file = DocumentFile(doc);
    if (IsReadOnlyTarget(path)) {
        // The save commands offer Save As before it comes to this; a write
        // that reaches it fails with the message alone.
        ShowInfo(FillMessage("Document \"%s\" was opened as read-only.", {path}));
        return false;
    }
    std::string target;
    int fd = -1;
    std::string temp;
    for (;;) {
        int error = 0;
        if (!platform::ResolveLinks(path, target, error)) {
            if (!RetryCreate(path, error))
                return false;
            continue;
        }
        RemoveLeftoverTemporaries(platform::FolderOf(target));
        if (platform::IsFileLockedByOthers(target, file.Fd)) {
            if (!RetryLocked(target))
                return false;
            continue;
        }
        fd = CreateLockedTemporary(target, temp);
        if (fd >= 0)
            break;
        error = errno;
        struct stat st{};
        if (target != path && ::lstat(target.c_str(), &st) != 0) {
            if (!RetryCreate(target, error))
                return false;
            continue;
        }
        if (!RetryWrite(target))
            return false;
    }
    SaveStage(TSaveStage::TemporaryCreated);
    const bool inPlace = SharedTarget(target);
    if (inPlace && !ConfirmWritingInPlace(target)) {
        ::unlink(temp.c_str());
        ::close(fd);
        writerResult = kSaveCancelled;
        return false;
    }
    c.Fd = fd;
    // Errors while writing name the file being written, whatever the
    // document is called until the save has succeeded.
    c.FileName = target;
    bool ok = false;
    try {
        writerResult = RunWriter(c);
        ok = EndOutputWrites() && writerResult == kSaveDone;
        if (ok && c.SaveOptions.Format != kFormatWordDoc && c.SaveOptions.Format != kFormatDocx)
            ok = ::ftruncate(fd, c.FlushedBytes) == 0 || RetryWrite(target);
        if (ok)
            SaveStage(TSaveStage::Written);
        while (ok && !SyncFile(fd))
            ok = RetryWrite(target);
    } catch (const EAbort&) {
        EndOutputWrites();
        ok = false;
    } catch (...) {
        EndOutputWrites();
        ::unlink(temp.c_str());
        ::close(fd);
        c.Fd = -1;
        throw;
    }
    c.Fd = -1;
    // An encrypted file counts only once it reads back: the check runs on the
    // new file, so a failure leaves the old one in place.
    if (ok && c.SaveOptions.Format == kFormatEncrypted && !CheckWrittenEncryptedFile(doc, temp)) {
        ok = false;
        ShowError(FillMessage(
            "CRC check failed. The \"%s\" file might be corrupted.\rQuillane will most likely be unable to "
            "open this document with your original password.\r\rWe strongly recommend that you resave "
            "this file under another document format.",
            {target}));
    }
    if (ok)
        SaveStage(TSaveStage::Synced);
    // The last look before the rename: another program may have replaced or
    // rewritten the file since it was opened, or while this write ran.
    const bool adoptsFile = !(c.SaveOptions.Flags & kSaveCopy);
    if (ok && adoptsFile && ChangedElsewhere(doc, path) && AskEditedElsewhere(path) != kResultYes) {
        ok = false;
        writerResult = kSaveCancelled;
    }
    TFileIdentity written = FileIdentityOfHandle(fd);
    if (ok && inPlace) {
        ok = WriteInPlace(fd, target, written);
        ::unlink(temp.c_str());
    }
    while (ok && !inPlace && ::rename(temp.c_str(), target.c_str()) != 0)
        ok = RetryWrite(target);
    // The lock on the temporary file lasts until it has its final name, so
    // that no other instance takes it for a leftover.
    if (!ok)
        ::unlink(temp.c_str());
    ::close(fd);
    if (!ok) {
        if (writerResult == kSaveDone)
            writerResult = kSaveFailed;
        return false;
    }
    SaveStage(TSaveStage::Renamed);
    SyncFolder(platform::FolderOf(target));
    const bool keeps = file.Fd >= 0 && (file.Path.empty() || file.Path == path || file.Path == target);
    const bool adopts = !(c.SaveOptions.Flags & kSaveCopy) && !IsRemovableDrive(target);
    if (keeps || adopts)
        ReopenKeptFile(doc, path);
    file.SizeAtOpening = GetFileSizeByName(target);
    if (adoptsFile) {
        file.Identity = written;
        file.IdentityPath = path;
    }
    return true;
}

void AfterSuccessfulSave(TDoc& doc, const TDocSavingOptions& o, const std::string& path) {
    TFileServices& s = FileServices();
    if (doc.Flag(kFlagWritingPart)) {
        s.AddRecentDocument(path);
        s.SetRecentDocumentsChanged();
        DocShellServices().InvalidateUI();
        return;
    }
    const bool clipStore = doc.Flag(kFlagIsClipStore);
    const bool copyKind = doc.Flag(kFlagSafeCopyInProgress) || doc.Flag(kFlagBackupInProgress);
    if ((o.Flags & kSaveCopy) && !(clipStore && !copyKind))
        return;
    const bool standardClipStore = clipStore && SamePath(doc.FileName, s.ClipStorePath());
    if (!s.IsInClipLibraryFolder(doc.FileName)) {
        if (!clipStore) {
            doc.SetFlag(kFlagUntitled, false);
            doc.SetFlag(kFlagRestoredFromSafeCopy, false);
            doc.DocFormat = o.Format;
            RefreshDependentFields(doc);
            s.AddRecentDocument(doc.FileName);
        } else if (!standardClipStore) {
            s.AddRecentDocument(doc.FileName);
        }
        s.SetRecentDocumentsChanged();
        DocShellServices().InvalidateUI();
    }
    if (clipStore && !standardClipStore)
        return;
    doc.SetModified(false);
    if (!Options().UndoAfterSave)
        ClearUndoHistory(doc);
    DocumentFile(doc).SavedOperationSerial = static_cast<int32_t>(LastOperationSerial(doc));
}

// The file a save to a file writes: the one named, else the one the
// document keeps open, else its file name.
std::string TargetPath(TDoc& doc, const std::string* path) {
    if (path)
        return *path;
    return !DocumentFile(doc).Path.empty() ? DocumentFile(doc).Path : doc.FileName;
}

bool BorrowsName(const TDoc& doc) {
    return doc.Flag(kFlagWritingCopy) || doc.Flag(kFlagWritingPart) || doc.Flag(kFlagSafeCopyInProgress);
}

int32_t WriteDocument(TDoc& doc, const TDocSavingOptions& options, const std::string* path) {
    const bool toFile = options.Target == kTargetFile;
    // Checked before anything is stamped or written: no caller, dialog or
    // not, may leave a file that anyone can open.
    if (toFile && options.Format == kFormatEncrypted && !(options.Flags & kSaveHtml) &&
        RefuseSavingWithoutPassword(doc.Password, TargetPath(doc, path)))
        return kSaveFailed;
    TDocWriteContext c;
    c.Doc = &doc;
    c.SaveOptions = options;
    c.RangeHasFootnotes = RangeHasNotes(doc, options.Range, false);
    c.RangeHasEndnotes = RangeHasNotes(doc, options.Range, true);
    doc.PushFlags(kFlagWritingInProgress);
    int32_t result = kSaveFailed;
    try {
        if (!toFile) {
            if (!options.MemoryTarget)
                throw std::invalid_argument("a memory write needs its target");
            result = RunWriter(c);
        } else {
            if (!doc.Flag(kFlagSafeCopyInProgress) && !(options.Flags & kSaveCopy))
                doc.Props.Saved = Now();
            if (!Batch())
                StartSaveProgress(c);
            if (OutputBuffer().Size() < kOutputBufferSize)
                OutputBuffer().SetSize(kOutputBufferSize);
            const std::string target = TargetPath(doc, path);
            int32_t writerResult = kSaveFailed;
            result = WriteReplacingFile(c, target, writerResult)   ? kSaveDone
                     : writerResult == kSaveCancelled ? kSaveCancelled
                                                      : kSaveFailed;
            if (result == kSaveDone && !(options.Flags & kSaveHtml))
                AfterSuccessfulSave(doc, options, target);
            if (!Batch())
                FileServices().EndProgress(result == kSaveDone);
            // Under a borrowed name the caller refreshes once the document's
            // own name is back: the document bar would take the borrowed one.
            if (!BorrowsName(doc))
                FileServices().UpdateUI();
            if (result == kSaveDone && FileServices().IsInClipLibraryFolder(target))
                FileServices().ClipLibraryChanged();
        }
    } catch (...) {
        doc.PopFlags();
        throw;
    }
    doc.PopFlags();
    return result;
}

// The highlight colours a Word file can hold.
constexpr std::array<uint32_t, 16> kStandardHighlights{
    0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0xFF00FF, 0x0000FF, 0x00FFFF, 0xFFFFFF,
    0x800000, 0x808000, 0x008000, 0x800080, 0x000080, 0x008080, 0x808080, 0xC0C0C0};

} // namespace

uint16_t AskEditedElsewhere(const std::string& fileName) {
    return ShowOptionalMessage(FillMessage(OptionalMessage(kEditedElsewhereQuestion).Text, {fileName}), kMsgConfirm,
                               kEditedElsewhereQuestion);
}

int32_t WriteDocumentFile(TDoc& doc, const TDocSavingOptions& options) {
    return WriteDocument(doc, options, nullptr);
}

int32_t WriteDocumentToFile(TDoc& doc, const TDocSavingOptions& options, const std::string& path) {
    return WriteDocument(doc, options, &path);
}

bool WarnFormatLoss(TDoc& doc, const TFragment* range, int32_t format) {
    const std::string name = DocumentFormatName(format);
    if (!IsSaveableFormat(format)) {
        ShowInfo(FillMessage("This version of Quillane does not support saving documents in the \"%s\" format. "
                             "Please choose another format.",
                             {name}));
        return true;
    }
    if (doc.Flag(kFlagFormatWarningShown))
        return false;
    if (format == kFormatRtf || format == kFormatDocx || format == kFormatEncrypted)
        return false;
    TFragment whole;
    if (range) {
        whole.Start = {range->Start.Par, 0, 0, 0};
        whole.End = {range->End.Par, doc.Par(range->End.Par).CharCount(), 0, 0};
    } else {
        whole.Start = {0, 0, 0, 0};
        whole.End = {doc.ParCount() - 1, doc.Par(doc.ParCount() - 1).CharCount(), 0, 0};
    }
    std::string losses;
    auto scan = [&](auto found) {
        for (int32_t p = whole.Start.Par; p <= whole.End.Par; ++p) {
            TStreamWalker walker(doc.Par(p).Stream);
            TStreamElement e;
            while (walker.Next(e)) {
                if (e.IsItem && found(e))
                    return true;
            }
        }
        return false;
    };
    if (format == kFormatWordDoc) {
        if (scan([](const TStreamElement& e) {
                return e.Kind == kCharHighlight && e.Value != static_cast<uint32_t>(kColorAuto) &&
                       std::find(kStandardHighlights.begin(), kStandardHighlights.end(), e.Value) ==
                           kStandardHighlights.end();
            }))
            losses += "\r\n* Advanced highlight colors.";
    } else {
        TParFormat par{};
        doc.MergeRangeParFormat(whole, par, TDoc::TMergeStart::Fresh);
        for (int slot = 0; slot < kParSlotCount; ++slot) {
            if (slot != 9 && par[slot] == kUndefinedAttr) {
                losses += "\r\n* Paragraph formatting.";
                break;
            }
        }
        TCharFormat chr{};
        doc.MergeRangeCharFormat(whole, chr, TDoc::TMergeStart::Fresh);
        for (int slot = 0; slot <= 21 && slot < kCharSlotCount; ++slot) {
            if (chr[slot] == kUndefinedAttr) {
                losses += "\r\n* Font formatting.";
                break;
            }
        }
        if (scan([](const TStreamElement& e) { return e.Kind == kItemWideChar; }))
            losses += "\r\n* UNICODE characters that cannot be converted to ANSI.";
        if (scan([](const TStreamElement& e) { return e.Kind == kItemPicture || e.Kind == kItemOleObject; }))
            losses += "\r\n* Pictures.";
    }
    if (losses.empty())
        return false;
    if (!range)
        doc.SetFlag(kFlagFormatWarningShown, true);
    const std::string text = FillMessage(
        "\"%s\" contains formatting which will be lost as a result of converting to format \"%s\".%s\r\rPress "
        "\"Yes\" to save in format \"%s\".\rPress \"No\" to select another format.",
        {doc.FileName, name, "\rThe following formatting will be lost:\r" + losses, name});
    return ShowOptionalMessage(text, kMsgWarning, 2) == kResultNo;
}
