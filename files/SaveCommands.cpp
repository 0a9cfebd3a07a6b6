/*
 * Saves a document under its own name, under a new name it adopts, as a copy or template, as a
 * range of text, or as an automatic safe copy. SaveDocument decides which case applies and either
 * writes straight to the open file or hands over to SaveDocumentAs, which runs the dialog loop and
 * then WriteUnderName. Copies go through SaveCopyToFile and WriteToNewFile instead, which lend the
 * document a different name for the write and then give its own back. The paths share one save
 * dialog, whose FilterIndex carries a format from one function to another, and flags on the
 * document that tell nested calls why they run. A save that SaveDocument reports as done also
 * removes the safe copy.
 */
#include "files/SaveCommands.h"

#include "document/DocWindowServices.h"
#include "document/Document.h"
#include "editing/EditingTime.h"
#include "editing/Operations.h"
#include "files/BackupCopies.h"
#include "files/DocumentFiles.h"
#include "files/FileServices.h"
#include "files/FormatCodes.h"
#include "files/PasswordDialogs.h"
#include "files/SaveDriver.h"
#include "files/SaveTargets.h"
#include "foundation/base/DateTime.h"
#include "foundation/dialogs/ExtDialogs.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/sound/Sounds.h"
#include "foundation/system/Files.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/AtomicFile.h"
#include "platform/FileLocks.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kOpenDocumentWarning =
    "You cannot overwrite open documents. A document with same name (\"%s\") is already open from the same "
    "folder. You can either save the present document to a different name, or retain the same name for this "
    "second document by saving it to a different folder.";
constexpr const char* kUsedByAnother = "File \"%s\" is used by another program.";
constexpr const char* kOpenedReadOnly = "Document \"%s\" was opened as read-only.";
// The lowest 32-bit value, stored as the operation serial while no safe copy exists.
constexpr int32_t kSafeCopyUnset = static_cast<int32_t>(0x80000000u);

bool Batch() { return FileServices().BatchConversion(); }

bool IsUntitled(const TDoc& doc) { return doc.Flag(kFlagUntitled); }

// A file the user may not write counts as opened read-only: the save
// commands say so and offer Save As rather than fail in the driver.
bool IsReadOnlyDocument(const TDoc& doc) {
    // An untitled document is judged by its flag alone; its name is not looked up on disk.
    return doc.Flag(kFlagOpenedReadOnly) || (!IsUntitled(doc) && IsReadOnlyTarget(doc.FileName));
}

// A leading dot does not start an extension, so ".profile" has none, while a trailing dot counts
// as one: "report." returns true. SaveDocumentAs relies on the latter when it appends a bare dot.
bool HasExtension(const std::string& name) {
    const std::string file = platform::NameOf(name);
    const auto dot = file.rfind('.');
    return dot != std::string::npos && dot > 0;
}

// Any folder already in the name is dropped first, so "/a/b.rtf" contributes just "b.rtf".
std::string WithFolder(const std::string& folder, const std::string& name) {
    std::string path = folder;
    AddTrailingBackslash(path);
    return path + platform::NameOf(name);
}

// A Save As renames the document: its window and the main window's title
// show the new name.
void UpdateCaptions() {
    if (!Batch())
        FileServices().UpdateDocumentCaptions();
    DocShellServices().InvalidateUI();
    FileServices().UpdateUI();
}

void ForgetRememberedName() { FileServices().RememberedSaveAsName(nullptr); }

// The file a Save As or a copy is about to write: made empty now when it does
// not exist, so that a folder that cannot take it is told before anything
// else happens. False when the user cancelled.
bool CreateTargetFile(const std::string& name, bool& created) {
    created = false;
    struct stat st{};
    // lstat does not follow links, so a link whose target is gone still counts as existing. The
    // created flag then stays false and no caller deletes the link after a failed write.
    if (::lstat(name.c_str(), &st) == 0)
        return true;
    for (;;) {
        // O_EXCL makes the open succeed only if this call made the file. That is what lets callers
        // unlink it after a failed write without removing somebody else's file.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            created = true;
            return true;
        }
        if (ShowMessageBox(FillMessage("Cannot create file \"%s\".", {name}), kMsgError, kButtonsCancelRetry) !=
            kResultRetry)
            return false;
    }
}

// Starts from the whole main text; callers that write less, such as SaveCopyToFile for a
// selection, replace Range afterwards.
TDocSavingOptions FileSave(const TDoc& doc, int32_t format, uint8_t flags) {
    TDocSavingOptions o;
    o.Target = kTargetFile;
    o.Range = doc.MainTextRange();
    o.Format = format;
    o.Flags = flags;
    return o;
}

// Resolves links so that two spellings of one folder compare equal. The trailing separator keeps a
// prefix test from taking "/tmp/ab" for something inside "/tmp/a". A folder that cannot be
// resolved gives an empty string, which IsUnderFolder treats as containing nothing.
std::string CanonicalFolder(const std::string& folder) {
    char* real = ::realpath(folder.c_str(), nullptr);
    if (!real)
        return {};
    std::string result = real;
    std::free(real);
    AddTrailingBackslash(result);
    return result;
}

