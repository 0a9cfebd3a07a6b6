#pragma once

#include <cstdint>
#include <string_view>

// The WordprocessingML vocabulary that the DOCX reader and writer share.

// The "w:" element names the program knows; entry 0 stands for any other.
enum TDocxElement : int32_t {
    kDxNone, kDxAutoHyphenation, kDxB, kDxBookmarkEnd, kDxBookmarkStart, kDxBr, kDxCaps, kDxCol, kDxColor,
    kDxCols, kDxContextualSpacing, kDxDefaultTabStop, kDxDoNotHyphenateCaps, kDxDocDefaults, kDxDrawing,
    kDxDstrike, kDxEmboss, kDxEndnotePr, kDxEndnoteRef, kDxEndnoteReference, kDxEvenAndOddHeaders, kDxFldChar,
    kDxFldSimple, kDxFooterReference, kDxFootnotePr, kDxFootnoteRef, kDxFootnoteReference, kDxHeaderReference,
    kDxHighlight, kDxHyperlink, kDxHyphenationZone, kDxI, kDxImprint, kDxInd, kDxInstrText, kDxIsLgl, kDxJc,
    kDxKeepLines, kDxKeepNext, kDxKerning, kDxLang, kDxLvl, kDxLvlJc, kDxLvlPicBulletId, kDxLvlRestart,
    kDxLvlText, kDxMirrorMargins, kDxNoBreakHyphen, kDxNoEndnote, kDxNoProof, kDxNumFmt, kDxNumPr, kDxNumRestart,
    kDxNumStart, kDxNumStyleLink, kDxObject, kDxOutline, kDxOutlineLvl, kDxP, kDxPPr, kDxPStyle,
    kDxPageBreakBefore, kDxPgMar, kDxPgNum, kDxPgNumType, kDxPgSz, kDxPict, kDxPos, kDxPosition, kDxPtab, kDxR,
    kDxRFonts, kDxRPr, kDxRStyle, kDxSectPr, kDxShadow, kDxSmallCaps, kDxSoftHyphen, kDxSpacing, kDxStart,
    kDxStrike, kDxStyle, kDxSuff, kDxSuppressAutoHyphens, kDxSym, kDxSz, kDxT, kDxTab, kDxTabs, kDxTitlePg,
    kDxType, kDxU, kDxVertAlign, kDxW, kDxWidowControl, kDxZoom,
    kDxElementCount
};

// Attribute values that name a choice; entry 0 stands for any other.
enum TDocxValue : int32_t {
    kDvNone, kDvBar, kDvBegin, kDvBeneathText, kDvBestFit, kDvBoth, kDvBullet, kDvCardinalText, kDvCenter,
    kDvCharacter, kDvChicago, kDvClear, kDvColumn, kDvContinuous, kDvDecimal, kDvDecimalZero, kDvDefault,
    kDvDocEnd, kDvDot, kDvEachPage, kDvEachSect, kDvEnd, kDvEven, kDvEvenPage, kDvFirst, kDvFullPage, kDvHeavy,
    kDvHyphen, kDvLeft, kDvLowerLetter, kDvLowerRoman, kDvMiddleDot, kDvNoneValue, kDvNothing, kDvNumbering,
    kDvOddPage, kDvOrdinal, kDvOrdinalText, kDvPage, kDvPageBottom, kDvParagraph, kDvRight, kDvSectEnd,
    kDvSeparate, kDvSpace, kDvSubscript, kDvSuperscript, kDvTextFit, kDvTextWrapping, kDvUnderscore,
    kDvUpperLetter, kDvUpperRoman,
    kDvValueCount
};

// The element's entry for a "w:" name of more than two characters; kDxNone
// for every other name. Exact case.
TDocxElement DocxElementIndex(std::string_view name);
// The value's entry; kDvNone for a value not in the table.
TDocxValue DocxValueIndex(std::string_view value);
// The name of an entry, without the prefix (the writer's side).
std::string_view DocxElementName(TDocxElement element);
std::string_view DocxValueName(TDocxValue value);

struct TDocxHiliteColor {
    std::string_view Name;
    uint32_t Color; // 0x00BBGGRR; 0xFF000000 = no highlight
};
struct TDocxUnderlineType {
    std::string_view Name;
    int32_t Kind; // the document's underline codes
};

inline constexpr TDocxHiliteColor TDOCX_HiliteColor[] = {
    {"black", 0x000000},       {"blue", 0xFF0000},      {"cyan", 0xFFFF00},        {"darkBlue", 0x800000},
    {"darkCyan", 0x808000},    {"darkGray", 0x808080},  {"darkGreen", 0x008000},   {"darkMagenta", 0x800080},
    {"darkRed", 0x000080},     {"darkYellow", 0x008080}, {"green", 0x00FF00},      {"lightGray", 0xC0C0C0},
    {"magenta", 0xFF00FF},     {"none", 0xFF000000},    {"red", 0x0000FF},         {"white", 0xFFFFFF},
    {"yellow", 0x00FFFF},
};

inline constexpr TDocxUnderlineType TDOCX_UnderlineType[] = {
    {"dash", 7},          {"dashDotDotHeavy", 26}, {"dashDotHeavy", 25}, {"dashedHeavy", 23},
    {"dashLong", 39},     {"dashLongHeavy", 55},   {"dotDash", 9},       {"dotDotDash", 10},
    {"dotted", 4},        {"dottedHeavy", 20},     {"double", 3},        {"none", 0},
    {"single", 1},        {"thick", 6},            {"wave", 11},         {"wavyDouble", 43},
    {"wavyHeavy", 27},    {"words", 2},
};
