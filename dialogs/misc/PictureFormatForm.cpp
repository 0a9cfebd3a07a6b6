/*
 * Edits size, scale, aspect lock and page fit for several pictures at once. The form keeps the
 * scales in thousandths of a percent, with kMixedValue where the pictures differ, and the size and
 * scale fields are two views of them. A handler turns the typed field into a scale, copies it to
 * the other direction when locked, and calls Refresh to update the other controls. On OK StoreInto
 * writes the values into the records, which the command passes on together with the pictures. The
 * first record supplies the full size that the size fields refer to.
 */
#include "dialogs/misc/PictureFormatForm.h"

#include "document/DocObjects.h"
#include "document/Document.h"
#include "document/PaperSizes.h"
#include "document/ParStream.h"
#include "editing/EditOperations.h"
#include "editing/OperationEntry.h"
#include "editing/PictureCommands.h"
#include "foundation/base/Arithmetic.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/pictures/Graphics.h"
#include "foundation/ui/NumericInput.h"
#include "platform/Controls.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

constexpr int32_t kPictureHelpContext = 19000;
constexpr int32_t kMinScale = 5;
constexpr int32_t kMaxScale = 1000;

bool FitOf(const TObjectDisplayFormat& record) { return (record.Flag & kObjectPagePicture) != 0; }

platform::TLabel* AddLabel(platform::TForm* form, const std::string& caption, int left, int top, int width) {
    auto* l = new platform::TLabel(form);
    l->SetParent(form);
    l->SetCaption(caption);
    l->SetBounds(left, top, width, 18);
    return l;
}

TValidationEdit* AddEdit(platform::TForm* form, int left, int top) {
    auto* e = new TValidationEdit(form);
    e->SetParent(form);
    e->SetBounds(left, top, 90, 22);
    return e;
}

std::string Replaced(std::string text, const std::string& value) {
    // One call fills one placeholder, so a text with two of them takes two calls in a row, as the
    // pixel size line does.
    const size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, value);
    return text;
}

uint64_t DataFileSize(const TDocObject& object) {
    if (!object.Picture || object.Picture->DataFileName().empty())
        return 0;
    // The overload with an error code does not throw for a missing or unreadable file, so such a
    // picture adds 0 to the total.
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(object.Picture->DataFileName(), error);
    return error ? 0 : uint64_t(size);
}

// The picture's own pixel size; loads a released picture for the look and
// lets it go again.
bool PixelSize(TDocObject& object, int32_t& width, int32_t& height) {
    TDocObjectImage* image = object.Picture.get();
    if (!image)
        return false;
    const bool wasReleased = image->Released();
    if (wasReleased)
        image->SetReleased(false);
    const TBitmap* bitmap = image->LoadedBitmap();
    if (bitmap) {
        width = bitmap->Width();
        height = bitmap->Height();
    }
    // The size has been copied out by now, since the bitmap may not outlive the release. Without a
    // bitmap, width and height keep the caller's values.
    if (wasReleased)
        image->SetReleased(true);
    return bitmap != nullptr;
}

// The item of the object that stands right at or right before the caret.
TDocObject* ObjectAtCaret(TDoc& doc) {
    if (doc.Caret.Par < 0 || doc.Caret.Par >= doc.ParCount())
        return nullptr;
    // Offsets are counted along the stream: a text run adds its length, an item of a character
    // kind adds 1 and other items add nothing. A picture after "ab" has offset 2, so it is found
    // with the caret at 2 or at 3.
    int32_t offset = 0;
    TStreamWalker walker(doc.Par(doc.Caret.Par).Stream);
    TStreamElement e;
    TDocObject* before = nullptr;
    while (walker.Next(e)) {
        if (!e.IsItem) {
            offset += e.Length;
            continue;
        }
        if (!IsCharacterKind(e.Kind))
            continue;
        if ((e.Kind == kItemPicture || e.Kind == kItemOleObject) &&
            (offset == doc.Caret.Offset || offset + 1 == doc.Caret.Offset)) {
            TDocObject* object = doc.Objects.Get(e.Value);
            if (offset == doc.Caret.Offset)
                return object;
            // Only remembered for now, because an object exactly at the caret may follow and takes
            // precedence.
            before = object;
        }
        ++offset;
    }
    return before;
}

} // namespace