// The empty check is needed because comparing zero characters succeeds, which would put any path
// under an unresolved folder.
bool IsUnderFolder(const std::string& path, const std::string& folder) {
    return !folder.empty() && path.compare(0, folder.size(), folder) == 0;
}

// Shows the dialog until the name is acceptable or the user cancels. kSaveDone here means that a
// name was chosen, not that anything was written; chosen is meaningful only with that result.
int32_t RunSaveAsDialogLoop(TDoc& doc, TExSaveDialog& dialog, std::string& chosen) {
    for (;;) {
        if (!dialog.Execute())
            return kSaveCancelled;
        chosen = ExpandToLongPath(dialog.FileName);
        if (RefuseOpenDocumentName(chosen, doc, TOwnName::Allowed))
            continue;
        const bool own = chosen == doc.FileName;
        // A document opened from a copy has no hold on the file it is named after, so its own name
        // is refused here and the user has to pick another.
        if (own && doc.Flag(kFlagOpenedFromCopy)) {
            ShowWarning(FillMessage(kUsedByAnother, {chosen}) + LockHolderNote(chosen));
            continue;
        }
        // Another program's file cannot be replaced: the user picks another
        // name here rather than meet a failed write.
        if (platform::IsFileLockedByOthers(chosen, own ? DocumentFile(doc).Fd : -1)) {
            ShowWarning(FillMessage(kUsedByAnother, {chosen}) + LockHolderNote(chosen));
            continue;
        }
        if (own && IsReadOnlyDocument(doc)) {
            ShowInfo(FillMessage(kOpenedReadOnly, {chosen}));
            continue;
        }
        return kSaveDone;
    }
}

// Writes the document under a name that is not its own and adopts it, or
// rewrites its own file; the name, file and state stay as they were on
// failure.
int32_t WriteUnderName(TDoc& doc, const std::string& name, int32_t format) {
    TDocFileState& file = DocumentFile(doc);
    // A handle that cannot be rewound is given up, and the write below then treats the file as one
    // that has to be opened or created by name.
    if (file.Fd >= 0 && !RewindFileHandle(file.Fd))
        CloseFileHandle(doc);
    const std::string oldName = doc.FileName;
    const std::string oldPath = file.Path;
    bool created = false;
    // With the document's own file still open there is nothing to create; in the other cases the
    // target must exist before the name is changed, so a refusal here leaves FileName untouched.
    if ((file.Fd < 0 || name != oldName) && !CreateTargetFile(name, created))
        return kSaveFailed;
    doc.FileName = name;
    // The clip store is written as a copy because it does not adopt the chosen name; the branch
    // further down puts its old name back.
    const uint8_t flags = doc.Flag(kFlagIsClipStore) ? kSaveCopy : 0;
    const int32_t result = WriteDocumentToFile(doc, FileSave(doc, format, flags), name);
    if (result != kSaveDone) {
        // Only a file made by this call is removed. One that was there before stays, even though
        // the write failed.
        if (created)
            ::unlink(name.c_str());
        doc.FileName = oldName;
        file.Path = oldPath;
        return result;
    }
    // Batch conversion does not go on editing the document, so the handle is released at once and
    // the flags, dates and editing statistics below are left alone.
    if (Batch()) {
        CloseFileHandle(doc);
        return kSaveDone;
    }
    // The document now has a file of its own. If these flags stayed set, the next SaveDocument
    // would again ask for another name instead of writing.
    doc.SetFlag(kFlagOpenedFromCopy, false);
    doc.SetFlag(kFlagOpenedReadOnly, false);
    doc.CreationTime = Now();
    doc.Props.Saved = Now();
    if (doc.Flag(kFlagIsClipStore)) {
        // The clip store keeps its own name and remembers the format for the
        // next time.
        CloseFileHandle(doc);
        doc.FileName = oldName;
        Options().Internal.SaveSelAs_DefDocFmt = format;
        return kSaveDone;
    }
    RecordEditingStats(doc);
    return kSaveDone;
}

std::string FilePart(const TDoc& doc) {
    // MakeUntitledFileName is not const, hence the cast; it is called for the clip store only.
    TDoc& mutableDoc = const_cast<TDoc&>(doc);
    return platform::NameOf(doc.Flag(kFlagIsClipStore) ? mutableDoc.MakeUntitledFileName() : doc.FileName);
}

