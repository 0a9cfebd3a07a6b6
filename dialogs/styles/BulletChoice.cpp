/*
 * Gives a list level a symbol or a picture as its bullet, and sets the size of a picture bullet.
 * The two choosers write into the caller's TListLevel once the user has accepted, and return false
 * with the level unchanged when nothing usable was chosen. The size dialog keeps a reference to
 * one level of the caller's list, so its preview shows the real list with a trial size and OK
 * stores the size there. Sizes are whole points in the controls and half points in
 * MarkerFormat[kCharSize].
 */
#include "dialogs/styles/ListForm.h"

#include "dialogs/formatting/InsertSymbolFrm.h"

#include "document/DocObjects.h"
#include "document/Document.h"
#include "editing/PictureCommands.h"
#include "foundation/dialogs/ExtDlgs.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/drawing/Colors.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/Files.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/MessageBoxes.h"

#include <cstdlib>
#include <filesystem>

using namespace platform;

namespace {

// Points, so the half-point values stored by the size dialog run from 4 to 4000.
constexpr int32_t kMinBulletPoints = 2, kMaxBulletPoints = 2000;
// The order of the entries matters: ChooseLevelBulletPicture passes the filter's position, less
// one, to LoadPictureFile. GIF, the fifth entry, gives 4.
const char* const kPictureFilter =
    "Bitmaps (*.bmp)|*.bmp|Enhanced Metafiles (*.emf)|*.emf|Windows Metafiles (*.wmf)|*.wmf|"
    "JPEG Pictures (*.jpg; *.jpeg)|*.jpg;*.jpeg|GIF Pictures (*.gif)|*.gif|PNG Pictures (*.png)|*.png|";

// An undefined, negative or too large font index yields Arial, so the symbol dialog still has a
// face to open with.
std::string FaceOfSlot(int32_t entry) {
    TFontManager& fonts = FontManager();
    if (entry == kUndefinedAttr || entry < 0 || entry >= int32_t(fonts.Registry().size()))
        return "Arial";
    return fonts.GetName(fonts.Entry(entry));
}

} // namespace

bool ChooseLevelBulletSymbol(TListLevel& level) {
    std::string face = FaceOfSlot(level.MarkerFormat[kCharFont]);
    const int32_t current = level.LevelText.empty() ? 0 : int32_t(level.LevelText[0]);
    const int32_t code = ChooseSymbol(face, current, nullptr, 1);
    // A code above 0xFFFF would not fit the single char16_t stored below. Returning here leaves
    // the level as it was.
    if (code <= 0 || code > 0xFFFF)
        return false;
    // The whole level text becomes this one character; whatever else it held is lost.
    level.LevelText = std::u16string(1, char16_t(code));
    level.MarkerFormat[kCharFont] =
        FontManager().FontIndex(face, platform::kCharsetDefault, TFontManager::TShortening::No);
    // Symbol and picture exclude each other here, so the level must let go of its picture when it
    // gets a symbol.
    level.PictureBullet = kNoObject;
    return true;
}

bool ChooseLevelBulletPicture(TListLevel& level, TDoc& doc) {
    TOpenPictureDialog open;
    open.Title = "Open Picture";
    open.Filter = kPictureFilter;
    open.Options |= kOfnFileMustExist;
    // A reference into the options, so clearing or setting it changes the remembered path at once.
    std::string& last = Options().Internal.LastBulPic;
    std::error_code error;
    // The overload with an error code does not throw. It returns false on an error too, so a path
    // that cannot be checked is forgotten like a deleted one.
    if (!last.empty() && !std::filesystem::exists(last, error))
        last.clear();
    open.FileName = last;
    if (last.empty())
        open.InitialDir = GetSpecialFolderPath(TSpecialFolder::Pictures);
    if (!open.Execute())
        return false;
    // Remembered before loading, so the next dialog starts from this file even if it turns out not
    // to load.
    last = open.FileName;
    TDocPicture* picture = LoadPictureFile(doc, open.FileName, uint8_t(open.FilterIndex - 1), 0);
    if (!picture)
        return false;
    // The loader returns a pointer but the level stores a handle, so the object table is searched
    // for the same pointer, from handle 1 up.
    for (uint32_t h = 1; h < doc.Objects.End(); ++h)
        if (doc.Objects.Get(h) == picture) {
            level.PictureBullet = h;
            return true;
        }
    return false;
}