std::string WithThousandsSeparators(uint64_t value) {
    std::string digits = std::to_string(value);
    // Working from the right keeps the positions still to come valid: 1234567 gets a comma at 4
    // and then at 1, giving 1,234,567. Stopping at 0 spares a three-digit number a leading comma.
    for (int i = int(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(size_t(i), ",");
    return digits;
}

TObjectFormatForm::TObjectFormatForm(const std::vector<TDocObject*>& pictures,
                                     const std::vector<TObjectDisplayFormat>& records)
    : TStdDlgForm(nullptr, 360, 250), m_pictures(pictures), m_records(records) {
    SetCaption(records.size() > 1 ? "Pictures (" + std::to_string(records.size()) + ")" : "Picture");
    SetHelpContext(kPictureHelpContext);
    const TObjectDisplayFormat first = records.empty() ? TObjectDisplayFormat{} : records.front();
    // Records hold whole percents, while the form keeps a thousand times that, 50 percent being
    // 50000, so that a typed size is not rounded to a percent at once.
    HScale = first.HorizontalScale * 1000;
    VScale = first.VerticalScale * 1000;
    Lock = first.UniformScale != 0;
    Fit = FitOf(first);
    // One record that differs from the first makes the value mixed. Differing full sizes clear
    // SameSize instead, as a common width or height then has no meaning.
    for (const TObjectDisplayFormat& r : records) {
        if (r.HorizontalScale * 1000 != HScale)
            HScale = kMixedValue;
        if (r.VerticalScale * 1000 != VScale)
            VScale = kMixedValue;
        if (int32_t(FitOf(r)) != Fit)
            Fit = kMixedValue;
        if (r.Width != first.Width || r.Height != first.Height)
            SameSize = false;
    }

    AddLabel(this, "Size", 10, 8, 160);
    AddLabel(this, "&Width:", 10, 34, 70);
    WidthEdt = AddEdit(this, 80, 31);
    AddLabel(this, "&Height:", 10, 62, 70);
    HeightEdt = AddEdit(this, 80, 59);
    AddLabel(this, "Scale", 190, 8, 160);
    AddLabel(this, "W&idth:", 190, 34, 70);
    HScaleEdt = AddEdit(this, 260, 31);
    AddLabel(this, "H&eight:", 190, 62, 70);
    VScaleEdt = AddEdit(this, 260, 59);
    for (TValidationEdit* e : {WidthEdt, HeightEdt}) {
        e->SetNrOfDigitsAfterSeparator(2);
        e->SetTailString(MeasureUnitSuffix());
    }
    // The limits match those of the scale fields, applied to the first picture: a full width of
    // 1440 twips allows 72 to 14400 twips.
    WidthEdt->Min = TwipsToMeasureUnit(MulDiv(first.Width, kMinScale, 100));
    WidthEdt->Max = TwipsToMeasureUnit(MulDiv(first.Width, kMaxScale, 100));
    HeightEdt->Min = TwipsToMeasureUnit(MulDiv(first.Height, kMinScale, 100));
    HeightEdt->Max = TwipsToMeasureUnit(MulDiv(first.Height, kMaxScale, 100));
    for (TValidationEdit* e : {HScaleEdt, VScaleEdt}) {
        e->SetNrOfDigitsAfterSeparator(0);
        e->SetTailString("%");
        e->Min = kMinScale;
        e->Max = kMaxScale;
    }
    LockChkBx = new platform::TCheckBox(this);
    LockChkBx->SetParent(this);
    LockChkBx->SetText("&Lock aspect ratio");
    LockChkBx->SetBounds(10, 94, 170, 20);
    FitChkBx = new platform::TCheckBox(this);
    FitChkBx->SetParent(this);
    FitChkBx->SetText("&Zoom to fit page");
    FitChkBx->SetBounds(190, 94, 170, 20);
    // The grayed state can be chosen by hand only when the pictures disagreed at the start; it
    // leaves each picture's own setting alone.
    FitChkBx->SetAllowGrayed(Fit == kMixedValue);
    FormatLbl = AddLabel(this, "", 10, 130, 340);
    FileSizeLbl = AddLabel(this, "", 10, 150, 340);
    PixelsLbl = AddLabel(this, "", 10, 170, 340);
    FillInfo();

    WidthEdt->OnChange = [this](platform::TComponent*) { SizeChanged(true); };
    HeightEdt->OnChange = [this](platform::TComponent*) { SizeChanged(false); };
    HScaleEdt->OnChange = [this](platform::TComponent*) { ScaleChanged(true); };
    VScaleEdt->OnChange = [this](platform::TComponent*) { ScaleChanged(false); };
    LockChkBx->OnClick = [this](platform::TComponent*) {
        // Refresh sets this box too, and the guard keeps that from being taken for a click.
        if (m_guard)
            return;
        Lock = LockChkBx->Checked();
        Refresh(LockChkBx);
    };
    FitChkBx->OnClick = [this](platform::TComponent*) {
        if (m_guard)
            return;
        const platform::TCheckBoxState s = FitChkBx->State();
        Fit = s == platform::TCheckBoxState::Grayed ? kMixedValue : int32_t(s == platform::TCheckBoxState::Checked);
        Refresh(FitChkBx);
    };
    // With no field being typed in, all of them are filled.
    Refresh(nullptr);
}

void TObjectFormatForm::FillInfo() {
    // The picture kind is the index into both arrays, so the names must follow the order of the
    // kImage constants, and a further kind needs an entry in each.
    static const char* const kKindNames[] = {"metafile", "PNG", "JPEG"};
    int32_t counts[3] = {};
    uint64_t bytes = 0;
    for (TDocObject* object : m_pictures) {
        if (object->Picture && object->Picture->Kind <= kImageJpeg)
            ++counts[object->Picture->Kind];
        bytes += DataFileSize(*object);
    }
    const int kinds = (counts[0] > 0) + (counts[1] > 0) + (counts[2] > 0);
    if (kinds <= 1) {
        int kind = counts[2] ? kImageJpeg : counts[1] ? kImagePng : kImageMetafile;
        FormatLbl->SetCaption(Replaced("Graphic format: %s", kKindNames[kind]));
    } else {
        // Two JPEG files and one PNG give "JPEG (2), PNG (1)".
        std::string list;
        for (int kind : {int(kImageJpeg), int(kImagePng), int(kImageMetafile)}) {
            if (!counts[kind])
                continue;
            if (!list.empty())
                list += ", ";
            list += std::string(kKindNames[kind]) + " (" + std::to_string(counts[kind]) + ")";
        }
        FormatLbl->SetCaption(Replaced("Graphic formats: %s", list));
    }
    FileSizeLbl->SetCaption(Replaced(m_pictures.size() > 1 ? "Total graphic file size: %s bytes"
                                                           : "Graphic file size: %s bytes",
                                     WithThousandsSeparators(bytes)));
    // Only pictures of pixels have a pixel size, and only a shared one is shown.
    bool shown = !m_pictures.empty() && counts[kImageMetafile] == 0;
    int32_t width = -1, height = -1;
    for (TDocObject* object : m_pictures) {
        if (!shown)
            break;
        int32_t w = 0, h = 0;
        // A negative width means that no picture has been measured yet. Later ones must match the
        // first, and a mismatch ends the loop before another picture has to be loaded.
        shown = PixelSize(*object, w, h) && (width < 0 || (w == width && h == height));
        width = w;
        height = h;
    }
    PixelsLbl->SetVisible(shown);
    if (shown) {
        std::string text = Replaced("Original size in pixels: %s x %s", std::to_string(width));
        PixelsLbl->SetCaption(Replaced(text, std::to_string(height)));
    }
}

void TObjectFormatForm::SizeChanged(bool width) {
    TValidationEdit* edit = width ? WidthEdt : HeightEdt;
    // Half-typed text that is not valid leaves the scales as they are; DlgButtonClick stops it if
    // it is still there on OK.
    if (m_guard || !edit->IsValid() || m_records.empty())
        return;
    edit->TakeValueFromText();
    const TObjectDisplayFormat& first = m_records.front();
    const int32_t full = width ? first.Width : first.Height;
    // The full size is the divisor below.
    if (full <= 0)
        return;
    // Typing 720 twips for a full width of 1440 gives 720 * 100000 / 1440 = 50000, that is 50
    // percent.
    const int32_t scale = MulDiv(MeasureUnitToTwips(edit->Value()), 100000, full);
    (width ? HScale : VScale) = scale;
    // The lock makes both scales equal, so it restores the picture's original proportions and does
    // not preserve a stretched shape.
    if (Lock)
        (width ? VScale : HScale) = scale;
    // The edit is passed along so that its text is not rewritten while the user types.
    Refresh(edit);
}

void TObjectFormatForm::ScaleChanged(bool horizontal) {
    TValidationEdit* edit = horizontal ? HScaleEdt : VScaleEdt;
    if (m_guard || !edit->IsValid())
        return;
    edit->TakeValueFromText();
    const int32_t scale = edit->Value() * 1000;
    (horizontal ? HScale : VScale) = scale;
    if (Lock)
        (horizontal ? VScale : HScale) = scale;
    Refresh(edit);
}

void TObjectFormatForm::Refresh(platform::TControl* typing) {
    // Setting the controls can raise their change events, which the handlers ignore while the
    // guard is up.
    m_guard = true;
    // Both a checked and a mixed fit count as not off, and then the size, scale and lock controls
    // are disabled.
    const bool fitOff = Fit == 0;
    const TObjectDisplayFormat first = m_records.empty() ? TObjectDisplayFormat{} : m_records.front();
    auto showSize = [&](TValidationEdit* edit, int32_t full, int32_t scale) {
        if (edit != typing) {
            // Pictures with different full sizes have no common width to show even at the same
            // scale.
            const bool empty = !SameSize || scale == kMixedValue;
            edit->SetEmpty(empty);
            if (!empty)
                edit->SetValue(TwipsToMeasureUnit(MulDiv(full, scale, 100000)));
        }
        edit->SetEnabled(SameSize && fitOff);
    };
    showSize(WidthEdt, first.Width, HScale);
    showSize(HeightEdt, first.Height, VScale);
    auto showScale = [&](TValidationEdit* edit, int32_t scale) {
        if (edit != typing) {
            edit->SetEmpty(scale == kMixedValue);
            // The fraction is dropped for display only: 33333 shows as 33 while the form keeps the
            // finer scale.
            if (scale != kMixedValue)
                edit->SetValue(scale / 1000);
        }
        edit->SetEnabled(fitOff);
    };
    showScale(HScaleEdt, HScale);
    showScale(VScaleEdt, VScale);
    LockChkBx->SetChecked(Lock);
    LockChkBx->SetEnabled(fitOff);
    FitChkBx->SetState(Fit == kMixedValue ? platform::TCheckBoxState::Grayed
                       : Fit             ? platform::TCheckBoxState::Checked
                                         : platform::TCheckBoxState::Unchecked);
    m_guard = false;
}

void TObjectFormatForm::DlgButtonClick(platform::TComponent* sender) {
    TStdDlgForm::DlgButtonClick(sender);
    // The base class has set the result by now, and only OK is checked. Disabled fields and empty
    // ones, which stand for mixed values, are passed over. The first invalid field shows its
    // error, and a result of 0 keeps the dialog open.
    if (ModalResult() != 1)
        return;
    for (TValidationEdit* edit : {WidthEdt, HeightEdt, HScaleEdt, VScaleEdt}) {
        if (!edit->Enabled() || edit->Text().empty() || edit->IsValid())
            continue;
        edit->ShowValidationError();
        SetModalResult(0);
        return;
    }
}

void TObjectFormatForm::StoreInto(std::vector<TObjectDisplayFormat>& records) const {
    for (TObjectDisplayFormat& r : records) {
        // A mixed value is not written, so each picture keeps its own. Records take whole
        // percents, and 33333 is stored as 33.
        if (HScale != kMixedValue)
            r.HorizontalScale = HScale / 1000;
        if (VScale != kMixedValue)
            r.VerticalScale = VScale / 1000;
        r.UniformScale = Lock ? 1 : 0;
        // Compared after both scales are written, since with a mixed value the record's own scales
        // may still differ although the lock is on.
        if (Lock && r.HorizontalScale == r.VerticalScale)
            r.CommonScale = r.HorizontalScale;
        if (Fit != kMixedValue)
            r.Flag = uint8_t(Fit ? (r.Flag | kObjectPagePicture) : (r.Flag & ~kObjectPagePicture));
    }
}

bool ShowPictureFormatDialog(const std::vector<TDocObject*>& pictures, std::vector<TObjectDisplayFormat>& records) {
    if (records.empty())
        return false;
    TObjectFormatForm form(pictures, records);
    if (RunSmallDialog(form) != 1)
        return false;
    form.StoreInto(records);
    return true;
}

bool RunFormatPictureCommand(TDoc& doc) {
    std::vector<TDocObject*> pictures = SelectedPictures(doc);
    if (pictures.empty())
        return false;
    if (TDocObject* atCaret = ObjectAtCaret(doc)) {
        // The form takes its reference size and initial lock from the first record, so the picture
        // at the caret goes to the front. The others keep their order: A, B, C with C at the caret
        // becomes C, A, B.
        const auto at = std::find(pictures.begin(), pictures.end(), atCaret);
        if (at != pictures.end())
            std::rotate(pictures.begin(), at, at + 1);
    }
    // Built after the rotation, so that record and picture with the same index belong together.
    std::vector<TObjectDisplayFormat> records;
    for (TDocObject* object : pictures)
        records.push_back(DisplayFormatOf(*object));
    if (!ShowPictureFormatDialog(pictures, records))
        return false;
    ExecuteCommand(doc, TFormatPicturesArgs{&records, &pictures});
    return true;
}
