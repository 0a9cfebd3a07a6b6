/*
 * Saves a document as an EPUB file through a dialog that collects book details, a cover, and
 * margin and font settings. SaveDocumentAsEbook asks for the target, fills the form from a stored
 * metadata record or from the document's properties, and on acceptance applies the cover choice,
 * exports, and stores the details for next time. Margin and font controls write straight to the
 * global options, so a snapshot is taken beforehand and put back on Cancel. Preview runs the same
 * cover and export steps on a temporary file, then undoes the cover change.
 */
#include "formats/ebook/EbookForm.h"

#include "document/DocObjects.h"
#include "document/Document.h"
#include "editing/Bookmarks.h"
#include "editing/FormatCommands.h"
#include "editing/ObjectMemory.h"
#include "editing/Operations.h"
#include "editing/PictureCommands.h"
#include "editing/Primitives.h"
#include "files/PartExports.h"
#include "formats/ebook/EbookEmbed.h"
#include "formats/ebook/EbookPgMarg.h"
#include "foundation/base/Errors.h"
#include "foundation/base/Memory.h"
#include "foundation/dialogs/ExtDialogs.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/drawing/Colors.h"
#include "foundation/pictures/Graphics.h"
#include "foundation/pictures/Resample.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/Files.h"
#include "foundation/system/SystemInfo.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/LocaleDates.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/DesktopOpen.h"
#include "platform/DeviceContext.h"
#include "platform/FontEngine.h"

#include <algorithm>
#include <filesystem>