// Writes a copy in the chosen format with the document's own format and
// password kept aside.
int32_t WriteCopyInFormat(TDoc& doc, const std::string& name, int32_t format) {
    TSecretText password;
    CopyPassword(password, doc.Password);
    if (format == kFormatEncrypted && !AskPasswordForSaving(doc.Password))
        return kSaveCancelled;
    // SaveCopyToFile takes the format from the document, so the chosen one is put there for the
    // length of the write. The old format and password return on success, on failure and when the
    // write throws.
    const int32_t oldFormat = doc.DocFormat;
    doc.DocFormat = format;
    int32_t result = kSaveFailed;
    try {
        result = SaveCopyToFile(doc, name, 0);
    } catch (...) {
        doc.DocFormat = oldFormat;
        CopyPassword(doc.Password, password);
        throw;
    }
    if (result == kSaveDone) {
        FileServices().AddRecentDocument(name);
        FileServices().SetRecentDocumentsChanged();
    }
    doc.DocFormat = oldFormat;
    CopyPassword(doc.Password, password);
    return result;
}

} // namespace

// The range test comes before IsSaveableFormat, so a stored setting such as -1 or kFormatCount
// falls back to RTF without being looked up.
int32_t WritableFormatOrRtf(int32_t format) {
    return format >= 0 && format < kFormatCount && IsSaveableFormat(format) ? format : kFormatRtf;
}

int32_t DefaultDocumentFormat() { return WritableFormatOrRtf(Options().General.DefDocTemplates.DefDocFmt); }

// Returns true when the name was refused, after the warning has been shown. With TOwnName::Refused
// the document's own name counts as taken, and no document is passed as the exception to the open
// check. With TOwnName::Allowed the document itself is passed, so that it can be told from the
// others.
bool RefuseOpenDocumentName(const std::string& name, const TDoc& doc, TOwnName own) {
    const std::string canonical = ExpandToLongPath(name);
    const bool itself = own == TOwnName::Refused && canonical == doc.FileName;
    if (!itself && !DocShellServices().IsDocumentOpen(canonical, own == TOwnName::Refused ? nullptr : &doc))
        return false;
    ShowWarning(FillMessage(kOpenDocumentWarning, {canonical}));
    return true;
}

void CopyPassword(TSecretText& to, const TSecretText& from) {
    if (from.Empty())
        to.Clear();
    else
        to.Assign(from.Reveal());
}

// Holds the current folder for one scope. The destructor pops what the constructor pushed, so the
// folder comes back on early returns and exceptions too.
TCurrentFolderScope::TCurrentFolderScope() { PushCurrentFolder(); }
TCurrentFolderScope::~TCurrentFolderScope() { PopCurrentFolder(); }

// Gives the main window's dialog when there is one, otherwise a single static dialog that lives
// until the program ends. Either way the object is shared: Title, Filter and FilterIndex keep
// their values between calls, so a caller that changes the title for its own use has to restore
// it.
TExSaveDialog& SaveAsDialog() {
    if (FileServices().MainSaveAsDialog)
        if (TExSaveDialog* dialog = FileServices().MainSaveAsDialog())
            return *dialog;
    static TExSaveDialog dialog;
    return dialog;
}

// Unsaveable formats are left out, so positions in this list differ from format codes; the two
// functions below convert between them and must skip the same formats.
std::string SaveAsFilter() {
    std::string filter;
    for (int32_t format = 0; format < kFormatCount; ++format)
        if (IsSaveableFormat(format))
            filter += (filter.empty() ? "" : "|") + DocumentFormatFilter(format);
    return filter;
}

// Gives the one-based position in SaveAsFilter's list. If format 2 were the only unsaveable one,
// format 4 would start at 5, lose one for format 2 and give 4. An unsaveable format gets the
// position of the next saveable one (2 gives 3, and so does 3), so callers check IsSaveableFormat
// first.
int32_t FormatToSaveFilterIndex(int32_t format) {
    int32_t index = format + 1;
    for (int32_t code = 0; code < format && code < kFormatCount; ++code)
        if (!IsSaveableFormat(code))
            --index;
    return index;
}

// Searches for the format whose position matches, skipping unsaveable ones because they share a
// position with a neighbour. An index that matches nothing, such as 0, gives RTF.
int32_t SaveFilterIndexToFormat(int32_t index) {
    for (int32_t format = 0; format < kFormatCount; ++format)
        if (IsSaveableFormat(format) && FormatToSaveFilterIndex(format) == index)
            return format;
    return kFormatRtf;
}

// The extension is passed without its dot. Only a dot inside the last path part counts:
// "/a.b/report" becomes "/a.b/report.rtf", and the leading dot in "/a/.profile" is kept, giving
// "/a/.profile.rtf".
std::string ChangeFileExt(const std::string& name, const std::string& ext) {
    const auto slash = name.rfind('/');
    const auto dot = name.rfind('.');
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    return (hasExt ? name.substr(0, dot) : name) + "." + ext;
}

