/*
 * Draws a small picture of a list's numbering into a canvas rectangle. DrawListPreview first works
 * out a look for each used level: the number's character format, completed from the text that
 * follows it, then a font and a picture bullet size. From these it derives one line pitch for all
 * rows, picks the levels or rows to show, fills in the optional ListPreviewInfo and paints
 * numbers, style names and bars. Painting goes to an off-screen bitmap that is copied to the
 * canvas at the end.
 */
#include "dialogs/ListPreview.h"

#include "document/AutoLists.h"
#include "document/DocObjects.h"
#include "document/Document.h"
#include "document/Styles.h"
#include "editing/ListNumbers.h"
#include "foundation/drawing/Colors.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/text/Formats.h"
#include "platform/FontEngine.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cwctype>

using namespace platform;

namespace {

// Caps the number's font at 18 points, so a large heading number cannot blow up the row pitch.
// Picture bullets use the uncapped size and are limited by a box instead.
constexpr int32_t kMaxPreviewHalfPoints = 36;

TColorRef SchemeColor(int element) {
    if (TColorManager* manager = ColorManager())
        return static_cast<TColorRef>(manager->CurrentPalette().Color(element)) & 0xFFFFFF;
    return static_cast<TColorRef>(TColorScheme().GetColor(element)) & 0xFFFFFF;
}

TColorRef Smart(TColorRef color) { return static_cast<TColorRef>(GetSmartTextColor(TColor(color))) & 0xFFFFFF; }

int32_t OrZero(int32_t value) { return value == kUndefinedAttr ? 0 : value; }

int32_t MulDiv(int32_t a, int32_t b, int32_t c) { return c == 0 ? 0 : int32_t(int64_t(a) * b / c); }

// A negative height means, by the GDI convention, character height and not cell height. The floor
// of 1 keeps a zero size out of the request.
TFontRef FontOf(const std::string& face, int32_t pixels, bool bold, bool italic) {
    TFontRequest request;
    request.Height = -std::max(1, pixels);
    request.FaceName = face;
    request.Weight = bold ? 700 : 400;
    request.Italic = italic;
    return MakeFont(request);
}

int32_t PointsToPixels(const TDoc& doc, int32_t points) { return std::abs(doc.FontSizeToLogHeight(points * 2)); }

// One used level as the preview draws it.
struct TLevelLook {
    TCharFormat Number;
    TFontRef Font;
    std::u16string Text;
    int32_t TextWidth = 0;
    int32_t TextHeight = 0;
    bool Picture = false;
    TDocObject* PictureObject = nullptr;
    int32_t PictureWidth = 0;
    int32_t PictureHeight = 0;
};

// The character format of the text after the number of level h.
TCharFormat FollowingTextFormat(const TAutoList& list, int32_t h, const TDoc& doc,
                                const TGenerateListPreviewOptions* options) {
    // The base that the later steps refine: the document default, with its gaps filled from the
    // global default. Formats found below are filled from it in turn, so the result keeps no gap
    // that this base has closed.
    TCharFormat format = doc.DefaultCharFormat;
    FillUndefinedCharAttrs(format, DefaultCharFormat());
    TDoc& source = const_cast<TDoc&>(doc); // reading a paragraph's format caches nothing the caller sees
    const bool single = list.IsSingleLevel();
    auto endFormat = [&](int32_t p) {
        TCharFormat found;
        source.CharFormatInParagraph(p, source.Par(p).CharCount(), found);
        FillUndefinedCharAttrs(found, format);
        return found;
    };
    if (!options || !options->Style) {
        TAutoListHandle documentList = kNoAutoList;
        if (options && options->DocumentList)
            for (TAutoListHandle l = 1; l < doc.Lists.End(); ++l)
                if (doc.Lists.Get(l) == options->DocumentList)
                    documentList = l;
        // A list that belongs to the document takes its text format from the first paragraph using
        // it at this level; for a single-level list the paragraph's level is ignored. If no
        // paragraph matches, the default format stays.
        if (documentList != kNoAutoList) {
            for (int32_t p = 0; p < doc.ParCount(); ++p) {
                const TParFormat& f = doc.Par(p).Format;
                if (f[kParList] == documentList && (single || f[kParListLevel] == h)) {
                    format = endFormat(p);
                    break;
                }
            }
        } else if (doc.ParCount() > 0) {
            // Without a document list the selection decides. When the current paragraph format has
            // no list, or a mixed one, a selected paragraph will do whether or not it is in a
            // list; otherwise it must be in one, at level h unless the list is single-level.
            const int32_t current = doc.CurParFormat[kParList];
            const bool anyParagraph = current == kUndefinedAttr || current == kNoAutoList;
            const std::unique_ptr<TCompoundFragment> fragments = doc.SelectionFragments();
            for (int32_t i = 0; i < fragments->Count(); ++i) {
                TFragment fragment = fragments->Item(i);
                if (fragment.End < fragment.Start)
                    std::swap(fragment.Start, fragment.End);
                const int32_t last = std::min(fragment.End.Par, doc.ParCount() - 1);
                for (int32_t p = std::max(0, fragment.Start.Par); p <= last; ++p) {
                    const TParFormat& f = doc.Par(p).Format;
                    const bool inList = f[kParList] != kUndefinedAttr && f[kParList] != kNoAutoList &&
                                        (single || f[kParListLevel] == h);
                    if (inList || anyParagraph) {
                        format = endFormat(p);
                        break;
                    }
                }
            }
        }
    }
    if (!options)
        return format;
    // A style tied to the level overrides what the paragraphs gave. The first entry for the level
    // decides: if it leads to no style, the search ends and the format found so far is returned.
    for (const auto& [name, level] : options->StyleNames) {
        if (level != h && !single)
            continue;
        const TStyleList* styles = doc.Styles.get();
        if (!styles)
            break;
        const TStyle* chosen = nullptr;
        for (int32_t i = 0; i < styles->Count() && !chosen; ++i)
            if ((*styles)[i].DisplayName == name)
                chosen = &(*styles)[i];
        // A style dialog previews its own, edited formats.
        if (options->Style && (!chosen || chosen->KeyName == options->Style->KeyName))
            chosen = options->Style;
        if (chosen) {
            TCharFormat effective;
            chosen->EffectiveFormats(&effective, nullptr, 0);
            FillUndefinedCharAttrs(effective, format);
            return effective;
        }
        break;
    }
    return format;
}

// Slots set in the marker format win; the rest come from the following text. A bullet does not
// inherit emphasis, script, spacing or kerning: before bold text an unset bold slot becomes 0 for
// a bullet but 1 for a number, while size, font and colour carry over to both.
TCharFormat NumberTextFormat(const TListLevel& level, const TCharFormat& following) {
    TCharFormat out = level.MarkerFormat;
    const bool bullet = IsBulletFormat(level.NumberFormat);
    for (int slot = 0; slot < kCharSlotCount; ++slot) {
        if (out[slot] != kUndefinedAttr)
            continue;
        out[slot] = following[slot];
        if (bullet && (slot == kCharBold || slot == kCharItalic || slot == kCharStrikeout ||
                       slot == kCharDoubleStrikeout || slot == kCharSmallCaps || slot == kCharAllCaps ||
                       slot == kCharScript || slot == kCharSpacing || slot == kCharKerning))
            out[slot] = 0;
    }
    return out;
}

// A picture bullet at its display size; a picture that cannot be drawn
// leaves a grey box in its place.
void DrawPicture(TDeviceContext& dc, const TLevelLook& look, int32_t x, int32_t y) {
    const TRect target{x, y, x + look.PictureWidth, y + look.PictureHeight};
    if (look.PictureObject && look.PictureObject->Picture) {
        look.PictureObject->Draw(TDocObjectDrawRequest{look.PictureObject, &dc, target, 0, 0});
        return;
    }
    dc.FillRect(target, Smart(Rgb(128, 128, 128)));
}

std::string FaceOf(int32_t entry) {
    TFontManager& fonts = FontManager();
    if (entry == kUndefinedAttr || entry < 0 || entry >= int32_t(fonts.Registry().size()))
        return "Arial";
    return fonts.GetName(fonts.Entry(entry));
}

} // namespace