namespace {

// ApplyCoverChoice deletes and re-adds the bookmark under this one name, so a document carries a
// single cover choice.
constexpr const char* kCoverBookmark = "_ebook_cover";
constexpr const char* kClipStoreKey = "Rezudi Dude";
// Indexed by field number, so the order must match the options' field constants. Each tag must be
// exactly three characters, because the encoder copies three bytes and the decoder compares three.
// Changing a tag makes the decoder skip that field in records already stored.
constexpr const char* kMetaTags[TSaveDocAsEbook_Options::kFieldCount] = {"TTL", "AUT", "SUB", "DSC", "PBL",
                                                                         "IDN", "CVR", "RHT", "PRC", "DAT"};

struct TFieldRow {
    const char* Caption;
    const char* Hint;
};
// Same order as the tags above: the constructor builds one label and one edit box per row, and the
// row number is also the index into Edits.
constexpr TFieldRow kRows[TSaveDocAsEbook_Options::kFieldCount] = {
    {"Book &title:", ""},
    {"&Author:", ""},
    {"&Subject:", ""},
    {"&Description:", ""},
    {"&Publisher:", ""},
    {"Ide&ntifier:", "A unique identifier for the book, such as an ISBN"},
    {"&Coverage:", "Scope of the publication"},
    {"&Rights:", "A statement about rights"},
    {"Pr&ice:", "Example: USD 2.99"},
    {"Publication dat&e:", "Date as YYYY, YYYY-MM, or YYYY-MM-DD.\r\rExamples:\r1995\r2002-05\r2012-07-31"},
};

// Names the metadata record of a document. A clip store goes by a fixed key instead of its file
// name.
std::string MetaKey(const TDoc& doc) { return doc.Flag(kFlagIsClipStore) ? kClipStoreKey : doc.FileName; }

// The returned pointer refers into the settings list, so it must not be kept across a StoreMeta
// call, whose insertion can move the entries.
const TEbookMetaEntry* FindMeta(const std::string& key) {
    for (const TEbookMetaEntry& entry : OptionsHolder().EbookMeta)
        if (entry.FileName == key)
            return &entry;
    return nullptr;
}

// Kept sorted by name, as the settings store the list.
void StoreMeta(const std::string& key, std::vector<uint8_t> data) {
    std::vector<TEbookMetaEntry>& list = OptionsHolder().EbookMeta;
    auto it = std::lower_bound(list.begin(), list.end(), key,
                               [](const TEbookMetaEntry& e, const std::string& name) { return e.FileName < name; });
    // lower_bound gives the first entry not less than the key. An equal name there has its data
    // replaced, so no key occurs twice; otherwise the new entry goes in at that spot. With "a" and
    // "c" stored, "b" is inserted at index 1.
    if (it != list.end() && it->FileName == key)
        it->Data = std::move(data);
    else
        list.insert(it, TEbookMetaEntry{key, std::move(data)});
}

// Finds a handle by walking the table, for callers that hold just the object pointer. Handles
// start at 1, and kNoObject means the object is not in the table.
TObjectHandle HandleOfObject(const TDoc& doc, const TDocObject* object) {
    for (TObjectHandle h = 1; h < doc.Objects.End(); ++h)
        if (doc.Objects.Get(h) == object)
            return h;
    return kNoObject;
}

// A cover loaded from a file shows its file name. One from the document shows its place in the
// list and its pixel size, such as "Picture 3 (640 x 480)"; the size is left out when the handle
// yields no object.
std::u16string CoverCaption(const TDoc& doc, const TAvailableCover& cover, int number) {
    if (!cover.FileName.empty())
        return Utf8ToWide(std::filesystem::path(cover.FileName).filename().string());
    std::string text = "Picture " + std::to_string(number);
    if (const TDocObject* object = doc.Objects.Get(cover.Object)) {
        int32_t w = 0, h = 0;
        object->GetPixelSize(w, h);
        text += " (" + std::to_string(w) + " x " + std::to_string(h) + ")";
    }
    return Utf8ToWide(text);
}

platform::TImage WindowSquare(int side) {
    platform::TImage square(side, side, platform::TImageFormat::Argb32);
    square.Fill(OpaqueArgb(SystemColor(TSystemColor::Window)));
    return square;
}

// A caption of the cover list: its lines centred both ways, each line
// word-wrapped to the square.
platform::TImage TextSquare(const std::u16string& caption, int side) {
    platform::TImage square = WindowSquare(side);
    platform::TFontRequest request;
    request.FaceName = "Arial";
    request.Height = -ScaleByDpi(11);
    const platform::TFontRef font = platform::MakeFont(request);
    std::vector<std::u16string> lines;
    size_t start = 0;
    // The test is <= so that an empty caption, or one ending in a line break, still yields a last
    // empty line. The loop ends because start then moves two past the end of the text.
    while (start <= caption.size()) {
        size_t end = caption.find(u"\r\n", start);
        if (end == std::u16string::npos)
            end = caption.size();
        std::u16string line;
        size_t wordStart = start;
        while (wordStart <= end) {
            size_t wordEnd = caption.find(u' ', wordStart);
            if (wordEnd == std::u16string::npos || wordEnd > end)
                wordEnd = end;
            const std::u16string word = caption.substr(wordStart, wordEnd - wordStart);
            // A word moves to a new line when adding it would exceed the square less 4 pixels. The
            // check is skipped for an empty line, so a word too wide by itself is still placed
            // rather than looping or leaving a blank line before it.
            if (!line.empty() && font->TextWidth(line + u" " + word) > side - 4) {
                lines.push_back(line);
                line = word;
            } else {
                line = line.empty() ? word : line + u" " + word;
            }
            wordStart = wordEnd + 1;
        }
        lines.push_back(line);
        start = end + 2;
    }
    auto dc = platform::CreateMemoryDC(&square);
    dc->SelectFont(font);
    dc->SetBkMode(platform::TBkMode::Transparent);
    dc->SetTextColor(SystemColor(TSystemColor::WindowText));
    const int lineHeight = font->Metrics().Height;
    // Centres the block of lines: three lines of 15 pixels in a 62 pixel square start at (62 - 45)
    // / 2 = 8.
    int y = (side - lineHeight * static_cast<int>(lines.size())) / 2;
    for (const std::u16string& line : lines) {
        dc->ExtTextOut((side - font->TextWidth(line)) / 2, y, line);
        y += lineHeight;
    }
    return square;
}

// The eBook settings the dialog changes at once, for Cancel to put back.
struct TEbookSettings {
    bool SaveMarg;
    uint8_t MargUnit;
    std::string L, R, T, B;
    uint8_t FntSave;
    std::string EmbedEx;
    static TEbookSettings Take() {
        // The values are listed in the order the members are declared, since the aggregate is
        // filled by position. A new setting needs a member, a value here at the same place, and a
        // line in Restore.
        const TLoadSaveOptions& o = Options().LoadSave;
        return {o.EbookSaveMarg, o.EbookMargUnit, o.EbookMargL, o.EbookMargR, o.EbookMargT,
                o.EbookMargB,    o.EbookFntSave,  o.EbookFntEmbedEx};
    }
    void Restore() const {
        TLoadSaveOptions& o = Options().LoadSave;
        o.EbookSaveMarg = SaveMarg;
        o.EbookMargUnit = MargUnit;
        o.EbookMargL = L;
        o.EbookMargR = R;
        o.EbookMargT = T;
        o.EbookMargB = B;
        o.EbookFntSave = FntSave;
        o.EbookFntEmbedEx = EmbedEx;
    }
};

} // namespace