// Unwanted characters become spaces rather than vanish, so words stay apart: as a file name " a/b
// " gives "a b". A title loses control characters only. Text with nothing left gives an empty
// string, which TitleFromFirstText answers with its default.
std::string SanitizeTitleText(const std::string& text, TTitleUse use) {
    static const std::string kFileNameBreakers = "\"*/:<>?[\\]{|}\x84\x93\x94\xAB\xBB";
    std::string result = text;
    for (char& ch : result) {
        // Without the cast, bytes from 128 up could be negative where char is signed, and would be
        // blanked as control characters.
        const auto byte = static_cast<unsigned char>(ch);
        if (byte < 32 || (use == TTitleUse::FileName && kFileNameBreakers.find(ch) != std::string::npos))
            ch = ' ';
    }
    const auto first = result.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return result.substr(first, result.find_last_not_of(' ') - first + 1);
}

// Takes the first sentence of the first main-text paragraph that yields any text, without its
// closing marks: "Dear Sir!!" gives "Dear Sir". A paragraph holding nothing but such marks ends up
// empty and the search moves on. For a file name, the folder and extension come from defaultName:
// "/docs/Untitled1.rtf" with the text "Quarterly plan" gives "/docs/Quarterly plan.rtf".
std::string TitleFromFirstText(TDoc& doc, const std::string& defaultName, bool asTitle) {
    const TTitleUse use = asTitle ? TTitleUse::Title : TTitleUse::FileName;
    std::string text;
    // Paragraphs beyond the main story are not searched, and the paragraph count keeps the index
    // in range.
    const int32_t last = std::min(doc.StoryCounts[kStoryMain], doc.ParCount());
    for (int32_t p = 0; p < last && text.empty(); ++p) {
        if (doc.Par(p).CharCount() <= 1)
            continue;
        TFragment sentence;
        doc.SentenceAt(TTextPos{p, 0, 0, 0}, sentence);
        doc.FragmentText(sentence, text);
        while (!text.empty() && (text.back() == '.' || text.back() == '!' || text.back() == '?' ||
                                 static_cast<unsigned char>(text.back()) < 32 || text.back() == ' '))
            text.pop_back();
    }
    text = SanitizeTitleText(text, use);
    if (text.empty())
        return defaultName;
    if (asTitle)
        return text;
    // The limit is in bytes. The cut can leave a space at the end, so the text is trimmed again.
    if (text.size() > 100)
        text = SanitizeTitleText(text.substr(0, 100), use);
    const std::string file = platform::NameOf(defaultName);
    const auto dot = file.rfind('.');
    const std::string folder = defaultName.substr(0, defaultName.size() - file.size());
    return folder + text + (dot == std::string::npos ? "" : file.substr(dot));
}

// False means that the user cancelled the dialog and the save must stop; when nothing is offered
// the result is true, so the save goes on. The flag is cleared even after a cancel, so a later
// unforced call does not ask again unless the flag is set anew.
bool OfferDocProperties(TDoc& doc, bool forced) {
    if (!Options().LoadSave.OfferDocProp || (!forced && !doc.Flag(kFlagOfferPropertiesOnSave)) ||
        doc.DocFormat >= kFormatPlainText)
        return true;
    if (doc.Props.Title.empty())
        doc.Props.Title = TitleFromFirstText(doc, "", true);
    const bool ok = FileServices().ShowDocPropertiesDialog(doc);
    doc.SetFlag(kFlagOfferPropertiesOnSave, false);
    return ok;
}

// Both sides are resolved before comparing, so a temporary folder reached through a link is still
// recognised. The shared folder is TMPDIR when that is set and not empty, otherwise "/tmp". A
// folder that no longer exists counts as not temporary.
bool IsInTemporaryFolder(const TDoc& doc) {
    if (doc.FileName.empty())
        return false;
    const std::string folder = CanonicalFolder(platform::FolderOf(doc.FileName));
    if (folder.empty())
        return false;
    const char* shared = std::getenv("TMPDIR");
    return IsUnderFolder(folder, CanonicalFolder(GetTempFolder())) ||
           IsUnderFolder(folder, CanonicalFolder(shared && *shared ? shared : "/tmp"));
}

// Releases the lock and handle first, then deletes the file and resets the record of it. With the
// name and flag cleared, the next WriteSafeCopy makes a new file instead of reusing this one.
void DropSafeCopy(TDoc& doc) {
    if (!doc.Flag(kFlagHasSafeCopy))
        return;
    TDocFileState& file = DocumentFile(doc);
    if (file.SafeCopyFd >= 0) {
        platform::UnlockFile(file.SafeCopyFd);
        ::close(file.SafeCopyFd);
        file.SafeCopyFd = -1;
    }
    if (!doc.SafeCopyFileName.empty())
        ::unlink(doc.SafeCopyFileName.c_str());
    doc.SafeCopyFileName.clear();
    file.SafeCopyOperationSerial = kSafeCopyUnset;
    doc.SafeCopyUndoPos = kUndefinedAttr;
    doc.SetFlag(kFlagHasSafeCopy, false);
}

namespace {

// The safe copy goes only once the document itself is written; after a failed or cancelled save it
// is still there to restore from.
int32_t FinishSave(TDoc& doc, int32_t result) {
    if (result == kSaveDone)
        DropSafeCopy(doc);
    return result;
}

} // namespace