// The picture stands 85% as high as the font and keeps its proportions; if it overshoots the box,
// the larger overshoot factor shrinks both sides. For a log height of 71 and a picture twice as
// wide as high, h is 60 and w is 120; a 60 by 60 box gives a factor of 2 and the result 60 by 30.
// Neither side falls below 2 pixels.
std::pair<int32_t, int32_t> PictureBulletDisplaySize(const TDoc& doc, int32_t pictureWidth, int32_t pictureHeight,
                                                     int32_t halfPoints, int32_t boxWidth, int32_t boxHeight) {
    int32_t h = MulDiv(std::abs(doc.FontSizeToLogHeight(halfPoints)), 85, 100);
    int32_t w = MulDiv(std::max(1, pictureWidth), h, std::max(1, pictureHeight));
    const double fw = w > boxWidth ? double(w) / std::max(1, boxWidth) : 1.0;
    const double fh = h > boxHeight ? double(h) / std::max(1, boxHeight) : 1.0;
    const double f = std::max(fw, fh);
    return {std::max(2, int32_t(w / f)), std::max(2, int32_t(h / f))};
}

void DrawListPreview(const TAutoList* list, int32_t currentLevel, const TDoc& doc, ListPreviewInfo* info,
                     const TGenerateListPreviewOptions* options, uint32_t flags, int32_t rows, const TRect& rect,
                     TDeviceContext& canvas) {
    if (info) {
        // The caller's ItemIndex survives the reset; the other fields go back to zero and stay so
        // when there is no real list to draw.
        const int32_t item = info->ItemIndex;
        *info = ListPreviewInfo{};
        info->ItemIndex = item;
    }
    const int32_t width = std::max(1, rect.Width()), height = std::max(1, rect.Height());
    TImage bitmap(width, height, TImageFormat::Argb32);
    {
        auto dc = CreateMemoryDC(&bitmap);
        dc->FillRect(TRect{0, 0, width, height}, SchemeColor(kSchemePageBackground));
        dc->SetBkMode(TBkMode::Transparent);
        // kMixedList is a marker value and not an object, so it has to be caught here, before
        // anything dereferences list.
        if (!list || list == kMixedList) {
            const std::u16string text = list ? u"(None)" : u"(No list)";
            TFontRef font = FontOf("Arial", PointsToPixels(doc, 8), false, false);
            dc->SelectFont(font);
            dc->SetTextColor(SchemeColor(kSchemeAutoText));
            dc->ExtTextOut((width - font->TextWidth(text)) / 2, (height - font->Metrics().Height) / 2, text);
        } else {
            const bool single = list->IsSingleLevel();
            const int32_t used = list->LevelCount();
            const bool symbolMode = flags & kPreviewSingleSymbol;
            std::array<TLevelLook, kListLevelCount> looks;
            // The pitch starts at the height of 10-point Arial and grows to the tallest number
            // font or picture among the used levels.
            int32_t lineHeight = FontOf("Arial", PointsToPixels(doc, 10), false, false)->Metrics().Height;
            for (int32_t i = 0; i < used; ++i) {
                const TListLevel& level = list->Levels[size_t(i)];
                TLevelLook& look = looks[size_t(i)];
                look.Number = NumberTextFormat(level, FollowingTextFormat(*list, i, doc, options));
                // The size is capped, then rounded down to whole points for the font: 21
                // half-points become 20, and 48 become 36. The floor of 2 covers an undefined
                // size, which counts as zero.
                const int32_t halfPoints = std::min(kMaxPreviewHalfPoints, OrZero(look.Number[kCharSize]));
                look.Font = FontOf(FaceOf(look.Number[kCharFont]),
                                   std::abs(doc.FontSizeToLogHeight(std::max(2, halfPoints / 2 * 2))),
                                   look.Number[kCharBold] == 1, look.Number[kCharItalic] == 1);
                look.TextHeight = look.Font->Metrics().Height;
                lineHeight = std::max(lineHeight, look.TextHeight);
                if (level.PictureBullet != kNoObject) {
                    if (TDocObject* object = doc.Objects.Get(level.PictureBullet)) {
                        look.Picture = true;
                        look.PictureObject = object;
                        const int32_t box = symbolMode ? 0 : 60;
                        const auto size = PictureBulletDisplaySize(
                            doc, object->Width, object->Height, OrZero(look.Number[kCharSize]),
                            symbolMode ? MulDiv(width, 90, 100) : box, symbolMode ? MulDiv(height, 90, 100) : box);
                        look.PictureWidth = size.first;
                        look.PictureHeight = size.second;
                        lineHeight = std::max(lineHeight, look.PictureHeight);
                    }
                }
            }
            int32_t n = rows;
            bool tight = false;
            // An entry takes two lines, and the 14 pixels are margins of 7 above and below. With
            // height 200 and lineHeight 16, n is 186 / 32 = 5. If fewer than two entries fit, two
            // are laid out anyway and tight records that they overflow the cell.
            if (rows == kFitPreviewRows) {
                n = (height - 14) / std::max(1, 2 * lineHeight);
                tight = n <= 1;
                n = std::min(9, std::max(2, n));
            }
            n = std::max(1, n);
            // Spare height is spread over the 2n lines. In the same example (200 - 160 - 14) / 10
            // gives a gap of 2, of which 1 lies above the text, and a pitch L of 18.
            const int32_t gap = std::max(0, (height - 2 * lineHeight * n - 14) / (2 * n));
            const int32_t above = gap < 2 ? gap : gap - gap / 2;
            const int32_t L = lineHeight + gap;
            int32_t first = 0;
            // A multi-level list scrolls to keep the current level in view, roughly centred: with
            // n = 5, level 3 gives first = 1, and level 6 gives 4, the last start that still fills
            // five rows. A tight cell starts at the current level itself. The clamp covers a
            // request for more than nine rows, where 9 - n is negative.
            if (!single && currentLevel != 0 && currentLevel != kNoPreviewLevel) {
                first = tight ? currentLevel : std::min(9 - n, std::max(0, currentLevel - n / 2));
                first = std::clamp(first, 0, kListLevelCount - 1);
            }
            const int32_t last = single ? first + n - 1 : std::min(8, first + n - 1);

            // A single-level list repeats its one level with a rising row number; otherwise the
            // level itself is the argument. Small caps and all caps are both shown by upper-casing
            // the text.
            auto numberText = [&](int32_t i, int32_t row) {
                std::u16string text = BuildListNumberText(*list, single ? row : i);
                const TCharFormat& f = looks[size_t(single ? 0 : i)].Number;
                if (f[kCharSmallCaps] == 1 || f[kCharAllCaps] == 1)
                    for (char16_t& c : text)
                        c = char16_t(std::towupper(wint_t(c)));
                return text;
            };
            auto namesOf = [&](int32_t i) {
                std::string names;
                if (!options || options->HideStyleNames)
                    return names;
                for (const auto& [name, level] : options->StyleNames)
                    if (single || level == i)
                        names += (names.empty() ? "" : ", ") + name;
                return names;
            };
            TFontRef nameFont = FontOf("Arial", PointsToPixels(doc, 8), false, false);

            if (info) {
                int32_t full = width;
                for (int32_t i = 0; i < used; ++i) {
                    const TListLevel& level = list->Levels[size_t(i)];
                    const int32_t x = doc.TwipsToPixels(OrZero(level.LevelParFormat[kParLeftIndent])) / 5 +
                                      doc.TwipsToPixels(OrZero(level.LevelParFormat[kParFirstIndent])) / 5;
                    const TLevelLook& look = looks[size_t(i)];
                    int32_t w = look.Picture ? look.PictureWidth : x + 14 + look.Font->TextWidth(numberText(i, 0));
                    const std::string names = namesOf(i);
                    if (!names.empty())
                        w += nameFont->TextWidth(std::u16string(names.begin(), names.end())) + 8;
                    full = std::max(full, w);
                }
                // The full drawing has nine levels, or at least two rows for a single-level list.
                // With L = 18 nine levels need 9 * 36 + 14 = 338 pixels, and a preview starting at
                // level 4 has a RowOffset of 144.
                const int32_t completeRows = single ? std::max(2, n) : 9;
                info->FullWidth = full;
                info->FullHeight = std::max(height, completeRows * 2 * L + 14);
                info->RowOffset = 2 * L * first;
                info->Truncated = width < full || tight || (!single && n < 9);
                if (info->Truncated)
                    info->FullWidth += 20;
            }

            for (int32_t i = first; i <= last; ++i) {
                const int32_t r = i - first;
                const int32_t li = single ? 0 : i;
                const TListLevel& level = list->Levels[size_t(li)];
                const TLevelLook& look = looks[size_t(li)];
                const int32_t y = 2 * L * r + 7;
                const int32_t color = look.Number[kCharColor];
                dc->SetTextColor(color == kUndefinedAttr || uint32_t(color) == uint32_t(kColorAuto) ? SchemeColor(kSchemeAutoText)
                                                                              : Smart(TColorRef(color) & 0xFFFFFF));
                const int32_t x0 = doc.TwipsToPixels(OrZero(level.LevelParFormat[kParLeftIndent])) / 5;
                const int32_t xn = x0 + doc.TwipsToPixels(OrZero(level.LevelParFormat[kParFirstIndent])) / 5;
                const std::u16string text = look.Picture ? std::u16string() : numberText(li, r);
                const int32_t textWidth = look.Picture ? look.PictureWidth : look.Font->TextWidth(text);
                dc->SelectFont(look.Font);
                // A lone symbol is centred in the cell and the loop ends after it, before any bar
                // or name is drawn. In a multi-level list, rows = 1 makes first equal to the
                // current level, so that is the one shown.
                if (symbolMode) {
                    if (look.Picture)
                        DrawPicture(*dc, look, (width - look.PictureWidth) / 2, (height - look.PictureHeight) / 2);
                    else
                        dc->ExtTextOut((width - textWidth) / 2, (height - look.TextHeight) / 2, text);
                    break;
                }
                if (look.Picture) {
                    const int32_t top = y + above + lineHeight - (lineHeight - look.PictureHeight) / 2 - look.PictureHeight;
                    DrawPicture(*dc, look, xn + 7, top);
                } else {
                    dc->ExtTextOut(xn + 7, y + above + (lineHeight - look.TextHeight) / 2, text);
                }
                const TColorRef barColor = Smart(!single && i == currentLevel ? Rgb(0, 0, 0) : Rgb(192, 192, 192));
                // The first bar begins after the number, 7 pixels further on unless nothing
                // follows the number. Style names, when shown, take that place and push the bar to
                // the right.
                int32_t barLeft = xn + textWidth + 7 + (level.Follow == kFollowNothing ? 0 : 7);
                const int32_t barTop = y + (L - 3) / 2;
                const std::string names = namesOf(i);
                if (!names.empty()) {
                    const std::u16string wide(names.begin(), names.end());
                    // This replaces the font and text colour in the DC; both are set again at the
                    // top of the loop for the next level.
                    dc->SelectFont(nameFont);
                    dc->SetTextColor(Smart(Rgb(192, 192, 192)));
                    const int32_t textX = barLeft + 5;
                    dc->ExtTextOut(textX, barTop + 1 - nameFont->Metrics().Height / 2, wide);
                    barLeft = textX + nameFont->TextWidth(wide) + 3;
                }
                if (barLeft < width - 7)
                    dc->FillRect(TRect{barLeft, barTop, width - 7, barTop + 3}, barColor);
                // The second bar stands for wrapped text, so it starts at the left indent and not
                // behind the number. The test skips it when the indent reaches the right margin.
                if (x0 + 7 < width - 7)
                    dc->FillRect(TRect{x0 + 7, y + L + (L - 3) / 2, width - 7, y + L + (L - 3) / 2 + 3}, barColor);
            }
            // Drawn after the rows, and in symbol mode too, so the marker lies on top of them in
            // the upper right corner. Its colour depends on the list kind.
            if (flags & kPreviewDefaultMarker) {
                TFontRef marker = FontOf("Times New Roman", PointsToPixels(doc, height < 120 ? 7 : 8), true, false);
                dc->SelectFont(marker);
                const int32_t kind = list->Kind();
                dc->SetTextColor(Smart(kind == 0 ? Rgb(255, 0, 0) : kind == 1 ? Rgb(0, 128, 0) : Rgb(0, 0, 255)));
                dc->ExtTextOut(width - marker->TextWidth(u"D") - 3, 1, u"D");
            }
        }
    }
    // The memory DC has gone out of scope by now, and the finished bitmap fills the target
    // rectangle in a single copy.
    canvas.DrawImage(rect.Left, rect.Top, bitmap, TRect{0, 0, width, height}, TRop::SrcCopy);
}