// "Bullet Picture Size": variable (with the paragraph mark's font) or fixed.
class TBulPicSizeFrm : public TStdDlgForm {
public:
    // The list and the document are held by reference and must outlive the form. The caller checks
    // levelIndex, because it is used here unchecked.
    TBulPicSizeFrm(TAutoList& list, int32_t levelIndex, TDoc& doc, const TGenerateListPreviewOptions* options,
                   uint32_t previewFlags)
        : TStdDlgForm(nullptr, 360, 200), m_list(list), m_level(list.Levels[size_t(levelIndex)]), m_doc(doc),
          m_options(options), m_flags(previewFlags) {
        SetCaption("Bullet Picture Size");
        VarSizeRadBtn = new TRadioButton(this);
        VarSizeRadBtn->SetParent(this);
        VarSizeRadBtn->SetBounds(8, 8, 344, 20);
        VarSizeRadBtn->SetText("&Variable size (relative to font size of corresponding paragraph end mark)");
        FixedSizeRadBtn = new TRadioButton(this);
        FixedSizeRadBtn->SetParent(this);
        FixedSizeRadBtn->SetBounds(8, 34, 100, 20);
        FixedSizeRadBtn->SetText("&Fixed size:");
        SizeUpDnEdt = new TUpDownEdit(this);
        SizeUpDnEdt->SetParent(this);
        SizeUpDnEdt->SetBounds(112, 32, 80, 22);
        SizeUpDnEdt->SetNrOfDigitsAfterSeparator(0);
        SizeUpDnEdt->SetTailString(" pt");
        SizeUpDnEdt->Min = kMinBulletPoints;
        SizeUpDnEdt->Max = kMaxBulletPoints;
        Preview = new TPaintBox(this);
        Preview->SetParent(this);
        Preview->SetBounds(212, 60, 80, 80);
        Preview->OnPaint = [this](TPaintBox&, TDeviceContext& dc) { PaintPreview(dc); };
        SizeUpDnEdt->AttachUpDown();

        // An undefined size means variable. The box then shows a suggested size in case the user
        // switches to fixed; a stored 48 shows as 24 pt.
        const int32_t slot = m_level.MarkerFormat[kCharSize];
        if (slot == kUndefinedAttr) {
            VarSizeRadBtn->SetChecked(true);
            SizeUpDnEdt->SetValue(VariableStart());
        } else {
            FixedSizeRadBtn->SetChecked(true);
            SizeUpDnEdt->SetValue(slot / 2);
        }
        // Set by hand because OnValueChanged is not attached yet.
        m_working = SizeUpDnEdt->Value();
        SizeUpDnEdt->SetEnabled(FixedSizeRadBtn->Checked());
        auto toggle = [this](TComponent*) {
            SizeUpDnEdt->SetEnabled(FixedSizeRadBtn->Checked());
            Preview->Invalidate();
        };
        VarSizeRadBtn->OnClick = toggle;
        FixedSizeRadBtn->OnClick = toggle;
        // While the typed text is invalid, m_working keeps the last valid size and the preview
        // goes on using it.
        SizeUpDnEdt->OnValueChanged = [this](TComponent*) {
            if (SizeUpDnEdt->IsValid())
                m_working = SizeUpDnEdt->Value();
            Preview->Invalidate();
        };
    }

    // The smallest size whose 85% font height reaches the picture's height.
    int32_t VariableStart() const {
        // At i = 12 the tested size is 24 * 85 / 100 = 20 half points. A missing picture counts as
        // 0 pixels, so the first size, 2, is returned. If no size is tall enough, the height in
        // twips is divided by 20: 1440 gives 72 points.
        const TDocObject* object = m_doc.Objects.Get(m_level.PictureBullet);
        const int32_t pixels = object ? m_doc.TwipsToPixels(object->Height) : 0;
        for (int32_t i = kMinBulletPoints; i <= kMaxBulletPoints; ++i)
            if (std::abs(m_doc.FontSizeToLogHeight(int32_t(int64_t(2 * i) * 85 / 100))) >= pixels)
                return i;
        return object ? object->Height / 20 : kMinBulletPoints;
    }

    // The trial size is written into the real level for the time of the drawing and then put back.
    // Without the restore, merely painting would change the list, and Cancel has no undo.
    void PaintPreview(TDeviceContext& dc) {
        const int32_t w = Preview->Width(), h = Preview->Height();
        const int32_t saved = m_level.MarkerFormat[kCharSize];
        m_level.MarkerFormat[kCharSize] = VarSizeRadBtn->Checked() ? kUndefinedAttr : m_working * 2;
        DrawListPreview(&m_list, 0, m_doc, nullptr, m_options, m_flags, 1, TRect{1, 1, w - 1, h - 1}, dc);
        m_level.MarkerFormat[kCharSize] = saved;
        // The null brush keeps the frame from painting over the preview, which was drawn one pixel
        // inside it.
        dc.SetBrush(TBrush{TBrushStyle::Null});
        dc.SetPen(TPen{TPenStyle::Solid, 1, static_cast<TColorRef>(SystemColor(TSystemColor::WindowText)) & 0xFFFFFF});
        dc.Rectangle(TRect{0, 0, w, h});
    }

    void DlgButtonClick(TComponent* sender) override {
        TStdDlgForm::DlgButtonClick(sender);
        auto* button = dynamic_cast<TDlgButton*>(sender);
        if (button && button->Kind == kDlgCancel)
            return;
        // The base class has already handled the click, so the result is reset to 0 to keep the
        // dialog open. With variable size chosen, the contents of the box do not matter.
        if (FixedSizeRadBtn->Checked() && !SizeUpDnEdt->IsValid()) {
            SizeUpDnEdt->ShowValidationError();
            SetModalResult(0);
            return;
        }
        m_level.MarkerFormat[kCharSize] = VarSizeRadBtn->Checked() ? kUndefinedAttr : SizeUpDnEdt->Value() * 2;
        // A sender that is not a dialog button counts as acceptance, and 1 is the result the
        // caller tests for.
        if (!button)
            SetModalResult(1);
    }

    TRadioButton* VarSizeRadBtn;
    TRadioButton* FixedSizeRadBtn;
    TUpDownEdit* SizeUpDnEdt;
    TPaintBox* Preview;

private:
    TAutoList& m_list;
    // An element of m_list, so a size written here shows when the preview draws the list.
    TListLevel& m_level;
    TDoc& m_doc;
    const TGenerateListPreviewOptions* m_options;
    uint32_t m_flags;
    int32_t m_working = 0;
};

bool ShowBulletPictureSizeDialog(TAutoList& list, int32_t levelIndex, TDoc& doc,
                                 const TGenerateListPreviewOptions* options, uint32_t previewFlags) {
    if (levelIndex < 0 || levelIndex >= kListLevelCount)
        return false;
    TBulPicSizeFrm form(list, levelIndex, doc, options, previewFlags);
    return RunSmallDialog(form) == 1;
}