// The order of the cases matters: the states in which the document cannot simply write to its own
// file are sorted out first, and only the last branch writes in place. The result starts as
// cancelled, so a branch that stops without writing reports that.
int32_t SaveDocument(TDoc& doc) {
    if (doc.Flag(kFlagIsClipStore)) {
        // The clip store is written only while kFlagClipStoreSaving is set, and then as a copy to
        // its fixed path, without a dialog.
        if (!doc.Flag(kFlagClipStoreSaving))
            return kSaveCancelled;
        return SaveCopyToFile(doc, FileServices().ClipStorePath(), 0);
    }
    // An untitled document is skipped because SaveDocumentAs offers the properties itself when it
    // shows the dialog.
    if (!IsUntitled(doc) && !OfferDocProperties(doc, false))
        return kSaveCancelled;

    int32_t result = kSaveCancelled;
    if (doc.Flag(kFlagOpenedFromCopy)) {
        // Opened only to learn whether the file can still be read; the descriptor is closed again
        // before any question is asked or anything is written.
        const int fd = ::open(doc.FileName.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            ShowWarning(FillMessage("Cannot open file \"%s\".", {doc.FileName}));
            result = SaveDocumentAs(doc, doc.FileName, true, "");
        } else if (platform::IsFileLockedByOthers(doc.FileName)) {
            ::close(fd);
            ShowWarning(FillMessage(kUsedByAnother, {doc.FileName}) + LockHolderNote(doc.FileName));
            result = SaveDocumentAs(doc, doc.FileName, true, "");
        } else {
            ::close(fd);
            switch (AskEditedElsewhere(doc.FileName)) {
            case kResultYes: result = SaveDocumentAs(doc, doc.FileName, false, ""); break;
            case kResultNo: result = SaveDocumentAs(doc, doc.FileName, true, ""); break;
            default: return kSaveCancelled;
            }
        }
    } else if (IsReadOnlyDocument(doc)) {
        ShowInfo(FillMessage(kOpenedReadOnly, {doc.FileName}));
        result = SaveDocumentAs(doc, doc.FileName, true, "");
    } else if (IsUntitled(doc) || doc.Flag(kFlagRestoredFromSafeCopy) || IsInTemporaryFolder(doc)) {
        std::string name = doc.FileName;
        // Proposes a lasting folder for a document that lives in a temporary one, keeping just the
        // file part of its name.
        if (!IsUntitled(doc) && IsInTemporaryFolder(doc))
            name = WithFolder(Options().LoadSave.UseDocFolder ? GetDocumentFolder() : GetDataFolder(4), name);
        result = SaveDocumentAs(doc, name, true, "");
        if (result == kSaveCancelled)
            doc.SetFlag(kFlagFormatWarningShown, false);
    } else if (WarnFormatLoss(doc, nullptr, doc.DocFormat)) {
        const int32_t format = DefaultDocumentFormat();
        // While this flag is set, SaveDocumentAs leaves FilterIndex and the extension as prepared
        // here; without it, it would select the document's present format again.
        doc.SetFlag(kFlagFormatChangePending, true);
        SaveAsDialog().FilterIndex = FormatToSaveFilterIndex(format);
        result = SaveDocumentAs(doc, ChangeFileExt(doc.FileName, DocumentFormatExt(format)), true, "");
        doc.SetFlag(kFlagFormatChangePending, false);
        if (result == kSaveCancelled)
            doc.SetFlag(kFlagFormatWarningShown, false);
    } else if (platform::IsFileLockedByOthers(doc.FileName, DocumentFile(doc).Fd)) {
        // Another program took the file since it was opened (an office
        // suite's lock file appeared): as for a document opened from a copy.
        ShowWarning(FillMessage(kUsedByAnother, {doc.FileName}) + LockHolderNote(doc.FileName));
        result = SaveDocumentAs(doc, doc.FileName, true, "");
    } else {
        TDocFileState& file = DocumentFile(doc);
        const std::string own = file.Path.empty() ? doc.FileName : file.Path;
        if (ChangedElsewhere(doc, own)) {
            // Yes takes the file as it is now for the one the document read,
            // so the driver's last look before the rename does not ask again.
            switch (AskEditedElsewhere(doc.FileName)) {
            case kResultYes: RecordFileIdentity(doc, own); break;
            // Leaves at once so that the document's own file is not written below; FinishSave is
            // called here because the common exit is skipped.
            case kResultNo: return FinishSave(doc, SaveDocumentAs(doc, doc.FileName, true, ""));
            default: return kSaveCancelled;
            }
        }
        if (file.Fd >= 0 && !RewindFileHandle(file.Fd))
            CloseFileHandle(doc);
        // Without a usable handle the file is saved by name and without a dialog, and that path
        // makes its own backup copy. With one, a refused backup leaves the result as cancelled and
        // the file unwritten.
        if (file.Fd < 0) {
            result = SaveDocumentAs(doc, doc.FileName, false, "");
        } else if (MakeBackupCopy(doc, doc.FileName, file.Path.empty() ? doc.FileName : file.Path)) {
            result = WriteDocumentFile(doc, FileSave(doc, doc.DocFormat, 0));
        }
    }
    return FinishSave(doc, result);
}