// Draws the object centred on a window-coloured square by exporting it to a temporary bitmap file,
// reading that back and scaling it to fit. Any failure on the way returns the blank square, so the
// caller gets a usable image either way.
platform::TImage MakeCoverThumbnail(TDoc& doc, TDocObject& object, int side) {
    platform::TImage square = WindowSquare(side);
    // The picture readers go by the extension.
    const std::string file = MakeTempFileNameOfKind(3);
    std::unique_ptr<TPicture> picture;
    if (!file.empty() && ExportPictureFile(doc, object, file, kPictureBmp)) {
        try {
            picture = LoadPictureFile(file);
        } catch (...) {
            picture.reset();
        }
    }
    // The temporary file goes whether or not loading worked. The error_code form keeps a failed
    // removal from throwing.
    std::error_code ec;
    if (!file.empty())
        std::filesystem::remove(file, ec);
    auto* bitmap = dynamic_cast<TBitmap*>(picture.get());
    // A side of 4 or less leaves no room inside the 2 pixel margin. A failed load arrives here as
    // a null pointer, which dynamic_cast passes through as null.
    if (!bitmap || bitmap->Width() <= 0 || bitmap->Height() <= 0 || side <= 4)
        return square;
    bitmap->SetPixelFormat(TPixelFormat::pf24bit);
    const int box = side - 4;
    int w = box, h = box;
    // The longer edge fills the box and the other follows in proportion, in 64 bits so the product
    // cannot overflow. With a side of 62 the box is 58, and a 640 x 480 picture becomes 58 x 43. A
    // very flat one, 2000 x 10, would round to height 0 and is held at 1.
    if (bitmap->Width() >= bitmap->Height())
        h = std::max(1, static_cast<int>(int64_t(bitmap->Height()) * box / bitmap->Width()));
    else
        w = std::max(1, static_cast<int>(int64_t(bitmap->Width()) * box / bitmap->Height()));
    TBitmap fitted(w, h);
    ResampleBitmap(*bitmap, fitted);
    const int left = (side - w) / 2, top = (side - h) / 2;
    // Each pixel gets full alpha, since the square is an ARGB image and the fitted bitmap's
    // colours are combined with it as plain RGB.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            square.SetPixel(left + x, top + y, 0xFF000000u | fitted.PixelColor(x, y));
    return square;
}

bool IsValidPublicationDate(const std::u16string& text) {
    std::string date = WideToUtf8(text);
    // Short forms are completed to a full date so that one check serves all three: "1995" becomes
    // "1995-01-01" and "2002-05" becomes "2002-05-01". Other lengths fail the size test, an empty
    // text included, so callers must let an empty date through themselves.
    if (date.size() == 4)
        date += "-01-01";
    else if (date.size() == 7)
        date += "-01";
    if (date.size() != 10 || date[4] != '-' || date[7] != '-')
        return false;
    // Reads a fixed run of digits and checks its range. Any other character fails, which also
    // rejects signs and spaces; with at most four digits the value cannot overflow.
    auto number = [&](size_t from, size_t count, int low, int high) {
        int value = 0;
        for (size_t i = from; i < from + count; ++i) {
            if (date[i] < '0' || date[i] > '9')
                return false;
            value = value * 10 + (date[i] - '0');
        }
        return value >= low && value <= high;
    };
    return number(0, 4, 1, 9999) && number(5, 2, 1, 12) && number(8, 2, 1, 31);
}

// Packs the filled fields one after another: a three-byte tag, a four-byte length in bytes, low
// byte first, then UTF-16 text, low byte first. The title "Ab" becomes TTL, 4 0 0 0, then 0x41 0
// 0x62 0, eleven bytes in all. Empty fields are left out, so decoding does not touch them.
std::vector<uint8_t> EncodeEbookMetaRecord(const TSaveDocAsEbook_Options& options) {
    std::vector<uint8_t> block;
    for (int f = 0; f < TSaveDocAsEbook_Options::kFieldCount; ++f) {
        const std::u16string& text = options[f];
        if (text.empty())
            continue;
        block.insert(block.end(), kMetaTags[f], kMetaTags[f] + 3);
        const uint32_t length = static_cast<uint32_t>(text.size() * 2);
        for (int b = 0; b < 4; ++b)
            block.push_back(static_cast<uint8_t>(length >> (8 * b)));
        for (char16_t c : text) {
            block.push_back(static_cast<uint8_t>(c));
            block.push_back(static_cast<uint8_t>(c >> 8));
        }
    }
    return block;
}

