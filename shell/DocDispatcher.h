#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TDoc;
class TDocObjectImage;
class TFileList;
struct TEbookMetaEntry;
struct TWritingDataEntry;

// The most documents held together.
constexpr int32_t kMaxOpenDocuments = 100;

// OpenDocument flags.
enum TOpenFlag : uint32_t {
    kOpenFromUser = 1,
    kOpenRestoredSafeCopy = 2, // also passes the limit
    kOpenNoHistory = 4,
};

// Flags bits the other windows test while the registry works.
enum TDispatcherFlag : uint16_t {
    kDispOpeningAtStartup = 1 << 0,
    kDispOpeningDocument = 1 << 1,
    kDispReloadingPrevious = 1 << 2,
    kDispNoPaint = 1 << 4,
    kDispLoadingTemplate = 1 << 5,
    // A file is read to be inserted into a document: no offer to copy a
    // file another program holds.
    kDispInsertingFile = 1 << 6,
    // A clip of the clip library is inserted ("Insert Clip"); it comes from
    // the "Symbols" folder (keeps its font); Ctrl was held (keeps its format).
    kDispInsertingClip = 1 << 7,
    kDispSymbolClip = 1 << 8,
    kDispClipCtrlHeld = 1 << 9,
    // A document project opens its documents.
    kDispOpeningProject = 1 << 10,
    // Two documents are viewed side by side.
    kDispSideBySide = 1 << 11,
    // The clip library's preview is painted.
    kDispPaintingPreview = 1 << 13,
};

// The registry of open documents: every document that has a window in the
// main window's frame, in the order they came.
class TDocDispatcher {
public:
    TDocDispatcher();
    // Closes what is left, last first, without questions.
    ~TDocDispatcher();
    TDocDispatcher(const TDocDispatcher&) = delete;
    TDocDispatcher& operator=(const TDocDispatcher&) = delete;

    // Fewer than the most documents; else the limit message, and false.
    bool CanOpenMore();
    // The document with exactly this file name (Linux names differ in case).
    TDoc* FindDocument(const std::string& path, bool expand);
    bool IsDocumentOpen(const std::string& path, const TDoc* except = nullptr) const;

    // A new untitled document from the format's template, or from the
    // explicit template file.
    bool NewDocument(const std::string& templateFile, int32_t format, bool explicitTemplate);
    bool OpenDocument(const std::string& path, int32_t format, uint32_t flags);
    // A picture, a project or a document, as the user named it.
    bool OpenPath(const std::string& path);
    // Closes the current project and documents and opens the project's.
    bool OpenDocProject(const std::string& path);
    // Brings the open document of that exact name to the front.
    bool ActivateDocument(const std::string& path);
    void CloseDocument(TDoc& doc, bool silent);
    // Files dropped on the main window (kDropOpen) or on a document window:
    // inserted as documents and pictures (kDropInsert) or as hyperlinks to
    // them (kDropHyperlinks).
    enum TDropMode : uint8_t { kDropOpen = 0, kDropInsert = 1, kDropHyperlinks = 2 };
    void OpenDroppedFiles(const std::vector<std::string>& files, TDropMode mode);
    // The insertion modes on a given document; from the second file on each
    // insertion joins the undo step of the one before.
    void InsertDroppedFiles(TDoc& doc, const std::vector<std::string>& files, TDropMode mode);
    // Start-up: the templates' standard files, the safe copies found, the
    // previous run's documents, the command line's files, else the first
    // empty document (none with the switch that asks for none).
    void OpenCommandLineDocuments();
    // The orphaned safe copies of the temporary folder (none another running
    // instance holds open) into FoundSafeCopies; an empty one is deleted.
    bool FindSafeCopies();
    // Asks whether to reopen the safe copies found; No deletes them.
    void RestoreSafeCopies();
    // The documents of "DocsToReload", then "ReloadDoc_ToActivate" activated.
    void ReloadPreviousDocuments();
    // At shutdown: what the next start reloads.
    void RememberDocumentsToReload() const;
    std::vector<std::string> FoundSafeCopies;
    // The active document when the main window's close was accepted.
    TDoc* ActiveAtClose = nullptr;

    // --- Templates ---
    static std::string GetTemplatesFolder();
    bool IsBuiltInTemplatePath(const std::string& path) const;
    bool IsInTemplatesFolder(const std::string& path) const;
    // The caller frees the result when it is not a registered document.
    TDoc* GetTemplateDocument(const std::string& name);
    bool IsRegistered(const TDoc* doc) const;
    // Makes the templates folder; false when it cannot be made or entered.
    static bool EnsureTemplatesFolder();
    // Every template file below the templates folder, then the built-in
    // templates' paths when their files are missing.
    void ListTemplates(std::vector<std::string>& list) const;
    // The templates, then the open documents not among them.
    void ListTemplatesAndDocuments(std::vector<std::string>& list) const;
    // The Open dialog on the templates folder; the chosen file must lie in
    // it. On OK the name becomes the path relative to that folder.
    bool ChooseTemplateFile(std::string& relativeName, const std::string& title);
    // Asks whether the change goes into the default format's template; on
    // Yes runs it there and saves the template. True when it was saved.
    bool ApplyToDefaultTemplate(const std::string& message, const std::function<void(TDoc&)>& change);

    // Every document window is laid out again once the current event is done.
    void RequestRelayoutAll();