// Without the dialog, fileName is used as it stands in the document's present format, and folder
// has no effect on the name. With it, both name and format come from the user's choice. This
// function does not remove the safe copy itself; SaveDocument does that through FinishSave.
int32_t SaveDocumentAs(TDoc& doc, const std::string& fileName, bool showDialog, const std::string& folder) {
    std::string name = fileName;
    int32_t format = doc.DocFormat;
    if (showDialog) {
        if (!OfferDocProperties(doc, true))
            return kSaveCancelled;
        TExSaveDialog& dialog = SaveAsDialog();
        dialog.Filter = SaveAsFilter();
        if (doc.Flag(kFlagIsClipStore)) {
            // The format comes from the choice WriteUnderName stored at the clip store's last
            // save, or is RTF if that cannot be written.
            const int32_t clipFormat = WritableFormatOrRtf(Options().Internal.SaveSelAs_DefDocFmt);
            name = ChangeFileExt(doc.MakeUntitledFileName(), DocumentFormatExt(clipFormat));
            dialog.FilterIndex = FormatToSaveFilterIndex(clipFormat);
        } else if (!doc.Flag(kFlagFormatChangePending)) {
            if (IsSaveableFormat(doc.DocFormat))
                dialog.FilterIndex = FormatToSaveFilterIndex(doc.DocFormat);
            else
                name = ChangeFileExt(name, DocumentFormatExt(SaveFilterIndexToFormat(dialog.FilterIndex)));
        }
        if (!HasExtension(name))
            name += ".";
        if (IsUntitled(doc) && Options().LoadSave.GetFileNameFromDoc)
            name = TitleFromFirstText(doc, name, false);
        // An explicit folder wins over the documents-folder option. A document restored from a
        // safe copy keeps the folder in its name.
        if (!folder.empty())
            name = WithFolder(folder, name);
        else if (Options().LoadSave.UseDocFolder && !doc.Flag(kFlagRestoredFromSafeCopy))
            name = WithFolder(GetDocumentFolder(), name);
        dialog.FileName = name;
        dialog.Title = "Save Document As";
        FileServices().RememberedSaveAsName(&doc);
        std::string chosen;
        int32_t loop = kSaveCancelled;
        try {
            loop = RunSaveAsDialogLoop(doc, dialog, chosen);
        } catch (...) {
            ForgetRememberedName();
            throw;
        }
        if (loop != kSaveDone) {
            UpdateCaptions();
            ForgetRememberedName();
            return kSaveCancelled;
        }
        name = chosen;
        format = SaveFilterIndexToFormat(dialog.FilterIndex);
    }

    // From here on, returns and exceptions alike refresh the captions and clear the remembered
    // name. The exits above happen before this object exists and do their own cleaning up.
    struct TForget {
        ~TForget() {
            UpdateCaptions();
            ForgetRememberedName();
            FileServices().ClipLibraryChanged();
        }
    } forget;

    if (!Batch() && WarnFormatLoss(doc, nullptr, format)) {
        const int32_t fallback = DefaultDocumentFormat();
        doc.SetFlag(kFlagFormatChangePending, true);
        SaveAsDialog().FilterIndex = FormatToSaveFilterIndex(fallback);
        int32_t result = kSaveCancelled;
        try {
            // Calls itself with the default format preselected, so the user confirms a new name or
            // cancels. The flag is cleared even if the call throws, as it would otherwise affect
            // later saves.
            result = SaveDocumentAs(doc, ChangeFileExt(name, DocumentFormatExt(fallback)), true, folder);
        } catch (...) {
            doc.SetFlag(kFlagFormatChangePending, false);
            throw;
        }
        doc.SetFlag(kFlagFormatChangePending, false);
        if (result == kSaveCancelled)
            doc.SetFlag(kFlagFormatWarningShown, false);
        return result;
    }
    // An existing target is backed up before being replaced, and a refused backup cancels the
    // save. A new file has nothing to back up.
    if (!Batch() && GetFileSizeByName(name) != kNoFileSize && !MakeBackupCopy(doc, name, name))
        return kSaveCancelled;

    TSecretText oldPassword;
    CopyPassword(oldPassword, doc.Password);
    // The password is asked for only after a choice in the dialog. An untitled document that is
    // already encrypted and has a password keeps it without being asked; one with a file name is
    // asked again.
    if (showDialog && format == kFormatEncrypted &&
        !(doc.DocFormat == kFormatEncrypted && IsUntitled(doc) && !doc.Password.Empty()) &&
        !AskPasswordForSaving(doc.Password))
        return kSaveCancelled;
    const int32_t result = WriteUnderName(doc, name, format);
    if (result != kSaveDone)
        CopyPassword(doc.Password, oldPassword);
    return result;
}

