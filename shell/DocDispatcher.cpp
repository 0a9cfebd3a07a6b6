/*
 * Keeps the ordered list of open documents, owns them, and remembers which one is active. A
 * dropped or chosen path goes through OpenPath to OpenDocument or NewDocument; each builds a
 * complete TDoc first and hands it to Append, which registers it and shows its window.
 * CloseDocument takes it out of the list again and destroys it. Templates are ordinary documents
 * loaded on the side, which stay out of the list. Recent lists, editing times and e-book data live
 * in OptionsHolder and are looked up by exact path. The main form learns of changes mostly through
 * flags that ask for a later rebuild.
 */
#include "shell/DocDispatcher.h"

#include "editing/OperationEntry.h"

#include "foundation/system/CommandLine.h"
#include "platform/Application.h"
#include "shell/DocForm.h"
#include "shell/MainForm.h"
#include "shell/WindowArrangement.h"

#include "commands/CommandIds.h"
#include "commands/CommandManager.h"
#include "document/DocObjects.h"
#include "document/Document.h"
#include "editing/ListNumbers.h"
#include "editing/Operations.h"
#include "editing/PictureCommands.h"
#include "files/FileServices.h"
#include "files/FormatCodes.h"
#include "files/InsertFile.h"
#include "files/OpenDriver.h"
#include "files/SaveDriver.h"
#include "foundation/base/Errors.h"
#include "foundation/base/Memory.h"
#include "foundation/dialogs/ExtDialogs.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/Files.h"
#include "foundation/system/Resources.h"
#include "foundation/system/WebLinks.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/MessageBoxes.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace {

// Set by the constructor and cleared by the destructor, so it is null before and after the
// dispatcher's life. Code that runs late, such as a posted callback, has to test it.
TDocDispatcher* g_dispatcher = nullptr;

// CanOpenMore replaces the "%d" itself and does not check that it was found, so the text has to
// keep exactly that marker.
const char* const kLimitMessage =
    "In order to spare your system resources and to ensure that editing in Quillane remains fluid, no more than "
    "%d documents can be opened together. Please close some of the presently opened documents before opening or "
    "creating any new document.";
const char* const kRevertMessage =
    "You are trying to open \"%s\". This document is already being edited in Quillane.\rDo you want to ignore all "
    "possible changes made to the currently open document and revert to the version of \"%s\" that was last saved "
    "on your hard drive?";
constexpr uint8_t kRevertOptionalMessage = 1;

const char* const kTemplateOutsideMessage =
    "Document templates should be stored under this folder (or any of its subfolders):\r\r%s";
const char* const kApplyToTemplateMessage = "%s\r\rThis change will affect all new documents created from the \"%s\" template.";
const char* const kTemplateMasks[] = {"*.rtf", "*.doc", "*.docx", "*.cod", "*.wri", "*.txt"};

// The position is the format number: FormatIndexByName walks this table from 0 to kFormatCount -
// 1. A new format needs its name at the matching place, or names map to the wrong format.
const char* const kFormatNames[] = {"RTF", "DOC", "DOCX", "ODT", "COD", "WRI", "TXT"};
const char* const kDocumentExtensions[] = {"rtf", "doc", "docx", "odt", "cod", "wri", "txt"};

// Goes byte by byte. The cast to unsigned char is needed because tolower has no defined result for
// negative values, which bytes above 127 become where char is signed.
std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The extension without its dot, lower case; "" when there is none.
std::string LowerExtension(const std::string& path) {
    // Only the last extension counts: "Report.TAR.GZ" gives "gz". A name such as ".profile" has no
    // extension for std::filesystem and gives "", and "a." gives "" too, since only the dot is
    // there to cut off.
    std::filesystem::path p(path);
    std::string ext = p.extension().string();
    return ext.empty() ? ext : Lower(ext.substr(1));
}

std::string FileNameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }
// The result ends in a slash unless it is empty, which lets callers join a name directly or
// compare prefixes. "/a/b.rtf" gives "/a/", "/b.rtf" gives "/" without doubling it, and a bare
// "b.rtf" gives "".
std::string FolderOf(const std::string& path) {
    std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

bool IsUntitled(const TDoc& doc) { return doc.Flag(kFlagUntitled); }

// The built-in template a path's file part names; "" for any other name.
std::string BuiltInTemplateResource(const std::string& path) {
    // The folder is ignored and case matters: "/x/Plain.rtf" selects PLAIN, "plain.rtf" selects
    // nothing.
    const std::string name = FileNameOf(path);
    if (name == "Normal.rtf")
        return "NORMAL";
    if (name == "Plain.rtf")
        return "PLAIN";
    return "";
}

// Fills the document from RTF bytes held in memory.
bool OpenFromMemory(TDoc& doc, const uint8_t* data, int32_t size) {
    // The options hold a bare pointer to the caller's bytes, so data has to stay alive until the
    // opening below returns.
    TFreshReadBuffer buffer;
    TDocOpeningOptions open;
    open.Source = kSourceMemory;
    open.Format = kFormatRtf;
    open.Buffer = data;
    open.Length = size;
    return ::OpenDocument(doc, open);
}

// Loads the resource that belongs to the name. When there is no such resource, or it is empty, a
// minimal RTF text is read instead, so the caller still gets a valid blank document.
bool OpenBuiltInTemplate(const std::string& name, TDoc& doc) {
    const std::string resource = BuiltInTemplateResource(name);
    TResourceBlock block;
    if (!resource.empty())
        block = LoadResourceData(resource, "DOCTEMPLATE");
    static const uint8_t kEmptyRtf[] = "{\\rtf1}";
    const bool found = block.Data && block.Size > 0;
    // The length leaves out the string's closing zero: the literal takes 8 bytes, and 7 are handed
    // to the RTF reader.
    if (!OpenFromMemory(doc, found ? block.Data : kEmptyRtf,
                        found ? static_cast<int32_t>(block.Size) : static_cast<int32_t>(sizeof kEmptyRtf - 1)))
        return false;
    // The document takes the name it was asked for, not the resource's name, so a later lookup or
    // save by path treats it like a template read from disk.
    doc.FileName = name;
    return true;
}

} // namespace