void DecodeEbookMetaRecord(const std::vector<uint8_t>& block, TSaveDocAsEbook_Options& options, bool onlyShared) {
    using F = TSaveDocAsEbook_Options;
    size_t at = 0;
    // Seven bytes are the tag and length that precede each text; a shorter remainder is ignored.
    while (at + 7 <= block.size()) {
        const std::string tag(block.begin() + static_cast<std::ptrdiff_t>(at),
                              block.begin() + static_cast<std::ptrdiff_t>(at + 3));
        uint32_t length = 0;
        for (int b = 0; b < 4; ++b)
            length |= static_cast<uint32_t>(block[at + 3 + static_cast<size_t>(b)]) << (8 * b);
        // A damaged length ends the block rather than reading past it.
        if (length > block.size() - at - 7)
            return;
        // A tag that matches no field is stepped over by its length. With onlyShared set, just
        // publisher and rights are taken, the details likely to carry over from one book to the
        // next.
        for (int f = 0; f < F::kFieldCount; ++f) {
            if (tag != kMetaTags[f] || (onlyShared && f != F::kPublisher && f != F::kRights))
                continue;
            std::u16string text;
            // Joins byte pairs into characters. The i + 1 test drops a lone last byte when the
            // length is odd.
            for (uint32_t i = 0; i + 1 < length; i += 2)
                text += static_cast<char16_t>(block[at + 7 + i] | (block[at + 8 + i] << 8));
            options[f] = std::move(text);
        }
        at += 7 + length;
    }
}