int32_t SaveCopyAs(TDoc& doc) {
    TCurrentFolderScope folderScope;
    TExSaveDialog& dialog = SaveAsDialog();
    const std::string oldTitle = dialog.Title;
    dialog.Title = "Save Copy As...";
    dialog.Filter = SaveAsFilter();
    int32_t result = kSaveCancelled;
    for (;;) {
        // Set anew on each round, because after a refused name the dialog would still hold that
        // name.
        dialog.FileName = WithFolder(GetDocumentFolder(), FilePart(doc));
        dialog.FilterIndex = FormatToSaveFilterIndex(WritableFormatOrRtf(doc.DocFormat));
        if (!dialog.Execute())
            break;
        const std::string chosen = ExpandToLongPath(dialog.FileName);
        // The document's own name is refused as well: a copy must not replace the file being
        // edited.
        if (RefuseOpenDocumentName(chosen, doc, TOwnName::Refused))
            continue;
        result = WriteCopyInFormat(doc, chosen, SaveFilterIndexToFormat(dialog.FilterIndex));
        break;
    }
    dialog.Title = oldTitle;
    return result;
}

int32_t SaveAsTemplate(TDoc& doc) {
    TExSaveDialog& dialog = SaveAsDialog();
    const std::string oldTitle = dialog.Title;
    const int32_t oldPreview = Options().Internal.OpenDlgPreview;
    Options().Internal.OpenDlgPreview = Options().Internal.TemplateDlgPreview;
    // Puts the shared dialog's title and the preview option back on every way out, including
    // cancel and exceptions.
    struct TRestore {
        TExSaveDialog& Dialog;
        std::string Title;
        int32_t Preview;
        ~TRestore() {
            Dialog.Title = Title;
            Options().Internal.OpenDlgPreview = Preview;
        }
    } restore{dialog, oldTitle, oldPreview};

    const std::string templates = FileServices().TemplatesFolder();
    CreateFolderTree(templates);
    // Checks the result rather than the call, so a folder that already existed passes too.
    if (!FolderExists(templates)) {
        ShowError(FillMessage("Cannot create folder \"%s\".", {templates}));
        return kSaveFailed;
    }
    const int32_t format = DefaultDocumentFormat();
    dialog.Title = "Save Document As Template...";
    dialog.Filter = SaveAsFilter();
    dialog.InitialDir = templates;
    std::string chosen;
    for (;;) {
        // The file name is appended directly, so the templates folder has to end with a separator.
        dialog.FileName = templates + ChangeFileExt(FilePart(doc), DocumentFormatExt(format));
        dialog.FilterIndex = FormatToSaveFilterIndex(format);
        if (!dialog.Execute())
            return kSaveCancelled;
        chosen = ExpandToLongPath(dialog.FileName);
        // Tested against both the resolved and the given spelling, since the chosen path may
        // contain either when a link leads to the folder.
        if (!IsUnderFolder(chosen, CanonicalFolder(templates)) && !IsUnderFolder(chosen, templates)) {
            ShowInfo(FillMessage("Document templates should be stored under this folder (or any of its "
                                 "subfolders):\r\r%s",
                                 {templates}));
            continue;
        }
        // Choosing the document's own name is an ordinary save, not a copy. This test has to come
        // before the open check, which lets the own name through.
        if (chosen == doc.FileName)
            return SaveDocument(doc);
        if (RefuseOpenDocumentName(chosen, doc, TOwnName::Allowed))
            continue;
        break;
    }
    return WriteCopyInFormat(doc, chosen, SaveFilterIndexToFormat(dialog.FilterIndex));
}

namespace {

// Writes into a new file that the document does not adopt, under the flag
// that says why; the document's name and file are its own again afterwards,
// and a file made for a failed write is gone.
int32_t WriteToNewFile(TDoc& doc, TDocSavingOptions options, const std::string& fileName, int transientFlag) {
    // Must be matched by exactly one PopFlags, which restore performs; it runs once after the
    // write or once before rethrowing.
    doc.PushFlags(transientFlag);
    TDocFileState& file = DocumentFile(doc);
    const std::string oldName = doc.FileName;
    const std::string oldPath = file.Path;
    const uint64_t oldSize = file.SizeAtOpening;
    bool created = false;
    int32_t result = kSaveFailed;
    auto restore = [&] {
        doc.FileName = oldName;
        file.Path = oldPath;
        file.SizeAtOpening = oldSize;
        if (result != kSaveDone && created)
            ::unlink(fileName.c_str());
        doc.PopFlags();
    };
    try {
        if (CreateTargetFile(fileName, created)) {
            // FileName is about to become the target's, so the document's real name travels in the
            // options.
            options.DocumentName = oldName;
            doc.FileName = fileName;
            result = WriteDocumentToFile(doc, options, fileName);
        }
    } catch (...) {
        restore();
        throw;
    }
    restore();
    FileServices().UpdateUI();
    return result;
}

} // namespace

