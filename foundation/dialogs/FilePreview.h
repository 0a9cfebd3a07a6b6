#pragma once

#include "platform/Controls.h"
#include "platform/PaintBox.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TDoc;
class TPicture;
class TBitmap;
struct TDocProps;

// The preview at the right of the open and save dialogs: a document in one
// of three views, or a picture scaled to fit with its size.

enum TPreviewMode : uint8_t {
    kPreviewNone = 0,
    kPreviewReadable = 1,
    kPreviewPageLayout = 2,
    kPreviewProperties = 3,
};

// What the preview needs of the file library: opening a file into a hidden
// document with the open driver. Until the file library installs it, no
// document can be previewed (the panel shows "(None)").
struct TPreviewServices {
    // The opened document, marked as a preview, with its file closed; null
    // when the file cannot be read. With propertiesOnly the reader may stop
    // after the document's properties.
    std::function<std::unique_ptr<TDoc>(const std::string& fileName, int32_t format, bool propertiesOnly)>
        OpenPreviewDocument;
};
TPreviewServices& PreviewServices();
void ResetPreviewServices();

// One line of "Document properties": a label ("Title:") and its value, or
// "(None)" shown in silver when the value is empty.
struct TPropertyLine {
    std::string Label;
    std::string Value;
    bool None = false;
};
// The lines in order; the modified lines only when the last-saved time is
// set and differs from the creation time.
std::vector<TPropertyLine> DocumentPropertyLines(const TDocProps& props);

// The fitted size of a picture in a rectangle: unchanged when it fits,
// else scaled by the larger of the two ratios, at least 2 x 2.
void FitPictureSize(int32_t width, int32_t height, int32_t boxWidth, int32_t boxHeight, int32_t& fittedWidth,
                    int32_t& fittedHeight);

// Scales down every picture of the document that is shown wider than the
// width in twips, keeping its aspect; narrower ones stay as they are.
void LimitPictureWidths(TDoc& doc, int32_t widthTwips);

// The large preview windows, modal: a picture fitted to the screen (or at
// its own size, scrolled) and a document's whole pages.
void ShowImagePreview(const TBitmap& picture, const std::string& fileName, bool fit);
void ShowDocPreview(TDoc& doc);
// The zoom in percent at which a picture fits the area; 100 when it fits.
int32_t FitZoomPercent(int32_t width, int32_t height, int32_t areaWidth, int32_t areaHeight);

class TFilePreviewPanel : public platform::TPanel {
public:
    explicit TFilePreviewPanel(platform::TComponent* owner);
    ~TFilePreviewPanel() override;

    // Places the panel and its controls.
    void Setup(int left, int top, int width, int height);
    void ShowFile(const std::string& fileName);
    // The dialog resized the panel: lays it out again and redraws the file.
    void Resized();
    // Forgets the file, so the next ShowFile reloads it.
    void ForgetFile() { m_shownFileName.clear(); m_fileLoaded = false; }

    bool Ready = false;
    bool Busy = false;
    bool PictureMode = false;
    bool SaveDialog = false;
    int32_t FilterIndex = 1; // 1-based, as the dialogs count
    uint8_t Mode() const { return m_mode; }
    void SetMode(uint8_t mode);

    const std::string& ShownFileName() const { return m_shownFileName; }
    bool FileLoaded() const { return m_fileLoaded; }
    int32_t OpenFormat = 7;
    TDoc* PreviewDocument() const { return m_document.get(); }
    const std::vector<TPropertyLine>& PropertyLines() const { return m_properties; }

    platform::TComboBox* ModeCombo;
    platform::TLabel* InfoLabel;
    platform::TButton* PreviewButton;
    platform::TPanel* InnerPanel;
    platform::TLabel* NoneLabel; // "(None)" while nothing is shown
    platform::TPaintBox* PaintBox;
    platform::TScrollBar* ScrollBar;

    // The face as painted now (tests and screenshots).
    platform::TImage RenderPreview();
    // The "Preview" button: the file in a large window of its own.
    void ShowFullPreview();

private:
    void ModeChanged();
    void Load(const std::string& name);
    void LoadPicture(const std::string& name);
    void LoadDocument(const std::string& name);
    void Paint(platform::TDeviceContext& dc);
    void PaintDocument(platform::TDeviceContext& dc);
    void PaintProperties(platform::TDeviceContext& dc);
    void Layout();

    uint8_t m_mode = kPreviewReadable;
    std::string m_shownFileName;
    bool m_fileLoaded = false;
    std::unique_ptr<TDoc> m_document;
    std::unique_ptr<TPicture> m_picture;
    std::unique_ptr<TBitmap> m_fitted;
    std::vector<TPropertyLine> m_properties;
    int64_t m_fileSize = 0;
    int m_laidOutWidth = 0;
    int m_laidOutHeight = 0;
};