// Lays the controls out from top to bottom, with top as the running position, and sizes the form
// from where it ends. The edits and the cover list stay empty here: the caller must set both and
// then call FillCoverComboBox.
TEbookForm::TEbookForm(TDoc& doc) : TStdDlgForm(nullptr, 420, 420), Doc(doc) {
    Position = TFormPosition::ScreenCenter;
    SetCaption("Save As eBook");
    SetHelpContext(37610);
    auto* intro = new platform::TLabel(this);
    intro->SetParent(this);
    intro->SetWordWrap(true);
    intro->SetCaption("Please specify basic information about your eBook.\rAll fields are optional except for the "
                      "\"Book title\".");
    intro->SetBounds(8, 8, 404, 30);
    int top = 44;
    for (int f = 0; f < TSaveDocAsEbook_Options::kFieldCount; ++f) {
        auto* label = new platform::TLabel(this);
        label->SetParent(this);
        label->SetCaption(kRows[f].Caption);
        label->SetBounds(8, top + 3, 120, 16);
        if (f == 0) {
            platform::TFontSpec bold = label->Font();
            bold.Style |= 1;
            label->SetFont(bold);
        }
        auto* edit = new platform::TEdit(this);
        edit->SetParent(this);
        edit->SetBounds(130, top, 282, 22);
        Edits[static_cast<size_t>(f)] = edit;
        top += 26;
    }
    TitleEdt = Edits[TSaveDocAsEbook_Options::kTitle];
    DateEdt = Edits[TSaveDocAsEbook_Options::kDate];
    top += 8;
    auto* coverLabel = new platform::TLabel(this);
    coverLabel->SetParent(this);
    coverLabel->SetCaption("Co&ver image:");
    coverLabel->SetBounds(8, top + 3, 120, 16);
    CoverCmbBx = new platform::TComboBox(this, platform::TComboStyle::DropDownList);
    CoverCmbBx->SetParent(this);
    CoverCmbBx->SetBounds(130, top, 282, 22);
    CoverCmbBx->OnChange = [this](platform::TComponent* s) { CoverCmbBxChange(s); };
    // This is also the side of the thumbnails, so it must be set before the two text squares are
    // drawn and before FillCoverComboBox runs. If ScaleByDpi leaves 66 unchanged, the side is 62.
    m_itemHeight = ScaleByDpi(66) - 4;
    CoverCmbBx->SetItemHeight(m_itemHeight);
    // The bounds are set again because the row now has to be as tall as a thumbnail plus its
    // frame.
    CoverCmbBx->SetBounds(130, top, 282, m_itemHeight + 6);
    CoverCmbBx->SetItemPainter(
        [this](platform::TComboBox&, platform::TImage& cell, int index, bool) { CoverCmbBxDrawItem(cell, index); });
    m_noneThumbnail = TextSquare(u"(None)", m_itemHeight);
    m_loadThumbnail = TextSquare(u"Load\r\nfrom\r\nfile...", m_itemHeight);
    top += m_itemHeight + 14;
    MargChkBx = new platform::TCheckBox(this);
    MargChkBx->SetParent(this);
    MargChkBx->SetText("Save page &margins");
    MargChkBx->SetBounds(8, top, 200, 20);
    MargChkBx->OnClick = [this](platform::TComponent* s) { MargChkBxClick(s); };
    MargSetupBtn = new platform::TButton(this);
    MargSetupBtn->SetParent(this);
    MargSetupBtn->SetCaption("Set&up...");
    MargSetupBtn->SetBounds(212, top - 1, 80, 22);
    MargSetupBtn->OnClick = [this](platform::TComponent* s) { MargSetupBtnClick(s); };
    top += 28;
    auto* fontLabel = new platform::TLabel(this);
    fontLabel->SetParent(this);
    fontLabel->SetCaption("&Fonts:");
    fontLabel->SetBounds(8, top + 3, 60, 16);
    FntCmbBx = new platform::TComboBox(this, platform::TComboStyle::DropDownList);
    FntCmbBx->SetParent(this);
    FntCmbBx->SetBounds(70, top, 180, 22);
    for (const char16_t* item : {u"Don't save", u"Save, but don't embed", u"Save and embed"})
        FntCmbBx->AddItem(item);
    FntCmbBx->OnChange = [this](platform::TComponent* s) { FntCmbBxClick(s); };
    EmbedExBtn = new platform::TButton(this);
    EmbedExBtn->SetParent(this);
    EmbedExBtn->SetCaption("E&xceptions...");
    EmbedExBtn->SetBounds(256, top - 1, 100, 22);
    EmbedExBtn->OnClick = [this](platform::TComponent* s) { EmbedExBtnClick(s); };
    top += 30;
    PreviewBtn = new platform::TButton(this);
    PreviewBtn->SetParent(this);
    PreviewBtn->SetCaption("Previe&w in eBook Reader...");
    PreviewBtn->SetBounds(8, top, 200, 24);
    PreviewBtn->OnClick = [this](platform::TComponent* s) { PreviewBtnClick(s); };
    // Tall enough for the cover row's thumbnails, with the buttons below all.
    SetBounds(Left(), Top(), ClientWidth(), top + 24 + 2 * ButtonRow->VerMargin + ButtonRow->ButtonHeight);
    ButtonRow->CreateButtons();
    if (TDlgButton* ok = ButtonRow->ButtonsByKind[kDlgOK])
        ok->SetCaption("Save");

    // The handlers are called directly so that the Set up and Exceptions buttons match the stored
    // settings from the start. They also write the settings back, with a font mode above 2 reduced
    // to 2, which is why the caller takes its snapshot before creating the form.
    MargChkBx->SetChecked(Options().LoadSave.EbookSaveMarg);
    MargChkBxClick(MargChkBx);
    FntCmbBx->SetItemIndex(std::min<int>(Options().LoadSave.EbookFntSave, 2));
    FntCmbBxClick(FntCmbBx);
}

// Turns a place in Covers into a list index. Item 0 is "(None)", Covers[i] is item i + 1 and the
// last item loads a file, so with no preselected cover the result is 0, "(None)".
int TEbookForm::PreselectedItem() const {
    for (size_t i = 0; i < Covers.size(); ++i)
        if (Covers[i].Preselected)
            return static_cast<int>(i) + 1;
    return 0;
}

void TEbookForm::CoverCmbBxDrawItem(platform::TImage& cell, int index) {
    cell.Fill(OpaqueArgb(SystemColor(TSystemColor::Window)));
    const platform::TImage* thumbnail = nullptr;
    // The last item is tested before the covers, by the list's own count. An index outside the
    // list, or a cover with no thumbnail, leaves the cell blank.
    if (index == 0)
        thumbnail = &m_noneThumbnail;
    else if (index == CoverCmbBx->ItemCount() - 1)
        thumbnail = &m_loadThumbnail;
    else if (index >= 1 && index <= static_cast<int>(Covers.size()))
        thumbnail = &Covers[static_cast<size_t>(index - 1)].Thumbnail;
    if (!thumbnail || thumbnail->IsNull())
        return;
    auto dc = platform::CreateMemoryDC(&cell);
    dc->DrawImage((cell.Width() - thumbnail->Width()) / 2, (cell.Height() - thumbnail->Height()) / 2, *thumbnail,
                  {0, 0, thumbnail->Width(), thumbnail->Height()}, platform::TRop::SrcCopy);
}

