#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TDoc;
class TFileList;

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
    // Brings the open document of that exact name to the front.
    bool ActivateDocument(const std::string& path);
    void CloseDocument(TDoc& doc, bool silent);
    // Start-up: the command line's files, else the first empty document
    // (none with the switch that asks for none).
    void OpenCommandLineDocuments();

    // --- Templates ---
    static std::string GetTemplatesFolder();
    bool IsBuiltInTemplatePath(const std::string& path) const;
    bool IsInTemplatesFolder(const std::string& path) const;
    // The caller frees the result when it is not a registered document.
    TDoc* GetTemplateDocument(const std::string& name);
    bool IsRegistered(const TDoc* doc) const;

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
    // Forget a document freed elsewhere.
    void ForgetDocument(TDoc& doc);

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
    std::unique_ptr<TDoc> MakeFromTemplate(const std::string& templateName);
    void Append(std::unique_ptr<TDoc> doc);
    void AddHistory(const std::string& path);

    std::vector<std::unique_ptr<TDoc>> m_documents;
    TDoc* m_active = nullptr;
    bool m_relayoutPending = false;
};

TDocDispatcher* GetDocDispatcher();
TDoc* GetActiveDocument();

// --- Format helpers ---
// The Save As filter index (1-based) of a saveable format, and back.
int32_t FormatToSaveFilterIndex(int32_t format);
int32_t SaveFilterIndexToFormat(int32_t index);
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