    // --- Sensitive operations ---
    void EnterSensitiveOperation(TDoc& doc);
    void LeaveSensitiveOperation();
    bool IsInSensitiveOperation() const { return SensitiveCount > 0; }
    void ResetSensitiveOperation() { SensitiveCount = 0; }

    const std::vector<std::unique_ptr<TDoc>>& Documents() const { return m_documents; }
    int32_t Count() const { return static_cast<int32_t>(m_documents.size()); }
    TDoc* ActiveDocument() const { return m_active; }
    // The frame's window activation decides it.
    void SetActiveDocument(TDoc* doc) { m_active = doc; }
    // The document at `from` moves to `to` (both indexes of the list).
    void MoveDocument(int32_t from, int32_t to);
    // Forget a document freed elsewhere.
    void ForgetDocument(TDoc& doc);

    // --- Picture memory (every document's decoded pictures share one limit) ---
    bool IsPictureMemoryOverLimit() const;
    // After the picture was drawn: false when the picture itself must be
    // released; otherwise a less used one may have been released for it.
    bool ReleasePictureMemory(TDocObjectImage& picture);

    // --- Per-file data the settings keep: writing statistics, eBook details ---
    // Null when none is stored for the file.
    TWritingDataEntry* WritingDataFor(const std::string& path) const;
    void ForgetWritingData(const std::string& path);
    TEbookMetaEntry* EbookMetaFor(const std::string& path) const;
    // Replaces (or with empty data removes) the file's eBook details.
    void SetEbookMeta(const std::string& path, const std::vector<uint8_t>& data);

    // --- View helpers ---
    // Special symbols, margin borders and field shading off before printing
    // or rendering; back as they were after.
    void HideFormattingMarks();
    void RestoreFormattingMarks();
    // The view elements (rulers, scroll bars, status bar) of the document's
    // mode: print preview or normal.
    void ApplyViewOptions(TDoc& doc);
    // Every document window lays out its view again, then the
    // interface is refreshed.
    void RelayoutAll();
    // Every document lays out its text again (fonts or colours changed).
    void RelayoutAllDocuments();

    // --- Several documents at once: ZIP archives and e-mail ---
    struct TPreparedFile {
        std::string Path;
        // A copy written for the operation, deleted after it.
        bool Temporary = false;
    };
    // Each chosen document's file; a copy in `folder` (empty: the temporary
    // folder) for one never saved, modified or opened from a copy. False when
    // a copy cannot be written; the copies made so far stay in the list.
    bool PrepareFilesForSending(const std::vector<int32_t>& indices, std::vector<TPreparedFile>& list,
                                const std::string& folder = {});
    static void DeleteTemporaryCopies(std::vector<TPreparedFile>& list);
    bool SaveDocumentsAsZip(const std::vector<int32_t>& indices, const std::string& archivePath);
    bool SaveAllAsZip(const std::string& archivePath);
    void SendByEmail(const std::vector<int32_t>& indices);
    void SendAllByEmail();
    // The chosen documents in one archive in the temporary folder, mailed.
    void SendZippedByEmail(const std::vector<int32_t>& indices);
    std::vector<int32_t> AllIndices() const;

    // A file opened or saved: first in the recent documents.
    void AddRecentDocument(const std::string& path);

    // The six file and folder histories. The options load and save them with
    // the other settings, so they live in the options holder (which tests
    // replace: they are looked up on each call).
    TFileList& RecentDocs() const;
    TFileList& OpenFolders() const;
    TFileList& SaveFolders() const;
    TFileList& InsertDocFiles() const;
    TFileList& PictureFolders() const;
    TFileList& PictureFiles() const;

    // The Open dialog's read-only box for the files being opened.
    bool OpenReadOnly = false;

    // The filters of the Open Document and Save As dialogs.
    std::string OpenFilter;
    std::string SaveFilter;

    int32_t OpenedCount = 0;
    TDoc* SensitiveDocument = nullptr;
    int32_t SensitiveCount = 0;
    uint16_t Flags = 0;
    // True while the registry itself frees every document.
    bool Terminating = false;

private:
    // Open descriptors that mark the safe copies found as in use while the
    // restore question is up, so that a second start does not offer them too.
    std::vector<int> m_safeCopyHolds;
    void ReleaseSafeCopies();
    std::unique_ptr<TDoc> MakeFromTemplate(const std::string& templateName);
    void Append(std::unique_ptr<TDoc> doc);
    void AddHistory(const std::string& path);
    void ApplyWritingData(TDoc& doc, const std::string& path) const;

    struct TSavedMarks {
        bool Saved = false;
        bool SpecSymbols = false;
        bool MarginBorders = false;
        uint8_t FldShading = 0;
    } m_savedMarks;

    std::vector<std::unique_ptr<TDoc>> m_documents;
    TDoc* m_active = nullptr;
    bool m_relayoutPending = false;
};

TDocDispatcher* GetDocDispatcher();
TDoc* GetActiveDocument();

// --- Format helpers ---
// The exact upper-case name ("RTF" ... "TXT"); 0x80000000 when absent.
int32_t FormatIndexByName(const std::string& name);
bool HasDocumentExtension(const std::string& path);
bool IsDocumentExtension(const std::string& extWithoutDot);
// 0 bmp ... 9 tga; 255 for anything else.
uint8_t PictureTypeByExtension(const std::string& path);
bool IsWebOrMediaFile(const std::string& path);
bool IsProjectFile(const std::string& path);
// The template setting of the format.
std::string GetTemplateNameForFormat(int32_t format);