void TEbookForm::FillCoverComboBox() {
    // Thumbnails are made just for covers that lack one, so refilling the list after a file is
    // loaded does not export the document's pictures again.
    for (TAvailableCover& cover : Covers)
        if (cover.Thumbnail.IsNull())
            if (TDocObject* object = Doc.Objects.Get(cover.Object))
                cover.Thumbnail = MakeCoverThumbnail(Doc, *object, m_itemHeight);
    CoverCmbBx->ClearItems();
    CoverCmbBx->AddItem(u"(None)");
    int number = 0;
    for (const TAvailableCover& cover : Covers)
        CoverCmbBx->AddItem(CoverCaption(Doc, cover, ++number));
    CoverCmbBx->AddItem(u"Load from file...");
    CoverCmbBx->SetItemIndex(PreselectedItem());
}

void TEbookForm::CoverCmbBxChange(platform::TComponent*) {
    const int index = CoverCmbBx->ItemIndex();
    if (index != CoverCmbBx->ItemCount() - 1)
        return;
    // The selection goes back to the preselected cover first, so a cancelled dialog or an
    // unreadable picture does not leave "Load from file..." as the choice.
    CoverCmbBx->SetItemIndex(PreselectedItem());
    TExOpenDialog dialog(TFileDialogKind::OpenPicture);
    dialog.Title = "Open Picture";
    dialog.InitialDir = GetSpecialFolderPath(TSpecialFolder::Pictures);
    // Saves the current folder around the dialog, which may change it.
    PushCurrentFolder();
    const bool chosen = dialog.Execute();
    PopCurrentFolder();
    if (!chosen)
        return;
    // Only to know that it loads; the choice is applied on Save.
    TDocPicture* picture = LoadPictureFile(Doc, dialog.FileName, kPictureNone, kLoadSilent | kLoadKeepReleased);
    if (!picture)
        return;
    // The thumbnail must be made before the next line deletes the trial object from the document.
    platform::TImage thumbnail = MakeCoverThumbnail(Doc, *picture, m_itemHeight);
    DeleteObject(Doc, HandleOfObject(Doc, picture));
    // A loaded file sits at the end of the list. Loading another one replaces that entry instead
    // of adding a second.
    if (Covers.empty() || Covers.back().FileName.empty())
        Covers.emplace_back();
    Covers.back().FileName = dialog.FileName;
    Covers.back().Object = kNoObject;
    Covers.back().Thumbnail = std::move(thumbnail);
    FillCoverComboBox();
    // Refilling selected the preselected cover, so the new one is chosen here. As item 0 is
    // "(None)", the last of three covers is item 3.
    CoverCmbBx->SetItemIndex(static_cast<int>(Covers.size()));
}

bool TEbookForm::ValidateFields() {
    if (TitleEdt->WideText().empty()) {
        TitleEdt->SetFocus();
        ShowMessageBox("Please specify book title.", kMsgInformation, kButtonsOK);
        return false;
    }
    // The date is optional, so the format is checked only when something was typed.
    if (!DateEdt->WideText().empty() && !IsValidPublicationDate(DateEdt->WideText())) {
        DateEdt->SetFocus();
        ShowMessageBox("Publication date must be in the form YYYY, YYYY-MM, or YYYY-MM-DD.", kMsgInformation,
                       kButtonsOK);
        return false;
    }
    const int index = CoverCmbBx->ItemIndex();
    if (index >= 1 && index <= static_cast<int>(Covers.size())) {
        const std::string& file = Covers[static_cast<size_t>(index - 1)].FileName;
        std::error_code ec;
        // The file was readable when it was picked but may have been moved or deleted since, and
        // the cover is loaded from it again on Save and Preview.
        if (!file.empty() && !std::filesystem::exists(file, ec)) {
            ShowMessageBox("Cannot open file \"" + file + "\".", kMsgError, kButtonsOK);
            return false;
        }
    }
    return true;
}

void TEbookForm::GetOptions(TSaveDocAsEbook_Options& options) const {
    for (int f = 0; f < TSaveDocAsEbook_Options::kFieldCount; ++f)
        options[f] = Edits[static_cast<size_t>(f)]->WideText();
}