TDocDispatcher* GetDocDispatcher() { return g_dispatcher; }
TDoc* GetActiveDocument() { return g_dispatcher ? g_dispatcher->ActiveDocument() : nullptr; }

// These six getters hand out the lists inside OptionsHolder itself. Although the methods are
// const, what a caller adds goes straight into the settings.
TFileList& TDocDispatcher::RecentDocs() const { return OptionsHolder().RecentDocs; }
TFileList& TDocDispatcher::OpenFolders() const { return OptionsHolder().OpenDoc_Files; }
TFileList& TDocDispatcher::SaveFolders() const { return OptionsHolder().SaveDocAs_Files; }
TFileList& TDocDispatcher::InsertDocFiles() const { return OptionsHolder().InsertDoc_Files; }
TFileList& TDocDispatcher::PictureFolders() const { return OptionsHolder().InsertPicture_Folders; }
TFileList& TDocDispatcher::PictureFiles() const { return OptionsHolder().InsertPicture_Files; }

TDocDispatcher::TDocDispatcher() {
    // A filter is a row of "description|mask" pairs joined by "|". Here each format is followed by
    // a bar because two fixed entries come after the loop; SaveFilter has no fixed tail, so its
    // bar is put before each entry but the first.
    for (int32_t format = 0; format < kFormatCount; ++format)
        OpenFilter += DocumentFormatFilter(format) + "|";
    OpenFilter += "All Document Types|*.rtf;*.doc;*.docx;*.dot;*.odt;*.cod;*.wri;*.txt|All Files (*.*)|*.*";
    for (int32_t format = 0; format < kFormatCount; ++format)
        if (IsSaveableFormat(format))
            SaveFilter += (SaveFilter.empty() ? "" : "|") + DocumentFormatFilter(format);
    g_dispatcher = this;
}

TDocDispatcher::~TDocDispatcher() {
    // Set before the loop so that CloseDocument does not take the closing of the last document for
    // the user's doing and overwrite the Maximize option.
    Terminating = true;
    // CloseDocument erases the entry it is given, which is what ends this loop. g_dispatcher stays
    // set until the list is empty, so code reached while a document closes can still find the
    // dispatcher.
    while (!m_documents.empty())
        CloseDocument(*m_documents.back(), true);
    if (g_dispatcher == this)
        g_dispatcher = nullptr;
}

// More than a test: at the limit it also shows the message. A caller that gets false can therefore
// stop without telling the user anything more.
bool TDocDispatcher::CanOpenMore() {
    if (Count() < kMaxOpenDocuments)
        return true;
    std::string text = kLimitMessage;
    text.replace(text.find("%d"), 2, std::to_string(kMaxOpenDocuments));
    ShowInfo(text);
    return false;
}

// Names are compared exactly: on Linux "a.rtf" and "A.rtf" are two files, and
// taking one for the other would offer to revert the wrong document.
TDoc* TDocDispatcher::FindDocument(const std::string& path, bool expand) {
    // Pass expand as false when the path has been expanded already. The search runs from the
    // newest document back, so the one opened or moved last wins if two share a name.
    const std::string name = expand ? ExpandToLongPath(path) : path;
    for (auto it = m_documents.rbegin(); it != m_documents.rend(); ++it)
        if ((*it)->FileName == name)
            return it->get();
    return nullptr;
}

// The path is compared as it stands, without expansion. The except argument lets a document ask
// whether some other one holds its name.
bool TDocDispatcher::IsDocumentOpen(const std::string& path, const TDoc* except) const {
    for (const auto& doc : m_documents)
        if (doc.get() != except && doc->FileName == path)
            return true;
    return false;
}

// Compares addresses and never looks inside the document, so it can be asked about a pointer whose
// document may be gone. It also settles who owns the result of GetTemplateDocument.
bool TDocDispatcher::IsRegistered(const TDoc* doc) const {
    return std::any_of(m_documents.begin(), m_documents.end(), [doc](const auto& d) { return d.get() == doc; });
}

// The closing slash matters: callers append file names directly, and the prefix tests use it to
// tell "Templates/" from a neighbour such as "TemplatesOld/".
std::string TDocDispatcher::GetTemplatesFolder() { return GetDataFolder(4) + "Templates/"; }

bool TDocDispatcher::IsBuiltInTemplatePath(const std::string& path) const {
    const std::string folder = GetTemplatesFolder();
    return path == folder + "Normal.rtf" || path == folder + "Plain.rtf";
}

bool TDocDispatcher::IsInTemplatesFolder(const std::string& path) const {
    const std::string folder = GetTemplatesFolder();
    // Subfolders count too, because only the beginning is compared. "Templates/Mail/a.rtf" has the
    // folder "Templates/Mail/", which starts with the templates folder.
    return FolderOf(path).compare(0, folder.size(), folder) == 0;
}