int32_t SaveCopyToFile(TDoc& doc, const std::string& fileName, uint8_t flags) {
    TDocSavingOptions o = FileSave(doc, doc.DocFormat, kSaveCopy);
    if (FileServices().CopyingSelectionAsFile() && doc.HasSelection())
        o.Range = doc.Selection.GetSpan();
    // A web page is written as plain text with the HTML flag, whatever the document's own format
    // is.
    if (flags & kCopyAsWebPage) {
        o.Flags = kSaveCopy | kSaveHtml;
        o.Format = kFormatPlainText;
    }
    return WriteToNewFile(doc, o, fileName, kFlagWritingCopy);
}

// Differs from SaveCopyToFile in taking range and format from the caller and in marking the write
// as a part of the document.
bool WriteRangeToFile(TDoc& doc, const TFragment& range, const std::string& fileName, int32_t format) {
    TDocSavingOptions o;
    o.Target = kTargetFile;
    o.Range = range;
    o.Format = format;
    o.Flags = kSaveCopy;
    return WriteToNewFile(doc, o, fileName, kFlagWritingPart) == kSaveDone;
}

void WriteSafeCopy(TDoc& doc) {
    // An unmodified document is still written if it has a safe copy, so that a copy made before
    // the changes were undone or saved does not stay out of date. Nothing starts while another
    // write is in progress.
    if (doc.Flag(kFlagWritingInProgress) || !doc.Flag(kFlagSafeCopyStale) ||
        (!doc.Modified && !doc.Flag(kFlagHasSafeCopy)) || doc.Flag(kFlagIsClipStore))
        return;
    TDocFileState& file = DocumentFile(doc);
    const bool hadCopy = doc.Flag(kFlagHasSafeCopy) && !doc.SafeCopyFileName.empty();
    std::string name = hadCopy ? doc.SafeCopyFileName : MakeTempFileNameOfKind(1);
    if (!hadCopy && GetFileSizeByName(name) == kNoFileSize) {
        // The exclusive creation failed: the same question as any creation,
        // and Cancel leaves the document without a safe copy.
        bool created = false;
        if (!CreateTargetFile(name, created))
            return;
    }

    // For the write the document's name and file are the safe copy's; its own
    // are restored afterwards whatever happens.
    const std::string ownName = doc.FileName;
    const int ownFd = file.Fd;
    const std::string ownPath = file.Path;
    const uint64_t ownSize = file.SizeAtOpening;
    // The driver works on the document's current handle, so the safe copy's handle takes its
    // place, or -1 when there is none yet. The document's own handle waits in ownFd.
    file.Fd = hadCopy ? file.SafeCopyFd : -1;
    file.Path = name;
    doc.FileName = name;
    doc.PushFlags(kFlagSafeCopyInProgress);
    // An encrypted document with a password is encrypted in its safe copy too, rather than left
    // readable beside it; the others are written as RTF.
    const bool encrypted = doc.DocFormat == kFormatEncrypted && !doc.Password.Empty();
    TDocSavingOptions o = FileSave(doc, encrypted ? kFormatEncrypted : kFormatRtf, kSaveCopy);
    o.DocumentName = ownName;
    int32_t result = kSaveFailed;
    auto restore = [&] {
        doc.PopFlags();
        // This must come before the next line: the write or the code below may have changed the
        // handle, and it would be lost once the document's own is put back.
        file.SafeCopyFd = file.Fd;
        file.Fd = ownFd;
        file.Path = ownPath;
        file.SizeAtOpening = ownSize;
        doc.FileName = ownName;
    };
    try {
        result = WriteDocumentToFile(doc, o, name);
    } catch (...) {
        restore();
        if (!hadCopy)
            ::unlink(name.c_str());
        throw;
    }
    // Has to run before restore, which moves the new handle into SafeCopyFd. If the file cannot be
    // opened, the copy still counts but is not held.
    if (result == kSaveDone && file.Fd < 0) {
        // The first write: the document holds its safe copy from now on, so
        // that another instance's start-up sees it is no orphan.
        const int fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
        if (fd >= 0) {
            platform::LockFileForReading(fd);
            file.Fd = fd;
        }
    }
    restore();
    // Records which state of the document the copy holds. After a failure the stale flag stays
    // set, so a later call tries again; an existing copy keeps its name, and only a file made for
    // this attempt is deleted.
    if (result == kSaveDone) {
        doc.SafeCopyFileName = name;
        doc.SetFlag(kFlagHasSafeCopy, true);
        doc.SetFlag(kFlagSafeCopyStale, false);
        doc.SafeCopyUndoPos = doc.UndoPos;
        file.SafeCopyOperationSerial = static_cast<int32_t>(LastOperationSerial(doc));
        PlayEvent(kEventAutoSave);
    } else if (!hadCopy) {
        ::unlink(name.c_str());
    }
    FileServices().UpdateUI();
}