// Makes the chosen cover part of the document as one undoable operation. Returns false when the
// choice equals the preselected one and nothing was touched; the preview relies on this to know
// whether there is something to undo.
bool TEbookForm::ApplyCoverChoice() {
    const int index = CoverCmbBx->ItemIndex();
    if (index == PreselectedItem())
        return false;
    if (Doc.IsEditingHeaderFooter())
        Doc.ToggleHeaderFooterMode(Doc.EditedHeaderFooter, Doc.EditedPage, nullptr);
    // The begin calls here are matched by the end calls at the bottom, in reverse nesting. All the
    // cover cases, a picture that fails to load included, must fall through to them, so do not
    // return early in between.
    Doc.BeginSensitiveOperation();
    auto op = std::make_unique<TOperation>(Doc, 0);
    BeginOperation(Doc, op.get());
    DeleteBookmark(Doc, kCoverBookmark);
    // AddBookmark is given no position and works from the caret or selection, so the caret is put
    // at the start for the empty bookmark.
    Doc.SetCaretAt(0, 0, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    const TAvailableCover* cover =
        index >= 1 && index <= static_cast<int>(Covers.size()) ? &Covers[static_cast<size_t>(index - 1)] : nullptr;
    if (!cover) {
        // An empty bookmark at the start switches the cover off.
        AddBookmark(Doc, kCoverBookmark);
    } else if (cover->FileName.empty()) {
        // A picture already in the document takes one character position, so selecting Offset to
        // Offset + 1 puts the bookmark around exactly that picture. The caret then returns to the
        // start.
        Doc.SetSelection(cover->Paragraph, cover->Offset, TDoc::kSelReplace | TDoc::kSelNoUIRefresh, cover->Offset + 1,
                         cover->Paragraph);
        AddBookmark(Doc, kCoverBookmark);
        Doc.SetCaretAt(0, 0, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
    } else if (TDocPicture* picture = LoadPictureFile(Doc, cover->FileName, kPictureNone, kLoadSilent)) {
        // The picture becomes a page of its own before the text; the export
        // finds it as the first paragraph.
        picture->Flag = static_cast<uint8_t>(picture->Flag | kObjectPagePicture);
        TTextPos start;
        MakeTextPos(0, 0, start);
        Doc.PushFlags(kFlagCommandInsert);
        Doc.PrepareTypingFormat(start, TDoc::TTypingStart::Fresh);
        TMemory breakText;
        breakText.AppendByte('\r');
        // The break is inserted before the picture so that the old first paragraph moves down and
        // paragraph 0 is free for the cover. The fragment below is built after it, and so the
        // style and centring reach the new paragraph and not the book's text.
        InsertPlainText(Doc, breakText, start, 0);
        const TFragment first{{0, 0, 0, 0}, {0, std::max(0, Doc.Par(0).CharCount() - 1), 0, 0}};
        ApplyStyle(Doc, nullptr, &first, 0, true, nullptr, nullptr);
        TParFormat centred;
        ResetParFormat(centred);
        centred[kParAlignment] = 1;
        FormatParagraphs(Doc, nullptr, &first, centred);
        Doc.SetCaretAt(0, 0, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
        FitObjectToPage(Doc, *picture);
        TMemory item;
        AppendObjectRecord(item, kItemPicture, HandleOfObject(Doc, picture));
        InsertContentAt(Doc, item, start, 0, kStoryMain, 0);
        Doc.PopFlags();
    }
    EndOperation(Doc);
    if (!Doc.IsHeadless())
        Doc.RefreshAfterChange();
    CommitOperation(Doc, std::move(op));
    Doc.EndSensitiveOperation();
    return true;
}

// The base class sets the modal result first. When that is 1, the accepting button, a failed check
// sets it back to 0 so the dialog stays open; Cancel is not checked.
void TEbookForm::DlgButtonClick(platform::TComponent* sender) {
    TStdDlgForm::DlgButtonClick(sender);
    if (ModalResult() == 1 && !ValidateFields())
        SetModalResult(0);
}

void TEbookForm::MargChkBxClick(platform::TComponent*) {
    Options().LoadSave.EbookSaveMarg = MargChkBx->Checked();
    MargSetupBtn->SetEnabled(MargChkBx->Checked());
}

void TEbookForm::MargSetupBtnClick(platform::TComponent*) { ShowEbookMarginsDialog(); }

void TEbookForm::FntCmbBxClick(platform::TComponent*) {
    // An index of -1, nothing selected, is stored as 0. Exceptions concern embedding, so their
    // button shows for item 2, "Save and embed", alone.
    Options().LoadSave.EbookFntSave = static_cast<uint8_t>(std::max(0, FntCmbBx->ItemIndex()));
    EmbedExBtn->SetVisible(FntCmbBx->ItemIndex() == 2);
}

void TEbookForm::EmbedExBtnClick(platform::TComponent*) { ShowEbookEmbedExceptions(); }

void TEbookForm::PreviewBtnClick(platform::TComponent*) {
    if (!ValidateFields())
        return;
    const std::string file = MakeTempFileName(".epub");
    bool opened = false;
    if (!file.empty()) {
        const bool changed = ApplyCoverChoice();
        TSaveDocAsEbook_Options options;
        GetOptions(options);
        ExportDocumentAsEpub(Doc, file, options);
        // Undo runs only if the preview added an operation; otherwise it would take back the
        // user's own last edit. Clearing the redo history keeps the preview's cover change from
        // being redone later.
        if (changed) {
            Undo(Doc);
            ClearRedoHistory(Doc);
        }
        opened = platform::OpenWithDesktop(platform::LocalFileUrl(file)) == platform::TDesktopOpenResult::Opened;
    }
    if (!opened)
        ShowMessageBox("Sorry, but Quillane cannot detect an EPUB reader in your system, or there are problems with "
                       "running it.",
                       kMsgInformation, kButtonsOK);
}

void SaveDocumentAsEbook(TDoc& doc) {
    using F = TSaveDocAsEbook_Options;
    TExSaveDialog dialog;
    dialog.Title = "Save Document As eBook...";
    dialog.Filter = "eBook (*.epub)|*.epub";
    dialog.DefaultExt = "epub";
    std::string name = doc.FileName;
    // Swaps the document's folder for the configured one and keeps the file name. The two are
    // joined with no separator added, so the folder text has to end with one.
    if (Options().LoadSave.UseDocFolder)
        name = GetDocumentFolder() + std::filesystem::path(name).filename().string();
    dialog.FileName = RemoveFileExt(name) + ".epub";
    if (!dialog.Execute())
        return;
    const std::string target = dialog.FileName;

    // Must come before the form is created, because its constructor already writes to these
    // options.
    const TEbookSettings saved = TEbookSettings::Take();
    TEbookForm form(doc);
    const std::string key = MetaKey(doc);
    TSaveDocAsEbook_Options details;
    // A stored record is used alone: fields it lacks stay empty and are not filled from the
    // document's properties, so a detail the user cleared last time stays cleared.
    if (const TEbookMetaEntry* own = FindMeta(key)) {
        DecodeEbookMetaRecord(own->Data, details, false);
    } else {
        auto wide = [](const std::string& text) { return AnsiToWide(text, UserCodePage); };
        // Without a record, the title falls back to the target's name without extension, and the
        // author to the user name in the options.
        details[F::kTitle] = doc.Props.Title.empty() ? Utf8ToWide(std::filesystem::path(target).stem().string())
                                                     : wide(doc.Props.Title);
        details[F::kAuthor] = wide(doc.Props.Author.empty() ? Options().General.UsrName : doc.Props.Author);
        details[F::kSubject] = wide(doc.Props.Subject);
        details[F::kDescription] = wide(doc.Props.Comments);
        std::string today;
        FormatIsoDateTime(today, Now());
        // The first ten characters of the ISO text are the YYYY-MM-DD part, a form the date check
        // accepts.
        details[F::kDate] = Utf8ToWide(today.substr(0, 10));
        // Publisher and rights are copied from the last document saved as an eBook, if its record
        // is still there.
        if (const TEbookMetaEntry* last = FindMeta(Options().LoadSave.Ebook_LastSavedDoc))
            DecodeEbookMetaRecord(last->Data, details, true);
    }
    for (int f = 0; f < F::kFieldCount; ++f)
        form.Edits[static_cast<size_t>(f)]->SetWideText(details[f]);
    form.Covers = CollectAvailableCovers(doc);
    form.FillCoverComboBox();

    if (RunSmallDialog(form) != 1) {
        saved.Restore();
        return;
    }
    // Unlike the preview, this leaves the cover change in the document as an undoable edit.
    form.ApplyCoverChoice();
    TSaveDocAsEbook_Options options;
    form.GetOptions(options);
    try {
        ExportDocumentAsEpub(doc, target, options);
    } catch (const EFileError& e) {
        // A file error is reported and ends the save before the details are stored, so the record
        // and the last saved document still describe the previous successful export.
        ShowMessageBox(e.what(), kMsgError, kButtonsOK);
        return;
    }
    // The record is filed under the document's key and not the target's name, so saving the same
    // document to another place finds the same details.
    StoreMeta(key, EncodeEbookMetaRecord(options));
    Options().LoadSave.Ebook_LastSavedDoc = key;
    RunKindlegen(target);
}