// Returns either a document that is open already, which the registry owns, or a freshly loaded one
// that the caller must delete. Callers tell them apart with IsRegistered. An empty name means
// Normal.rtf, and a name without a slash is looked for in the templates folder.
TDoc* TDocDispatcher::GetTemplateDocument(const std::string& requested) {
    const std::string name = requested.empty() ? "Normal.rtf" : requested;
    const std::string inFolder = name.find('/') == std::string::npos ? GetTemplatesFolder() + name : name;
    // Both spellings are tried because an open document may carry the bare name or the full path.
    // Using the open copy means its unsaved changes are part of the template.
    for (const std::string& candidate : {name, inFolder})
        if (TDoc* doc = FindDocument(candidate, false))
            return doc;
    const uint16_t saved = Flags;
    Flags |= kDispLoadingTemplate;
    // The template is read in the middle of another open or save, whose
    // progress comes back once the template's own has ended.
    struct TKeptProgress {
        // Member order counts: Kept is computed from Form. Without a main form Kept is false, and
        // neither the constructor nor the destructor touches the null pointer.
        TMainForm* Form = GetMainForm();
        bool Kept = Form && Form->ProgressRunning();
        TKeptProgress() {
            if (Kept)
                Form->SaveProgress();
        }
        ~TKeptProgress() {
            if (Kept)
                Form->RestoreProgress();
        }
    } keptProgress;
    std::unique_ptr<TDoc> doc;
    std::error_code error;
    // The error_code overload reports a missing or unreachable file as false instead of throwing,
    // which leads to the fallback below.
    if (std::filesystem::is_regular_file(inFolder, error)) {
        doc = std::make_unique<TDoc>(THeadless::Yes);
        TDocOpeningOptions open;
        open.Source = kSourceFile;
        open.Format = kFormatDetect;
        open.FileName = inFolder;
        // A template is only read: another program or copy reading it at
        // the same moment is no reason to ask for a copy.
        open.ReadingOnly = true;
        TFreshReadBuffer buffer;
        if (!::OpenDocument(*doc, open))
            doc.reset();
    } else if (!IsBuiltInTemplatePath(inFolder)) {
        ShowError(FillMessage("Cannot open file \"%s\".", {inFolder}));
    }
    // Reached both when the file is missing and when it could not be read. For a missing
    // "Memo.rtf" the error is shown first and the built-in Normal is returned; for a missing
    // "Plain.rtf" in the templates folder the built-in Plain comes without any message.
    if (!doc) {
        // A missing template falls back to the built-in one of that name, or Normal.
        doc = std::make_unique<TDoc>(THeadless::Yes);
        const std::string builtIn = IsBuiltInTemplatePath(inFolder) ? inFolder : GetTemplatesFolder() + "Normal.rtf";
        if (!OpenBuiltInTemplate(builtIn, *doc))
            doc.reset();
    }
    Flags = saved;
    // Ownership leaves the unique_ptr here. The result is null if even the built-in template could
    // not be read.
    return doc.release();
}

// The last step of opening or creating. The document should be complete by now, with its name,
// flags and undo state set, because the captions and the window are built from them here. It goes
// to the end of the list and becomes active.
void TDocDispatcher::Append(std::unique_ptr<TDoc> doc) {
    TDoc* raw = doc.get();
    m_documents.push_back(std::move(doc));
    m_active = raw;
    if (TMainForm* form = GetMainForm()) {
        // Only flags are set: the bar rebuilds itself from the list later, so several documents
        // opened in a row need not each cause a rebuild.
        form->DocBarRebuildNeeded = true;
        form->DocBarSelectNeeded = true;
    }
    UpdateDocumentCaptions();
    if (TDocForm* window = TDocForm::Of(*raw)) {
        raw->ArrangePagesInView();
        raw->SetCaretAt(0, 0, 0, 0);
        // The Maximize option was last stored when the final open document closed, so the next
        // window opens the way that one was left.
        window->ShowWindow(Options().Maximize);
        window->UpdateIcon();
    }
}

// Copies the template by writing its main text as RTF into memory and reading that into a new
// document. The copy shares no objects with the template, which may be open and in use. Failure is
// reported by throwing EAbort, never by a null result.
std::unique_ptr<TDoc> TDocDispatcher::MakeFromTemplate(const std::string& templateName) {
    TDoc* source = GetTemplateDocument(templateName);
    if (!source)
        throw EAbort();
    // Takes ownership only of a template loaded for this call. Owning a registered one would
    // destroy a document the user has open, and the registry would delete it a second time.
    std::unique_ptr<TDoc> owned(IsRegistered(source) ? nullptr : source);
    TMemory buffer;
    TDocSavingOptions save;
    save.Target = kTargetMemory;
    save.Format = kFormatRtf;
    save.MemoryTarget = &buffer;
    save.Range = source->MainTextRange();
    if (WriteDocumentFile(*source, save) != kSaveDone)
        throw EAbort();
    auto doc = std::make_unique<TDoc>();
    doc->SetViewMode(Options().ViewMode);
    if (!OpenFromMemory(*doc, buffer.Data(), buffer.Size()))
        throw EAbort();
    return doc;
}

bool TDocDispatcher::NewDocument(const std::string& templateFile, int32_t format, bool explicitTemplate) {
    if (!CanOpenMore())
        return false;
    try {
        // Without an explicit template the format picks one from the settings, and templateFile is
        // ignored.
        const std::string name = explicitTemplate ? templateFile : GetTemplateNameForFormat(format);
        std::unique_ptr<TDoc> doc = MakeFromTemplate(name);
        // An explicit template keeps the format its document reports if that one can be saved;
        // otherwise the new document becomes RTF. Without an explicit template the requested
        // format is taken as it is.
        doc->DocFormat = explicitTemplate ? (IsSaveableFormat(doc->DocFormat) ? doc->DocFormat : kFormatRtf) : format;
        doc->FileName = doc->MakeUntitledFileName();
        if (explicitTemplate && std::filesystem::is_regular_file(templateFile)) {
            // The untitled name takes over the template's extension. With "Letter.docx" as the
            // template, a generated name ending in ".rtf" ends in ".docx" instead.
            const std::string ext = std::filesystem::path(templateFile).extension().string();
            if (!ext.empty())
                doc->FileName = RemoveFileExt(doc->FileName) + ext;
        }
        InitNewDocument(*doc);
        doc->SetFlag(kFlagUntitled, true);
        // Comes after the initialisation, so setting up the document cannot be undone by the user
        // and does not count as a change. OpenDocument later relies on this clean state to
        // recognise an unused start-up document.
        ClearUndoHistory(*doc);
        doc->SavedUndoPos = -1;
        doc->SetModified(false);
        Append(std::move(doc));
        ++OpenedCount;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TDocDispatcher::AddRecentDocument(const std::string& path) {
    if (!path.empty())
        RecentDocs().Add(path, Options().General.DocsToKeep);
}

// Records a path in two lists, the recent documents and the folders of the open dialog, and then
// reports the change. DocsToKeep limits both.
void TDocDispatcher::AddHistory(const std::string& path) {
    if (path.empty())
        return;
    AddRecentDocument(path);
    OpenFolders().Add(FolderOf(path), Options().General.DocsToKeep);
    FileServices().SetRecentDocumentsChanged();
}

// Opens a file, or brings it forward if it is open already. The result is true only when a new
// document was registered; false also covers a document that was merely activated, so it does not
// by itself mean failure.
bool TDocDispatcher::OpenDocument(const std::string& requested, int32_t format, uint32_t flags) {
    const std::string path = requested.empty() ? requested : ExpandToLongPath(requested);
    if (TDoc* open = FindDocument(path, false)) {
        m_active = open;
        open->Activate();
        // An unmodified document that came straight from its file has nothing to lose by being
        // kept. An untitled one, or one restored from a safe copy, may differ from the disk even
        // when Modified is false, so it leads to the question below.
        const bool untouched = !open->Modified && !IsUntitled(*open) && !open->Flag(kFlagRestoredFromSafeCopy);
        if ((Flags & kDispOpeningAtStartup) || untouched) {
            if (!(flags & kOpenNoHistory))
                AddHistory(path);
            return false;
        }
        const std::string text = FillMessage(kRevertMessage, {FileNameOf(path), FileNameOf(path)});
        if (ShowOptionalMessage(text, kMsgConfirm, kRevertOptionalMessage) != kResultYes)
            return false;
        try {
            // The pointer in open is dead after this and must not be used again. Closing before
            // the limit check also frees a place, so reverting works even with the maximum number
            // of documents open.
            CloseDocument(*open, true);
        } catch (const std::exception&) {
        }
    }
    // A restored safe copy passes the limit, so recovered work is not turned away.
    if (!(flags & kOpenRestoredSafeCopy) && !CanOpenMore())
        return false;
    auto doc = std::make_unique<TDoc>();
    doc->SetViewMode(Options().ViewMode);
    if (flags & kOpenRestoredSafeCopy)
        doc->SetFlag(kFlagRestoredFromSafeCopy, true);
    const uint16_t saved = Flags;
    Flags |= kDispOpeningDocument;
    bool opened = false;
    try {
        std::error_code error;
        // A built-in template without a file of its own is read from the resources. Other missing
        // paths still go to the file reader, which then decides the outcome.
        if (std::filesystem::exists(path, error) || !IsBuiltInTemplatePath(path)) {
            TDocOpeningOptions open;
            open.Source = kSourceFile;
            open.Format = format;
            open.FileName = path;
            // A start that only prints reads its files; it neither keeps them
            // from the windows that have them open nor waits for them.
            open.ReadingOnly = CommandLineFileMode == kFileModePrint;
            opened = ::OpenDocument(*doc, open);
        } else {
            opened = OpenBuiltInTemplate(path, *doc);
        }
    } catch (const EAbort&) {
        opened = false;
    }
    // Put back before any return, so the opening bit does not outlast this call whether or not the
    // file was opened.
    Flags = saved;
    if (!opened)
        return false;
    // Only a document that was really opened reaches this point, so failed paths get neither
    // stored editing data nor a place in the history.
    ApplyWritingData(*doc, path);
    if (!(flags & (kOpenRestoredSafeCopy | kOpenNoHistory)))
        AddHistory(path);
    Append(std::move(doc));
    // The untouched empty document of start-up makes room for the first file;
    // one the user typed into, or one restored from a safe copy, stays.
    if (OpenedCount == 1 && Options().General.NewDocAtStartUp && m_documents.size() > 1) {
        // The count still leaves out the file just opened: the start-up document made it 1, the
        // first file sees 1 here, and the increment below makes it 2, so this happens once at
        // most. Because the new file is registered already, closing the old document does not
        // empty the list, and the new one stays active.
        TDoc& first = *m_documents.front();
        if (IsUntitled(first) && UndoList(first).empty() && !first.Modified &&
            !first.Flag(kFlagRestoredFromSafeCopy)) {
            try {
                CloseDocument(first, true);
            } catch (const std::exception&) {
            }
        }
    }
    ++OpenedCount;
    return true;
}

// Sorts a path by its extension. Projects are passed on before the limit is checked; pictures get
// a new RTF document named after them; anything else is opened with its format detected.
bool TDocDispatcher::OpenPath(const std::string& path) {
    if (IsProjectFile(path))
        return OpenDocProject(path);
    if (!CanOpenMore())
        return false;
    if (PictureTypeByExtension(path) != 255) {
        if (!NewDocument("", kFormatRtf, false))
            return false;
        TDoc& doc = *m_documents.back();
        const std::string untitled = doc.FileName;
        std::string ext = std::filesystem::path(untitled).extension().string();
        std::string renamed = FolderOf(untitled) + RemoveFileExt(FileNameOf(path)) + ext;
        // The new name is taken only when no open document has it, since documents are found by
        // their names.
        if (!FindDocument(renamed, false))
            doc.FileName = renamed;
        ClearUndoHistory(doc);
        doc.SetModified(false);
        return true;
    }
    return OpenDocument(path, kFormatDetect, (Flags & kDispReloadingPrevious) ? 5u : uint32_t(kOpenFromUser));
}

// Unlike OpenDocument this neither loads a file nor asks anything: a path that is not open gives
// false. The path is expanded before the search.
bool TDocDispatcher::ActivateDocument(const std::string& path) {
    TDoc* doc = FindDocument(path, true);
    if (!doc)
        return false;
    m_active = doc;
    doc->Activate();
    if (TDocWindow* window = doc->Window())
        window->BringToFront();
    return true;
}

void TDocDispatcher::MoveDocument(int32_t from, int32_t to) {
    const int32_t n = Count();
    if (from < 0 || from >= n || to < 0 || to >= n || from == to)
        return;
    // The target is the index the document has afterwards. In A B C D, moving 0 to 2 first leaves
    // B C D and then inserts at 2, giving B C A D. Moving to the last index inserts at the end.
    // Out-of-range or equal indexes were turned away above.
    auto moved = std::move(m_documents[size_t(from)]);
    m_documents.erase(m_documents.begin() + from);
    m_documents.insert(m_documents.begin() + to, std::move(moved));
}

// Removes a document from the list and destroys it, after which the caller's reference is invalid.
// A document that is not registered is left alone.
void TDocDispatcher::CloseDocument(TDoc& doc, bool silent) {
    auto it = std::find_if(m_documents.begin(), m_documents.end(), [&doc](const auto& d) { return d.get() == &doc; });
    if (it == m_documents.end())
        return;
    EndSideBySideFor(doc);
    // The last document's window decides how the next new one opens.
    if (!Terminating && m_documents.size() == 1 && m_active == &doc) {
        // Preview is left first, so the window state read below belongs to the normal view.
        if (doc.PrintPreview)
            CommandManager().ExecuteCommand(kCmdPreview);
        if (doc.Window() && GetMainForm())
            Options().Maximize = IsActiveDocWindowMaximized();
    }
    // The document leaves the list before it is destroyed. Code that runs while it is being torn
    // down therefore no longer finds it by name or by pointer, and the counts are right already.
    std::unique_ptr<TDoc> owned = std::move(*it);
    m_documents.erase(it);
    CommandManager().State |= kCmdStateWindowsChanged;
    // No document bar yet: it rebuilds from the list when there is one.
    if (TMainForm* form = GetMainForm())
        form->DocBarRebuildNeeded = true;
    if (SensitiveDocument == &doc)
        SensitiveDocument = nullptr;
    // Has to be set while the document still exists; its teardown starts at the reset below.
    if (silent)
        doc.SetFlag(kFlagSilent, true);
    // The last document in the list takes over, which need not be the one used before this one.
    // This happens before the reset, so m_active does not point at a document being destroyed.
    if (m_active == &doc)
        m_active = m_documents.empty() ? nullptr : m_documents.back().get();
    owned.reset();
    if (m_documents.empty()) {
        m_active = nullptr;
        if (TMainForm* form = GetMainForm())
            form->UpdateUI();
    }
    if (TMainForm* form = GetMainForm()) {
        form->DocBarSelectNeeded = true;
        form->InvalidateUI();
    }
}

// Drops the two plain pointers to a document without touching the list. Unlike CloseDocument it
// chooses no successor, so m_active may be null while other documents are open.
void TDocDispatcher::ForgetDocument(TDoc& doc) {
    if (m_active == &doc)
        m_active = nullptr;
    if (SensitiveDocument == &doc)
        SensitiveDocument = nullptr;
}

// Merges requests: however many arrive before the event loop runs, one relayout follows.
void TDocDispatcher::RequestRelayoutAll() {
    if (m_relayoutPending)
        return;
    m_relayoutPending = true;
    platform::PostToEventLoop([] {
        // The dispatcher is looked up again rather than captured, because it may have been
        // destroyed between the posting and the call.
        TDocDispatcher* registry = GetDocDispatcher();
        if (!registry)
            return;
        // Cleared before the work starts, so a request made during the relayout is posted anew and
        // not lost.
        registry->m_relayoutPending = false;
        registry->RelayoutAll();
    });
}

void TDocDispatcher::EnterSensitiveOperation(TDoc& doc) {
    SensitiveDocument = &doc;
    ++SensitiveCount;
}

void TDocDispatcher::LeaveSensitiveOperation() {
    // The counter stops at zero, so a surplus call does no harm to the next pair.
    // SensitiveDocument is left as it is here.
    if (SensitiveCount > 0)
        --SensitiveCount;
}

// --- Templates -------------------------------------------------------------------

bool TDocDispatcher::EnsureTemplatesFolder() {
    const std::string folder = GetTemplatesFolder();
    CreateFolderTree(folder);
    // Reports whether the folder is there now, not whether it was created, so an existing one
    // counts as success.
    return FolderExists(folder);
}

// Appends to the caller's list without clearing it. The two built-in templates are added even when
// they have no file, since they can be opened from the resources; with no templates folder they
// are the only additions.
void TDocDispatcher::ListTemplates(std::vector<std::string>& list) const {
    const std::string folder = GetTemplatesFolder();
    std::error_code error;
    if (std::filesystem::is_directory(folder, error))
        for (const char* mask : kTemplateMasks)
            ListFilesRecursive(folder, mask, list, TEmptyFolders::Skip);
    for (const char* name : {"Normal.rtf", "Plain.rtf"}) {
        const std::string path = folder + name;
        if (std::find(list.begin(), list.end(), path) == list.end())
            list.push_back(path);
    }
}

void TDocDispatcher::ListTemplatesAndDocuments(std::vector<std::string>& list) const {
    ListTemplates(list);
    for (const auto& doc : m_documents)
        if (std::find(list.begin(), list.end(), doc->FileName) == list.end())
            list.push_back(doc->FileName);
}

// Lets the user pick a template and returns its path relative to the templates folder. On cancel
// or failure relativeName keeps its value.
bool TDocDispatcher::ChooseTemplateFile(std::string& relativeName, const std::string& title) {
    const std::string folder = GetTemplatesFolder();
    if (!EnsureTemplatesFolder()) {
        ShowError(FillMessage("Cannot create folder \"%s\".", {folder}));
        return false;
    }
    TMainForm* form = GetMainForm();
    TExOpenDialog own;
    TExOpenDialog& dialog = form ? form->OpenDocDlg : own;
    // The main form's open dialog may be borrowed here, so its settings are remembered and put
    // back once the choice is made. The current folder is likewise kept with a push and a pop.
    const std::string savedTitle = dialog.Title, savedName = dialog.FileName, savedDir = dialog.InitialDir;
    const bool savedPreview = dialog.ShowPreview;
    PushCurrentFolder();
    dialog.Title = title;
    dialog.ShowPreview = Options().Internal.TemplateDlgPreview != 0;
    const std::string current = relativeName.empty() ? std::string() : folder + relativeName;
    std::error_code error;
    const bool exists = !current.empty() && std::filesystem::is_regular_file(current, error);
    dialog.FileName = exists ? current : std::string();
    dialog.InitialDir = exists ? FolderOf(current) : folder;
    bool chosen = false;
    while (dialog.Execute()) {
        const std::string file = dialog.FileName;
        // A file outside the folder brings the message and the dialog again, until one fits or the
        // user cancels. With the folder "/d/Templates/", choosing "/d/Templates/Mail/a.rtf" stores
        // "Mail/a.rtf".
        if (FolderOf(file).compare(0, folder.size(), folder) == 0) {
            relativeName = file.substr(folder.size());
            chosen = true;
            break;
        }
        ShowInfo(FillMessage(kTemplateOutsideMessage, {folder}));
        dialog.InitialDir = folder;
    }
    dialog.Title = savedTitle;
    dialog.FileName = savedName;
    dialog.InitialDir = savedDir;
    dialog.ShowPreview = savedPreview;
    PopCurrentFolder();
    return chosen;
}

// Asks, applies the change to the default format's template and writes it to its file. If that
// template is open, the change goes into the open document itself. False covers a refusal as well
// as a failure to load or write.
bool TDocDispatcher::ApplyToDefaultTemplate(const std::string& message, const std::function<void(TDoc&)>& change) {
    const std::string name = GetTemplateNameForFormat(Options().General.DefDocTemplates.DefDocFmt);
    const std::string question = FillMessage(kApplyToTemplateMessage, {message, FileNameOf(name)});
    if (ShowMessageBox(question, kMsgConfirm, kButtonsYesNo) != kResultYes)
        return false;
    TDoc* doc = GetTemplateDocument(name);
    if (!doc)
        return false;
    std::unique_ptr<TDoc> owned(IsRegistered(doc) ? nullptr : doc);
    change(*doc);
    // A built-in template read from the resources gets its file now.
    const std::string path = doc->FileName.find('/') == std::string::npos ? GetTemplatesFolder() + doc->FileName
                                                                           : doc->FileName;
    if (!EnsureTemplatesFolder())
        return false;
    TDocSavingOptions save;
    save.Target = kTargetFile;
    save.Format = doc->DocFormat;
    return WriteDocumentToFile(*doc, save, path) == kSaveDone;
}

// --- Dropped files -------------------------------------------------------------------

namespace {

bool HasExtension(const std::string& file, const char* extension) {
    return SameTextAscii(std::filesystem::path(file).extension().string(), extension);
}

bool IsPictureFile(const std::string& file) {
    // The name is tried first, which avoids reading the file. Otherwise the first 16 bytes decide;
    // gcount passes on how many were really read, so a short or unreadable file is judged by fewer
    // bytes or none.
    if (PictureTypeOfFileName(file) != kPictureNone)
        return true;
    std::ifstream in(file, std::ios::binary);
    uint8_t head[16] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    return PictureTypeBySignature(head, size_t(in.gcount())) != kPictureNone;
}

} // namespace

// In open mode each file becomes its own document. In the other modes the files go into the active
// document, and a new one is created first if none is open.
void TDocDispatcher::OpenDroppedFiles(const std::vector<std::string>& files, TDropMode mode) {
    if (mode == kDropOpen) {
        for (const std::string& dropped : files) {
            std::string file = dropped;
            // A desktop link stands for the file it names.
            if (IsShellLinkFile(dropped))
                ReadShellLinkTarget(dropped, file);
            // Checked for each file, so reaching the limit ends the whole batch with one message
            // instead of one for each file left over.
            if (!CanOpenMore())
                return;
            OpenPath(file);
        }
        return;
    }
    if (files.empty())
        return;
    if (Count() == 0)
        CommandManager().ExecuteCommand(kCmdNewDocument);
    // The command manager's document comes first and the dispatcher's own is the substitute. If
    // neither exists, for example because no new document could be made, the drop is ignored.
    TDoc* doc = CommandManager().ActiveDoc();
    if (!doc)
        doc = m_active;
    if (doc)
        InsertDroppedFiles(*doc, files, mode);
}

void TDocDispatcher::InsertDroppedFiles(TDoc& doc, const std::vector<std::string>& files, TDropMode mode) {
    // A reference, not a copy: its size is read before and after each file to see which undo
    // entries that file added.
    const auto& undo = UndoList(doc);
    bool first = true;
    for (const std::string& dropped : files) {
        std::string file = dropped;
        if (IsShellLinkFile(dropped))
            ReadShellLinkTarget(dropped, file);
        std::error_code ec;
        // Only insertion needs a readable file, so folders and missing files are skipped there. In
        // link mode they can still become hyperlinks.
        if (mode == kDropInsert && !std::filesystem::is_regular_file(file, ec))
            continue;
        // Marks where this file's entries begin. If the list held 5 and the first file adds 3,
        // entries 6 and 7 are joined while 5 stays the start of the step; a second file's entries
        // are all joined. One undo then removes the whole drop.
        const size_t before = undo.size();
        if (mode == kDropInsert) {
            if (HasExtension(file, ".url")) {
                // The shortcut goes in as the address it holds.
                std::string address;
                // The address is written to a temporary file so that it takes the same way into
                // the document as any other file. The file is removed afterwards, and a failure to
                // remove it is ignored.
                ReadInternetShortcutUrl(file, nullptr, address);
                const std::string temp = MakeTempFileName(".URL");
                std::ofstream(temp, std::ios::binary) << address;
                InsertFileIntoDocument(doc, temp, kFormatDetect);
                std::error_code ignored;
                std::filesystem::remove(temp, ignored);
            } else if (IsPictureFile(file)) {
                LoadPictureFile(doc, file, kPictureDetect, kLoadFitAndInsert);
            } else {
                InsertFileIntoDocument(doc, file, kFormatDetect);
            }
        } else {
            // A space separates neighbouring links. None is put before the first one.
            if (!first) {
                TMemory space;
                space.AppendByte(' ');
                ExecuteCommand(doc, TInputTextArgs{&space, 0});
            }
            ExecuteCommand(doc, TInsertHyperlinkArgs{BuildHyperlinkField(file, "", ""), file});
        }
        // The files go in as one undo step.
        for (size_t i = first ? before + 1 : before; i < undo.size(); ++i)
            undo[i]->JoinedWithPrevious = 1;
        // Stays true until a file has really added something, so a skipped or empty first file
        // does not leave the step without its starting entry.
        if (undo.size() > before)
            first = false;
    }
}

// --- Picture memory --------------------------------------------------------------------

bool TDocDispatcher::IsPictureMemoryOverLimit() const { return PictureMemory().OverLimit(); }

bool TDocDispatcher::ReleasePictureMemory(TDocObjectImage& picture) { return PictureMemory().MakeRoom(picture); }

// --- Per-file data -----------------------------------------------------------------------

// The stored record: editing time in whole seconds, then the typed characters.
void TDocDispatcher::ApplyWritingData(TDoc& doc, const std::string& path) const {
    const TWritingDataEntry* entry = WritingDataFor(path);
    if (!entry)
        return;
    // Puts four bytes together with the lowest first, whatever the machine's own byte order: 60,
    // 0, 0, 0 gives 60. Bytes 0 to 3 hold the time and 4 to 7 the characters, so a record needs at
    // least 8.
    auto word = [&entry](size_t at) {
        uint32_t v = 0;
        for (size_t i = 0; i < 4; ++i)
            v |= uint32_t(entry->Record[at + i]) << (8 * i);
        return static_cast<int32_t>(v);
    };
    // Stored seconds become thousandths: 60 gives 60000.0.
    doc.EditingTime = double(word(0)) * 1000.0;
    doc.TypedChars = word(4);
}

// The result points into the settings list itself, so changes through it are stored there. It must
// not be kept across ForgetWritingData or anything else that alters the list. Null means nothing
// is stored for the path.
TWritingDataEntry* TDocDispatcher::WritingDataFor(const std::string& path) const {
    for (TWritingDataEntry& entry : OptionsHolder().WritingData)
        if (entry.FileName == path)
            return &entry;
    return nullptr;
}

void TDocDispatcher::ForgetWritingData(const std::string& path) {
    std::vector<TWritingDataEntry>& list = OptionsHolder().WritingData;
    list.erase(std::remove_if(list.begin(), list.end(), [&path](const auto& e) { return e.FileName == path; }),
               list.end());
}

TEbookMetaEntry* TDocDispatcher::EbookMetaFor(const std::string& path) const {
    for (TEbookMetaEntry& entry : OptionsHolder().EbookMeta)
        if (entry.FileName == path)
            return &entry;
    return nullptr;
}

// Kept sorted by name, as the settings store the list.
void TDocDispatcher::SetEbookMeta(const std::string& path, const std::vector<uint8_t>& data) {
    std::vector<TEbookMetaEntry>& list = OptionsHolder().EbookMeta;
    // One binary search yields both the match and, without one, the place that keeps the order: in
    // a, c the name b finds c and is inserted before it. This works only while the list is sorted.
    auto it = std::lower_bound(list.begin(), list.end(), path,
                               [](const TEbookMetaEntry& e, const std::string& name) { return e.FileName < name; });
    const bool found = it != list.end() && it->FileName == path;
    // Empty data means removal; an entry without data is not stored.
    if (data.empty()) {
        if (found)
            list.erase(it);
        return;
    }
    if (found)
        it->Data = data;
    else
        list.insert(it, TEbookMetaEntry{path, data});
}

// --- View helpers ----------------------------------------------------------------------

void TDocDispatcher::HideFormattingMarks() {
    TOptions& o = Options();
    m_savedMarks = {true, o.SpecSymbols, o.MarginBorders, o.FldShading};
    o.SpecSymbols = false;
    o.MarginBorders = false;
    o.FldShading = 0;
}

void TDocDispatcher::RestoreFormattingMarks() {
    // Without an earlier hide there is nothing to restore, and the user's options stay untouched.
    // Clearing Saved at the end makes a repeated restore harmless.
    if (!m_savedMarks.Saved)
        return;
    TOptions& o = Options();
    o.SpecSymbols = m_savedMarks.SpecSymbols;
    o.MarginBorders = m_savedMarks.MarginBorders;
    o.FldShading = m_savedMarks.FldShading;
    m_savedMarks.Saved = false;
}

void TDocDispatcher::ApplyViewOptions(TDoc& doc) {
    TCommandManager& commands = CommandManager();
    // ApplyViewFlags is not given a document, so the one meant is named through CommandDocument
    // for the length of the call and the former one put back. Print preview has view flags of its
    // own.
    TDoc* saved = commands.CommandDocument;
    commands.CommandDocument = &doc;
    const TLooseSettings& o = Options().Loose;
    OptionsHolder().ApplyViewFlags(doc.PrintPreview ? o.PreviewViewFlags : o.ViewFlags);
    commands.CommandDocument = saved;
}

// Lays out the windows that exist; a document without one is passed over. The main form is
// refreshed once, after the loop.
void TDocDispatcher::RelayoutAll() {
    for (const auto& doc : m_documents) {
        if (TDocWindow* window = doc->Window())
            window->Relayout();
    }
    if (TMainForm* form = GetMainForm())
        form->UpdateUI();
}

void TDocDispatcher::RelayoutAllDocuments() {
    // Changed fonts change the list labels too, which a new layout of the
    // text alone keeps as they were.
    for (const auto& doc : m_documents) {
        // Labels come first, so the layout that follows measures the text with their new form.
        RelayoutListLabels(*doc);
        doc->RelayoutAll();
    }
}

// The comparison is exact: "DOCX" is found, "docx" is not. An unknown name gives the lowest 32-bit
// integer, which cannot be mistaken for a format number.
int32_t FormatIndexByName(const std::string& name) {
    for (int32_t format = 0; format < kFormatCount; ++format)
        if (name == kFormatNames[format])
            return format;
    return static_cast<int32_t>(0x80000000u);
}

// Expects the extension without its dot, in any case: "RTF" is accepted, ".rtf" is not.
bool IsDocumentExtension(const std::string& ext) {
    const std::string lower = Lower(ext);
    return std::any_of(std::begin(kDocumentExtensions), std::end(kDocumentExtensions),
                       [&lower](const char* e) { return lower == e; });
}

bool HasDocumentExtension(const std::string& path) {
    const std::string ext = LowerExtension(path);
    return !ext.empty() && IsDocumentExtension(ext);
}

// Judges by the name alone and never opens the file, unlike IsPictureFile. Spellings of one type
// share a number: "Scan.TIFF" becomes "tiff" and gives 6, as "tif" does. 255 means no known
// picture type, which OpenPath tests for.
uint8_t PictureTypeByExtension(const std::string& path) {
    static const std::pair<const char*, uint8_t> kTypes[] = {
        {"bmp", 0}, {"emf", 1}, {"wmf", 2}, {"jpg", 3}, {"jpeg", 3}, {"gif", 4},
        {"png", 5}, {"tif", 6}, {"tiff", 6}, {"pcd", 7}, {"pcx", 8}, {"tga", 9}};
    const std::string ext = LowerExtension(path);
    for (const auto& [name, type] : kTypes)
        if (ext == name)
            return type;
    return 255;
}

bool IsWebOrMediaFile(const std::string& path) {
    static const char* const kExts[] = {"htm", "html", "shtml", "xml", "cgi", "pl",  "php", "asp",
                                        "wav", "midi", "wmv",  "avi", "mp3", "mpg", "mpeg"};
    const std::string ext = LowerExtension(path);
    return std::any_of(std::begin(kExts), std::end(kExts), [&ext](const char* e) { return ext == e; });
}

bool IsProjectFile(const std::string& path) { return LowerExtension(path) == "qdpr"; }

// Formats without a setting of their own share the RTF template, so each format number, even an
// unknown one, leads to some setting.
std::string GetTemplateNameForFormat(int32_t format) {
    const TDefDocTemplates& t = Options().General.DefDocTemplates;
    switch (format) {
    case kFormatWordDoc:
        return t.Template_DOC;
    case kFormatDocx:
        return t.Template_DOCX;
    case kFormatEncrypted:
        return t.Template_COD;
    case kFormatPlainText:
        return t.Template_TXT;
    default:
        return t.Template_RTF;
    }
}
