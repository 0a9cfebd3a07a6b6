/*
 * Drives a three-page tool window over the active document: it finds words repeated close
 * together, lists word and phrase counts, and finds sentences of at least a set length. The
 * searches read settings through Opt(), walk the body text from the caret or selection and show a
 * hit by selecting it; the repetition pair is also kept in m_shown, which the ignore command
 * needs. The count page takes a frequency list, turns it into rows (m_entries) over one flat array
 * of occurrences (m_store), sorts them and hands the row count to the list box, which calls back
 * to paint. The per-language word data decides what counts as the same word, an ignored pair or an
 * unwanted word, so edits to those lists must be followed by the matching index rebuild, cache
 * clearing or recount. A single window instance lives in FormHolder, and document pointers kept in
 * it are dropped through ForgetDocument when a document is destroyed.
 */
#include "language/OverusedWordsForm.h"

#include "document/DocWindowServices.h"
#include "document/Document.h"
#include "editing/PatternMatcher.h"
#include "editing/Statistics.h"
#include "foundation/dialogs/StrListEdit.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/Languages.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/MessageBoxes.h"
#include "language/Collation.h"
#include "language/Inflection.h"
#include "language/OverusedWordsData.h"
#include "language/Spellchecker.h"
#include "platform/Clipboard.h"
#include "platform/DeviceContext.h"
#include "platform/FontEngine.h"
#include "platform/Menus.h"

#include <algorithm>
#include <memory>

namespace {

constexpr int32_t kNoLanguageNumber = 1024;
constexpr uint32_t kRed = 0x0000FF; // RGB with red in the low byte
// Info-background and info-text colours of the row hint.
constexpr uint32_t kInfoBackground = 0xE1FFFF, kInfoText = 0x000000;
// Room a row keeps between its text and its number.
constexpr int kRowSpare = 15, kRowInset = 4;
constexpr int32_t kSendToClipboardItem = 1;

// Both weights share face and height, so a row's bold number and its normal text can be drawn from
// the same top position.
platform::TFontRef RowFont(bool bold) {
    platform::TFontRequest request;
    request.FaceName = "Liberation Sans";
    request.Height = -12;
    request.Weight = bold ? 700 : 400;
    return platform::MakeFont(request);
}
// The status bar's modes: its panels, or one line of text.
constexpr int32_t kStatusPanels = 0, kStatusText = 2;
// In Windows-1252 the escaped bytes are the curly single and double quotes and the two guillemets,
// so these are single-byte characters, not UTF-8.
constexpr const char* kQuoteChars = "\"'\x91\x92\x93\x94\xAB\xBB";

// The holder is empty until ShowOverusedWordsForm fills it and again after FreeOverusedWordsForm,
// so users of it must expect a null window.
std::unique_ptr<TOverusedWordsForm>& FormHolder() {
    static std::unique_ptr<TOverusedWordsForm> form;
    return form;
}

// Returns the stored options themselves, not a copy: an assignment through it changes the settings
// at once.
TOverusedWordsOptions& Opt() { return Options().OverusedWords; }

// Digits alone qualify: "12" is a numeral, while "1.5", "3rd" and the empty string are not.
bool IsNumeral(const std::string& w) {
    return !w.empty() && std::all_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The low ten bits of a language id are its primary language, so 0x409 gives 9 and passes, while
// an id with nothing in those bits is refused.
bool HasLanguage(int32_t lang) { return lang != kNoLanguage && (lang & 0x3FF) != 0 && lang != kNoLanguageNumber; }

// A word of the text with its range in one paragraph.
struct TWord {
    // Start and End are character offsets in paragraph Par, with End one past the last character.
    int32_t Par = 0;
    int32_t Start = 0;
    int32_t End = 0;
    std::string Text;
    // Looks at the range alone. A span of pure punctuation stays valid while its Text is empty, so
    // callers test both.
    bool Valid() const { return End > Start; }
};

// The word's text as the checks see it: quotes normalised, apostrophes at
// its ends left out (the range shrinks with them).
TWord WordOfSpan(TDoc& doc, const TTextSpan& span) {
    // An empty span comes back with an empty range, which Valid() reports as false.
    TWord w;
    w.Par = span.Pos.Par;
    w.Start = span.Pos.Offset;
    w.End = span.Pos.Offset + span.Length;
    if (span.Length <= 0)
        return w;
    std::string text;
    doc.SpanText(span, text);
    text = NormalizeQuotes(text, doc.LanguageAt(w.Par, w.Start + 1));
    // Blanks are cut off at the ends together with the apostrophes, so a trailing space in the
    // span does not make two equal words differ.
    size_t a = 0, b = text.size();
    while (a < b && (text[a] == '\'' || text[a] == ' '))
        ++a;
    while (b > a && (text[b - 1] == '\'' || text[b - 1] == ' '))
        --b;
    // Example: the span 10 to 16 holds 'word' in apostrophes, so a is 1 and b is 5; Start becomes
    // 11 and End becomes 16 - (6 - 5) = 15. This counts on the normalised text having one byte per
    // position of the span.
    w.Start += static_cast<int32_t>(a);
    w.End -= static_cast<int32_t>(text.size() - b);
    w.Text = text.substr(a, b - a);
    // Punctuation that the word moves stop at is no word.
    if (!std::any_of(w.Text.begin(), w.Text.end(), [](char c) {
            // Besides ASCII digits and letters, the high bytes listed here count as letters
            // without a look at the language. When no byte qualifies, the text is cleared but the
            // range stays, so a search can still step over the span.
            const uint8_t u = static_cast<uint8_t>(c);
            return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u >= 0xC0 ||
                   u == 0x8A || u == 0x8C || u == 0x8E || u == 0x9A || u == 0x9C || u == 0x9E || u == 0x9F;
        }))
        w.Text.clear();
    return w;
}

// The word found may begin before pos when pos lies inside it, so FindWordBtnClick compares Start
// with the position it asked for. A word in another paragraph counts as none.
TWord WordStartingAt(TDoc& doc, const TTextPos& pos) {
    TTextSpan span;
    doc.WordAt(pos, span);
    if (span.Length <= 0 || span.Pos.Par != pos.Par)
        return {};
    return WordOfSpan(doc, span);
}

// Words that touch have an empty gap, which IsJoiningGap accepts.
std::string GapText(TDoc& doc, int32_t par, int32_t from, int32_t to) {
    if (to <= from)
        return {};
    TTextSpan span;
    MakeTextPos(par, from, span.Pos);
    span.Length = to - from;
    std::string text;
    doc.SpanText(span, text);
    return text;
}

// Example: the gap "-" in "well-known" joins two words, while ", " does not, so a phrase ends at a
// comma or full stop.
bool IsJoiningGap(const std::string& gap) {
    return std::all_of(gap.begin(), gap.end(), [](char c) {
        return c == ' ' || c == '-' || std::string_view(kQuoteChars).find(c) != std::string_view::npos;
    });
}

// Plain equality holds whatever the options say; inflected forms and homophones count when their
// option is on. Both words are judged by the one language passed in, and d must be that language's
// data.
bool SameWordForReport(const TOverusedWords_LangData& d, int32_t lang, const std::string& a, const std::string& b) {
    if (SameWord(d, a, b))
        return true;
    if (Opt().ReportInflected && AreInflectedForms(a, b, lang))
        return true;
    return Opt().ReportHomophones &&
           (SameHomophoneGroup(d, a, b, d.HomoIndex) || SameHomophoneGroup(d, a, b, d.CustHomoIndex));
}

// The word before (or after) a range in its paragraph, joined to it only by
// blanks, hyphens and quotes.
bool NeighbourWord(TDoc& doc, const TWord& w, bool before, TWord& out, std::string& gap) {
    // On success out is the adjoining word and gap the text between it and w, so that the caller
    // can join gap and word to the phrase. A false result ends the growth in that direction.
    TTextPos pos;
    if (before) {
        // With the range at offset 0 or 1 there is no room in front for both a word and a
        // separator.
        if (w.Start <= 1)
            return false;
        MakeTextPos(w.Par, w.Start - 1, pos);
        TTextPos start;
        doc.PrevWordStart(pos, start);
        if (start.Par != w.Par || start.Offset >= w.Start)
            return false;
        out = WordStartingAt(doc, start);
        // A word that reaches into the range is no neighbour; taking it would make the phrase
        // overlap itself.
        if (!out.Valid() || out.End > w.Start)
            return false;
        gap = GapText(doc, w.Par, out.End, w.Start);
    } else {
        MakeTextPos(w.Par, w.End, pos);
        TTextPos next;
        doc.NextWordStart(pos, next);
        if (next.Par != w.Par || next.Offset <= w.End - 1)
            return false;
        out = WordStartingAt(doc, next);
        if (!out.Valid() || out.Start < w.End)
            return false;
        gap = GapText(doc, w.Par, w.End, out.Start);
    }
    // Punctuation, text without a language and a gap with other characters in it all stop a
    // phrase, even when the same text follows both occurrences.
    return !out.Text.empty() && HasLanguage(doc.LanguageAt(out.Par, out.Start + 1)) && IsJoiningGap(gap);
}

// Grows both occurrences word by word while the words around them repeat
// too; a phrase never ends on numerals or ignored pairs.
void GrowPhrases(TDoc& doc, const TOverusedWords_LangData& d, int32_t lang, TWord& a, TWord& b) {
    // The left side is grown to its end before the right side, and each direction has its own
    // saved state, so undoing weak words on the right keeps what was won on the left.
    for (bool before : {true, false}) {
        TWord savedA = a, savedB = b;
        bool provisional = false;
        while (true) {
            TWord wa, wb;
            std::string gapA, gapB;
            if (!NeighbourWord(doc, a, before, wa, gapA) || !NeighbourWord(doc, b, before, wb, gapB))
                break;
            if (!SameWordForReport(d, lang, wa.Text, wb.Text))
                break;
            // Keeps the two phrases apart in one paragraph, given that a stands before b. Example:
            // in "very very very" with a at 0 to 4 and b at 5 to 9, growing to the right would
            // give a the word ending at 9, which is past 5, so the growth stops.
            if (a.Par == b.Par && (before ? a.End >= wb.Start : wa.End >= b.Start))
                break;
            const bool weak = (IsNumeral(wa.Text) && IsNumeral(wb.Text)) || d.IsIgnoredPair(wa.Text, wb.Text);
            // The ranges are saved in front of the first weak word of a run, and a later strong
            // word makes the run part of the phrase. Example: from "cat", the repeated words "of",
            // "the", "dog" give "cat of the dog"; if the repetition ends after "the", both ranges
            // go back to "cat".
            if (weak && !provisional) {
                savedA = a;
                savedB = b;
                provisional = true;
            } else if (!weak) {
                provisional = false;
            }
            if (before) {
                a.Text = wa.Text + gapA + a.Text;
                a.Start = wa.Start;
                b.Text = wb.Text + gapB + b.Text;
                b.Start = wb.Start;
            } else {
                a.Text += gapA + wa.Text;
                a.End = wa.End;
                b.Text += gapB + wb.Text;
                b.End = wb.End;
            }
        }
        if (provisional) {
            a = savedA;
            b = savedB;
        }
    }
}

TFragment FragmentOf(const TWord& w) {
    TFragment f;
    MakeFragment(w.Par, w.Start, w.Par, w.End, f);
    return f;
}

// The sublanguage is replaced by the default one, so the caption names the primary language: 0x809
// & 0x3FF is 0x009, and with 0x400 it becomes 0x409. The same formula picks the language tables
// elsewhere in this code.
std::string LanguageCaption(int32_t lang) { return GetLangManager().LanguageName((lang & 0x3FF) | 0x400); }

// The row texts of a grouped entry are its words joined by " / ".
std::vector<std::string> SplitTitle(const std::string& text) {
    // Gives at least one part even for an empty text, so callers may take front(). "go / goes /
    // went" gives three words; the step of 3 is the length of the separator.
    std::vector<std::string> words;
    size_t start = 0;
    while (true) {
        const size_t at = text.find(" / ", start);
        words.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            break;
        start = at + 3;
    }
    return words;
}

// Strips blanks and tabs at both ends; a text of nothing else becomes empty, which the word-list
// checks use to detect empty parts.
std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
    size_t a = 0;
    while (a < s.size() && (s[a] == ' ' || s[a] == '\t'))
        ++a;
    return s.substr(a);
}

// The sender is dropped in the wrapper, so callers can bind a handler together with an argument,
// as the Previous and Next buttons do with false and true.
platform::TButton* MakeButton(platform::TComponent* owner, platform::TWinControl* parent, const std::string& caption,
                              int x, int y, int w, std::function<void()> click) {
    auto* b = new platform::TButton(owner);
    b->SetParent(parent);
    b->SetCaption(caption);
    b->SetBounds(x, y, w, 23);
    b->OnClick = [click = std::move(click)](platform::TComponent*) { click(); };
    return b;
}

platform::TLabel* MakeLabel(platform::TComponent* owner, platform::TWinControl* parent, const std::string& caption,
                            int x, int y, int w, int h) {
    auto* l = new platform::TLabel(owner);
    l->SetParent(parent);
    l->SetCaption(caption);
    l->SetBounds(x, y, w, h);
    return l;
}

} // namespace

// One shared set of hooks, returned by reference so that the program can fill it. The window calls
// its members without testing them first, and its constructor already asks for button glyphs, so
// they must be callable by then.
TOverusedWordsServices& OverusedWordsServices() {
    static TOverusedWordsServices services;
    return services;
}

// --- Word-list checks -----------------------------------------------------------

bool IsValidWordListEntry(int tag, const std::string& text) {
    // Tag 0 is the list of ignored pairs and takes exactly two words; the group lists take two or
    // more. "bad,worse,worst" is valid for a group but not as a pair, and "a, ,b" fails for both
    // because of its blank part.
    if (text.empty() || text.back() == ',')
        return false;
    const std::vector<std::string> parts = SplitGroupLine(text);
    if (std::any_of(parts.begin(), parts.end(), [](const std::string& p) { return Trim(p).empty(); }))
        return false;
    return tag == 0 ? parts.size() == 2 : parts.size() >= 2;
}

// Example: " close , ,closing " becomes "close,closing", while "close," is left with one word and
// is dropped, since a pair or group needs two.
std::vector<std::string> CleanWordListLines(const std::vector<std::string>& lines) {
    std::vector<std::string> result;
    for (const std::string& line : lines) {
        std::string joined;
        int words = 0;
        for (const std::string& part : SplitGroupLine(Trim(line))) {
            const std::string word = Trim(part);
            if (word.empty())
                continue;
            // The counter is tested before it is raised, so the first word gets no comma in front
            // and later ones do.
            if (words++)
                joined += ',';
            joined += word;
        }
        if (words >= 2)
            result.push_back(joined);
    }
    return result;
}

// --- The list box -----------------------------------------------------------------

TWordFreqListBox::TWordFreqListBox(platform::TComponent* owner) : platform::TPaintBox(owner) {
    // The bar is a separate control beside the box. Both keep the first visible row: the bar's
    // changes are copied into m_top, and SetTopIndex writes m_top back to the bar.
    ScrollBar = new platform::TScrollBar(owner, platform::TScrollBarKind::Vertical);
    ScrollBar->OnChange = [this](platform::TComponent*) {
        m_top = ScrollBar->Position();
        Invalidate();
    };
    OnMouseDown = [this](platform::TPaintBox&, int, int y) {
        const int row = m_top + y / ItemHeight();
        // A click below the last row leaves the selection alone, yet OnSelect still runs, so its
        // handler must not assume that the row changed.
        if (row < m_count)
            SetItemIndex(row);
        if (OnSelect)
            OnSelect(this);
    };
    OnMouseWheel = [this](platform::TPaintBox&, int delta, platform::TShiftState) {
        // A standard wheel notch of 120 moves 120 / 40 = 3 rows, a positive delta towards the top;
        // SetTopIndex keeps the result in range.
        SetTopIndex(m_top - delta / 40);
    };
    OnPaint = [this](platform::TPaintBox&, platform::TDeviceContext& dc) {
        // The test is on a row's upper edge, so a row that fits only partly at the bottom is drawn
        // as well.
        for (int row = m_top; row < m_count && (row - m_top) * ItemHeight() < ClientHeight(); ++row) {
            const int top = (row - m_top) * ItemHeight();
            const platform::TRect rect{0, top, ClientWidth(), top + ItemHeight()};
            if (OnDrawItem)
                OnDrawItem(dc, row, rect);
        }
    };
}

// Returns -1 above the box and below the last row, which RowCutOff accepts as "no row".
int TWordFreqListBox::ItemAt(int y) const {
    if (y < 0)
        return -1;
    const int row = m_top + y / ItemHeight();
    return row < m_count ? row : -1;
}

// At least one row is reported even for a box lower than a row, so page size and scroll range stay
// usable.
int TWordFreqListBox::VisibleRows() const { return std::max(1, ClientHeight() / ItemHeight()); }

void TWordFreqListBox::PlaceScrollBar() {
    // Uses the box's parent and bounds, so it has to run after both are set, and again if the box
    // is moved.
    ScrollBar->SetParent(Parent());
    ScrollBar->SetBounds(Left() + Width(), Top(), 16, Height());
}

void TWordFreqListBox::SetItemCount(int count) {
    m_count = std::max(0, count);
    // When rows disappear, the selection moves to the new last row, or to -1 when none are left.
    if (m_index >= m_count)
        m_index = m_count - 1;
    // The highest top row is the count less the visible rows: with 20 rows and 7 visible it is 13.
    // The position is read back afterwards so that m_top agrees with what the bar accepted.
    ScrollBar->SetParams(std::min(m_top, std::max(0, m_count - VisibleRows())), 0,
                         std::max(0, m_count - VisibleRows()));
    ScrollBar->SetControlPageSize(VisibleRows());
    m_top = ScrollBar->Position();
    Invalidate();
}

void TWordFreqListBox::SetItemIndex(int index) {
    // An index past the end clears the selection. OnSelect is not called from here, so code that
    // selects a row must update the dependent controls itself.
    m_index = index < m_count ? index : -1;
    // Scrolls just far enough to show the row. With 7 visible rows and top 0, selecting row 9
    // makes the top 9 - 7 + 1 = 3, so row 9 becomes the last visible one.
    if (m_index >= 0 && (m_index < m_top || m_index >= m_top + VisibleRows()))
        SetTopIndex(m_index < m_top ? m_index : m_index - VisibleRows() + 1);
    Invalidate();
}

void TWordFreqListBox::SetTopIndex(int index) {
    // Clamping here lets the wheel handler and ShowRows pass values below zero or past the end.
    m_top = std::clamp(index, 0, std::max(0, m_count - VisibleRows()));
    ScrollBar->SetPosition(m_top);
    Invalidate();
}

// --- The window -------------------------------------------------------------------

TOverusedWordsForm::TOverusedWordsForm() : TFloatingNonModalForm(nullptr) {
    // Controls are built page by page with their handlers; the stored values go in at the end,
    // followed by UpdateControls, which needs all the controls it touches to exist.
    SetCaption("Overused Words");
    SetBorderStyle(platform::TBorderStyle::Dialog);
    SetFormStyle(platform::TFormStyle::StayOnTop);
    SetHelpContext(20020);
    SetBounds(0, 0, 529, 178);

    PgCtrl = new platform::TPageControl(this);
    PgCtrl->SetParent(this);
    PgCtrl->SetBounds(4, 4, 436, 170);
    PgCtrl->OnChange = [this](platform::TComponent*) { PgCtrlChange(); };
    TooCloseTabSheet = new platform::TTabSheet(this, PgCtrl, " Repetitions ");
    StatsTabSheet = new platform::TTabSheet(this, PgCtrl, " Frequencies ");
    SentTabSheet = new platform::TTabSheet(this, PgCtrl, "Overlong Sentences");

    // Repetitions.
    platform::TTabSheet* p = TooCloseTabSheet;
    InflectChkBx = new platform::TCheckBox(this);
    InflectChkBx->SetParent(p);
    InflectChkBx->SetText("Report in&flected forms");
    InflectChkBx->SetBounds(8, 10, 170, 17);
    InflectChkBx->OnClick = [this](platform::TComponent*) {
        // UpdateControls sets this box from the options; the flag keeps a click event raised by
        // that from writing back and calling UpdateControls again.
        if (m_updating)
            return;
        Opt().ReportInflected = InflectChkBx->Checked();
        UpdateControls();
    };
    // The number passed selects the list in WordlistBtnClick: 0 ignored pairs, 1 inflected forms,
    // 2 homophones.
    InflectBtn = MakeButton(this, p, "&Custom...", 182, 7, 80, [this] { WordlistBtnClick(1); });
    HomophoneChkBx = new platform::TCheckBox(this);
    HomophoneChkBx->SetParent(p);
    HomophoneChkBx->SetText("Report &homophones");
    HomophoneChkBx->SetBounds(8, 38, 170, 17);
    HomophoneChkBx->OnClick = [this](platform::TComponent*) {
        if (m_updating)
            return;
        Opt().ReportHomophones = HomophoneChkBx->Checked();
        UpdateControls();
    };
    HomophoneBtn = MakeButton(this, p, "C&ustom...", 182, 35, 80, [this] { WordlistBtnClick(2); });
    MakeLabel(this, p, "Ign&ore repetitions\nseparated by at least", 8, 68, 150, 30);
    MinDistUpDnEdt = new TUpDownEdit(this);
    MinDistUpDnEdt->SetParent(p);
    MinDistUpDnEdt->SetBounds(160, 72, 50, 22);
    MinDistUpDnEdt->SetNrOfDigitsAfterSeparator(0);
    MinDistUpDnEdt->Increment = 1;
    // The limits are set before the stored value is put in at the end of the constructor.
    // ValidSize checks the entry again before a search uses it.
    MinDistUpDnEdt->Min = 1;
    MinDistUpDnEdt->Max = 500;
    MinDistUpDnEdt->AttachUpDown();
    MakeLabel(this, p, "words", 232, 76, 40, 16);
    PrevBtn = MakeButton(this, p, "&Previous", 300, 7, 120, [this] { FindWordBtnClick(false); });
    NextBtn = MakeButton(this, p, "&Next", 300, 35, 120, [this] { FindWordBtnClick(true); });
    NextBtn->SetDefault(true);
    IgnoreBtn = MakeButton(this, p, "Always &Ignore", 300, 63, 120, [this] { IgnoreBtnClick(); });
    IgnoredBtn = MakeButton(this, p, "Words to I&gnore...", 300, 91, 120, [this] { WordlistBtnClick(0); });

    // Frequencies.
    p = StatsTabSheet;
    MakeLabel(this, p, "&Words && phrases:", 8, 6, 110, 16);
    // The tag does two jobs: it is the key by which the glyph is asked for and the case that
    // OptionBtnClick switches on. Without a glyph the short caption is shown instead.
    auto speed = [&](int32_t tag, const std::string& caption, const std::string& hint, int x) {
        auto* b = new platform::TSpeedButton(this);
        b->SetParent(p);
        b->Tag = tag;
        if (const platform::TImage glyph = OverusedWordsServices().ButtonGlyph(tag); !glyph.IsNull())
            b->SetGlyph(glyph);
        else
            b->SetCaption(caption);
        b->SetHint(hint);
        b->SetBounds(x, 2, 24, 22);
        b->OnClick = [this, tag](platform::TComponent*) { OptionBtnClick(tag); };
        return b;
    };
    SortAZBtn = speed(3930, "AZ", "Sort in alphabetical order", 120);
    Sort90Btn = speed(150340, "90", "Sort by frequency", 144);
    UnwantedToTopBtn = speed(895, "!", "Bring unwanted words to top", 174);
    InflectedBtn = speed(896, "~", "Group inflected forms", 198);
    NumeralsBtn = speed(897, "12", "Report numerals", 222);
    PhrasesBtn = speed(898, "..", "Report phrases", 246);
    WordLstBx = new TWordFreqListBox(this);
    WordLstBx->SetParent(p);
    WordLstBx->SetBounds(8, 26, 240, 112);
    WordLstBx->PlaceScrollBar();
    WordLstBx->OnDrawItem = [this](platform::TDeviceContext& dc, int index, const platform::TRect& rect) {
        DrawRow(dc, index, rect);
    };
    // The add and remove buttons depend on the selected row, so a new selection has to refresh the
    // controls.
    WordLstBx->OnSelect = [this](platform::TComponent*) { UpdateControls(); };
    WordLstBx->OnDblClick = [this](platform::TComponent*) { SelAllBtnClick(); };
    WordLstBxMenu = std::make_unique<platform::TNativeMenu>(platform::TMenuKind::Popup, Widget());
    WordLstBxMenu->Build({{.Text = u"Send to &Clipboard", .Id = kSendToClipboardItem, .Children = {}}});
    WordLstBxMenu->SetOnClick([this](int32_t id) {
        if (id == kSendToClipboardItem)
            SendToClipboardMenuItemClick();
    });
    WordLstBx->OnRightMouseDown = [this](platform::TPaintBox& box, int x, int y) {
        // The hint window lies over the row, so it is taken down before the menu opens there.
        HideRowHint();
        const platform::TPoint at = box.ClientToScreen({x, y});
        WordLstBxMenu->Popup(at.X, at.Y);
    };
    RowHint = std::make_unique<platform::THintWindow>(nullptr);
    RowHint->Color = kInfoBackground;
    RowHint->OnPaint = [this](platform::THintWindow&, platform::TDeviceContext& dc) { PaintRowHint(dc); };
    // The cut-off row is shown in the window's own hint, which can draw the red text and the bold
    // number; the empty string returned leaves the box with no hint text of its own.
    WordLstBx->OnHint = [this](platform::TPaintBox&, int x, int y) {
        UpdateRowHint(x, y);
        return std::u16string();
    };
    WordLstBx->OnMouseLeave = [this](platform::TPaintBox&) { HideRowHint(); };
    AbortedPanel = new platform::TPanel(this);
    AbortedPanel->SetParent(p);
    // Covers the place of the list and its scroll bar together: 240 + 16 = 256 wide.
    // UpdateControls shows either this panel or those two.
    AbortedPanel->SetBounds(8, 26, 256, 112);
    AbortedPanel->SetVisible(false);
    MakeLabel(this, AbortedPanel, "Operation aborted by user.", 40, 30, 190, 16);
    ResumeBtn = MakeButton(this, AbortedPanel, "Resume", 90, 56, 75, [this] { ResumeBtnClick(); });
    PrevOccurBtn = MakeButton(this, p, "&Previous Occurence", 272, 2, 156, [this] { FindWordBtn2Click(false); });
    NextOccurBtn = MakeButton(this, p, "&Next Occurence", 272, 28, 156, [this] { FindWordBtn2Click(true); });
    SelAllBtn = MakeButton(this, p, "Select &All Occurences", 272, 54, 156, [this] { SelAllBtnClick(); });
    UnwantedBtn = MakeButton(this, p, "&Unwanted Words && Phrases...", 272, 88, 156, [this] { UnwantedBtnClick(); });
    AddToUnwantedBtn = MakeButton(this, p, "+", 272, 114, 76, [this] { AddRmvUnwantedBtnClick(true); });
    platform::SetControlHint(*AddToUnwantedBtn, "Add highlighted item to Unwanted Words & Phrases");
    // The caption is the en dash of Windows-1252, serving as a minus sign opposite the "+" button.
    RmvFromUnwantedBtn = MakeButton(this, p, "\x96", 352, 114, 76, [this] { AddRmvUnwantedBtnClick(false); });
    platform::SetControlHint(*RmvFromUnwantedBtn, "Remove highlighted item from Unwanted Words & Phrases");

    // Overlong sentences.
    p = SentTabSheet;
    MakeLabel(this, p, "&Sentences of at least", 8, 14, 118, 16);
    SentSizeEdt = new TUpDownEdit(this);
    SentSizeEdt->SetParent(p);
    SentSizeEdt->SetBounds(126, 10, 46, 22);
    SentSizeEdt->SetNrOfDigitsAfterSeparator(0);
    SentSizeEdt->Increment = 1;
    SentSizeEdt->Min = 2;
    SentSizeEdt->Max = 500;
    SentSizeEdt->AttachUpDown();
    MakeLabel(this, p, "words are overlong", 192, 14, 110, 16);
    SentPrevBtn = MakeButton(this, p, "&Previous", 306, 7, 114, [this] { FindSentBtnClick(false); });
    SentNextBtn = MakeButton(this, p, "&Next", 306, 35, 114, [this] { FindSentBtnClick(true); });

    CloseBtn = MakeButton(this, this, "Close", 446, 28, 75, [this] { Close(); });
    CloseBtn->SetCancel(true);

    MinDistUpDnEdt->SetValue(Opt().MinDistance);
    SentSizeEdt->SetValue(Opt().SentSize);
    SavedLeft = Opt().x;
    SavedTop = Opt().y;
    OnHide = [this](platform::TComponent*) { StorePosition(); };
    UpdateControls();
}

TOverusedWordsForm::~TOverusedWordsForm() = default;

// Gives null both when no document is active and when the hook has not been set, so callers need
// one test.
TDoc* TOverusedWordsForm::ActiveDoc() const {
    return DocShellServices().ActiveDocument ? DocShellServices().ActiveDocument() : nullptr;
}

void TOverusedWordsForm::StorePosition() const {
    // Before the first showing, Left and Top are still the 0, 0 set by the constructor; storing
    // them would overwrite the remembered place. Later, coordinates below zero are stored as 0.
    if (ShowCount == 0)
        return;
    Opt().x = std::max(0, Left());
    Opt().y = std::max(0, Top());
}

void TOverusedWordsForm::Activate(bool active) {
    // The text may have been edited while another window was active, so the counts are brought up
    // to date on return. On leaving, the status bar gets its panels back, because a sentence
    // search may have put it into text mode.
    if (active) {
        RefreshFrequencies(false);
    } else {
        StorePosition();
        if (DocShellServices().SetStatusMode)
            DocShellServices().SetStatusMode(kStatusPanels);
    }
}

void TOverusedWordsForm::PgCtrlChange() { RefreshFrequencies(false); }

// The remembered pair counts only while its document is active and its two ranges are exactly the
// current selection. When the user changes the selection, the pair lapses without being cleared.
bool TOverusedWordsForm::RepetitionShown() const {
    TDoc* doc = ActiveDoc();
    if (!doc || doc != m_shown.Doc || doc->Selection.Count() != 2)
        return false;
    return FragmentsEqual(doc->Selection.Item(0), m_shown.First) && FragmentsEqual(doc->Selection.Item(1), m_shown.Second);
}

// A shown repetition decides first, then the text at the caret. Without a document or a usable
// language the result is 0x409, US English, so the word-list dialogs have a language to work on.
int32_t TOverusedWordsForm::CurrentLanguage() const {
    if (RepetitionShown())
        return m_shown.Language;
    TDoc* doc = ActiveDoc();
    if (!doc)
        return 0x409;
    const int32_t lang = doc->LanguageAt(doc->Caret.Par, doc->Caret.Offset);
    return HasLanguage(lang) ? lang : 0x409;
}

void TOverusedWordsForm::UpdateControls() {
    // Setting the states below can raise click events; while the flag is up, the handlers of the
    // check boxes and option buttons return at once.
    m_updating = true;
    const TOverusedWordsOptions& o = Opt();
    InflectChkBx->SetChecked(o.ReportInflected);
    HomophoneChkBx->SetChecked(o.ReportHomophones);
    InflectBtn->SetEnabled(o.ReportInflected);
    HomophoneBtn->SetEnabled(o.ReportHomophones);
    IgnoreBtn->SetEnabled(RepetitionShown());
    UnwantedToTopBtn->SetDown(o.BringUnwantedToTop);
    InflectedBtn->SetDown(o.GroupInflected);
    NumeralsBtn->SetDown(o.ReportNumerals);
    PhrasesBtn->SetDown(o.ReportPhrases);
    SortAZBtn->SetDown(o.AlphaSort);
    Sort90Btn->SetDown(!o.AlphaSort);
    AbortedPanel->SetVisible(m_aborted);
    WordLstBx->SetVisible(!m_aborted);
    WordLstBx->ScrollBar->SetVisible(!m_aborted);
    // The occurrence buttons need a row list that is neither stopped nor empty; the add and remove
    // buttons also need a selected row, and which of the two is enabled depends on whether that
    // row holds an unwanted word.
    const bool rows = !m_aborted && !m_entries.empty();
    PrevOccurBtn->SetEnabled(rows);
    NextOccurBtn->SetEnabled(rows);
    SelAllBtn->SetEnabled(rows);
    UnwantedBtn->SetEnabled(!m_aborted);
    const int index = WordLstBx->ItemIndex();
    const bool hasRow = rows && index >= 0 && index < static_cast<int>(m_entries.size());
    const bool unwanted = hasRow && RowHasUnwanted(static_cast<size_t>(index));
    AddToUnwantedBtn->SetEnabled(hasRow && !unwanted);
    RmvFromUnwantedBtn->SetEnabled(hasRow && unwanted);
    m_updating = false;
}

void TOverusedWordsForm::KeepResponsive() {
    // Installed as the counting hook in RefreshFrequencies. Handling events in the middle of a
    // count lets the user stop it, but it also means that this window's handlers may run while the
    // count is under way.
    OverusedWordsServices().BeginStoppable();
    platform::ProcessPendingEvents();
}

// --- Repetitions -----------------------------------------------------------------

bool TOverusedWordsForm::ValidSize(TUpDownEdit& edit) {
    // The window may be hidden when a search is started, so it is shown before the error, which
    // belongs to one of its edits.
    if (edit.IsValid())
        return true;
    if (!Showing())
        ShowFloating();
    edit.ShowValidationError();
    return false;
}

// The searches work on the body range and on body positions, so header or footer editing is ended
// before the caret is read.
void TOverusedWordsForm::LeaveHeaderFooter(TDoc& doc) {
    if (doc.IsEditingHeaderFooter())
        doc.ToggleHeaderFooterMode(kNoObject, 0, nullptr);
}

void TOverusedWordsForm::FindWordBtnClick(bool next) {
    // The first word of a pair is stepped forwards or backwards from the start position, while its
    // partner is looked for ahead of it in both directions. The hit nearest in the chosen
    // direction is taken.
    if (!ValidSize(*MinDistUpDnEdt))
        return;
    Opt().MinDistance = MinDistUpDnEdt->Value();
    Opt().ReportInflected = InflectChkBx->Checked();
    TDoc* docPtr = ActiveDoc();
    if (!docPtr)
        return;
    TDoc& doc = *docPtr;
    LeaveHeaderFooter(doc);
    const TFragment body = doc.BodyRange();
    // Going back from a shown pair starts at its first word. Going on starts at the caret, which
    // an earlier hit left on that same word.
    const bool fromShown = !next && RepetitionShown();
    TTextPos pos = fromShown ? doc.Selection.First().Start : doc.Caret;
    // A bare caret in front of a word starts the search with that word.
    bool takeFirst = false;
    if (!fromShown) {
        TTextSpan at;
        doc.WordAt(pos, at);
        if (at.Length > 0 && at.Pos.Par == pos.Par) {
            takeFirst = next && !doc.HasSelection() && at.Pos.Offset == pos.Offset;
            // Example for a word at 0 to 3: a bare caret at 0 takes the word itself, a caret at 1
            // moves on to 3, and a search backwards starts from 0 so that the word before comes
            // next.
            MakeTextPos(pos.Par, next && !takeFirst ? at.Pos.Offset + at.Length : at.Pos.Offset, pos);
        }
    }
    // No return stands between this call and EndSensitiveOperation, so the two stay paired whether
    // or not something is found. An early exit added in between would break that.
    doc.BeginSensitiveOperation();
    bool found = false;
    TWord a, b;
    int32_t lang = 0;
    TTextPos cur = pos;
    while (!found) {
        if (takeFirst) {
            takeFirst = false;
        } else {
            TTextPos step;
            if (next)
                doc.NextWordStart(cur, step);
            else
                doc.PrevWordStart(cur, step);
            // A step that does not move means the text has ended; without this test the loop would
            // not finish. The end of the body itself is already outside.
            if (CompareTextPos(step, cur) == 0 || CompareTextPos(step, body.Start) < 0 ||
                CompareTextPos(step, body.End) >= 0)
                break;
            cur = step;
        }
        const TWord w1 = WordStartingAt(doc, cur);
        // A word that began before the position was met earlier. The test is "less than" because
        // WordOfSpan may move the start forward past an apostrophe. Numerals do not start a
        // repetition but can join one through GrowPhrases.
        if (!w1.Valid() || w1.Start < cur.Offset || w1.Text.empty() || IsNumeral(w1.Text))
            continue;
        lang = doc.LanguageAt(w1.Par, w1.Start + 1);
        if (!HasLanguage(lang))
            continue;
        const TOverusedWords_LangData& d = GetOverusedLangData(lang);
        TTextPos ahead;
        MakeTextPos(w1.Par, w1.Start, ahead);
        int32_t counted = 0;
        // With a distance of 3, the next three words are compared, so a pair with up to two words
        // between its members is reported.
        while (counted < Opt().MinDistance) {
            TTextPos q;
            doc.NextWordStart(ahead, q);
            if (CompareTextPos(q, ahead) <= 0 || CompareTextPos(q, body.End) >= 0)
                break;
            ahead = q;
            const TWord w2 = WordStartingAt(doc, q);
            // Positions inside the first word, or in a word already begun, are passed over without
            // being counted.
            if (!w2.Valid() || w2.Start < q.Offset || (w2.Par == w1.Par && w2.Start < w1.End))
                continue;
            // Counted before the test for empty text, so a span of punctuation also uses up one
            // unit of the distance.
            ++counted;
            if (w2.Text.empty())
                continue;
            if (!SameWordForReport(d, lang, w1.Text, w2.Text) || d.IsIgnoredPair(w1.Text, w2.Text))
                continue;
            a = w1;
            b = w2;
            GrowPhrases(doc, d, lang, a, b);
            // A single pair was checked against the ignored pairs above; a grown phrase is a new
            // pair and gets its own check. If it is ignored, the search goes on with the next word
            // ahead.
            const bool grew = a.Start != w1.Start || a.End != w1.End;
            if (!grew || !d.IsIgnoredPair(a.Text, b.Text)) {
                found = true;
                break;
            }
        }
    }
    if (found) {
        // The first range replaces the selection and the second is added to it, which gives the
        // count of two that RepetitionShown asks for.
        doc.SetSelection(a.Par, a.Start, 0, a.End, a.Par);
        doc.SetSelection(b.Par, b.Start, TDoc::kSelAdd, b.End, b.Par);
        if (!doc.IsHeadless()) {
            TTextPos p2;
            // The caret visits the second word and then the first, scrolling each into view, and
            // stays at the first, where the next search picks up.
            MakeTextPos(b.Par, b.Start, p2);
            doc.PlaceCaret(p2, 0);
            doc.ScrollCaretIntoView(1);
        }
        TTextPos p1;
        MakeTextPos(a.Par, a.Start, p1);
        doc.PlaceCaret(p1, 0);
        if (!doc.IsHeadless())
            doc.ScrollCaretIntoView(1);
        m_shown = {&doc, FragmentOf(a), FragmentOf(b), lang};
        // The selection as set, whatever the caret placing made of it.
        if (doc.Selection.Count() == 2) {
            m_shown.First = doc.Selection.Item(0);
            m_shown.Second = doc.Selection.Item(1);
        }
        if (DocShellServices().InvalidateUI)
            DocShellServices().InvalidateUI();
    }
    doc.EndSensitiveOperation();
    UpdateControls();
    // The message is left out while a browse step is running the search.
    if (!found && !OverusedWordsServices().BrowseStepRunning())
        ShowInfo("No word repetitions.");
}

void TOverusedWordsForm::IgnoreBtnClick() {
    if (!RepetitionShown())
        return;
    TDoc& doc = *m_shown.Doc;
    TOverusedWords_LangData& d = GetOverusedLangData(m_shown.Language);
    std::string first, second;
    TTextSpan span;
    span.Pos = m_shown.First.Start;
    span.Length = m_shown.First.End.Offset - m_shown.First.Start.Offset;
    // The text goes through the same normalising as in the search, so the stored pair has the form
    // that the ignored-pair test is later given.
    first = WordOfSpan(doc, span).Text;
    span.Pos = m_shown.Second.Start;
    // The length is a difference of offsets, which is right because a phrase stays within one
    // paragraph.
    span.Length = m_shown.Second.End.Offset - m_shown.Second.Start.Offset;
    second = WordOfSpan(doc, span).Text;
    const std::string pair = first + "," + second;
    // ListHolds needs a sorted list, hence the sort straight after the insertion; testing first
    // keeps duplicates out.
    if (!d.ListHolds(d.IgnoredPairs, pair)) {
        d.IgnoredPairs.push_back(pair);
        d.SortList(d.IgnoredPairs);
    }
    // Removing the selection makes RepetitionShown false, so the ignore button goes grey and the
    // same pair cannot be added twice.
    doc.PlaceCaret(m_shown.First.Start, TDoc::kCaretClearSelection);
    m_shown = {};
    UpdateControls();
}

void TOverusedWordsForm::WordlistBtnClick(int tag) {
    const int32_t lang = CurrentLanguage();
    TOverusedWords_LangData& d = GetOverusedLangData(lang);
    // A reference into the language's data: the assignment after the dialog changes that data
    // directly, and nothing is written when the dialog is left another way.
    std::vector<std::string>& list = tag == 0 ? d.IgnoredPairs : tag == 1 ? d.CustInflGroups : d.CustHomoGroups;
    static const char* const kCaptions[] = {"Words to ignore: ", "Inflected forms: ", "Homophones: "};
    static const char* const kLabels[] = {"Word to &ignore:", "&Inflected forms:", "&Homophones:"};
    static const char* const kExplanations[] = {
        "Enter word pairs.\rSeparate words with a comma.\r\rExample: problem,problematic",
        "Enter sets of two or more words.\rSeparate words with a comma.\r\rExamples:\rclose,closing\rbad,worse,worst",
        "Enter sets of two or more words.\rSeparate words with a comma.\r\rExamples:\rI,eye\rallusion,elusion,illusion"};
    // The check takes the tag along because pairs and groups differ in the number of words they
    // allow.
    TStrLstEditForm form(list, nullptr, [tag](const std::string& text) { return IsValidWordListEntry(tag, text); });
    form.SetCaption(kCaptions[tag] + LanguageCaption(lang));
    form.MainLbl->SetCaption(kLabels[tag]);
    form.LoadBtn->SetVisible(false);
    form.SaveBtn->SetVisible(false);
    platform::TFontSpec font = form.StrEdt->Font();
    SetFontCharsetForLocale(font, lang);
    form.StrEdt->SetFont(font);
    form.StrLstBx->SetFont(font);
    // The explanation goes under the list; the form grows by its height.
    constexpr int kExplanationHeight = 100;
    std::string explanation = kExplanations[tag];
    // The explanation texts separate lines with carriage returns, while the label is given line
    // feeds.
    std::replace(explanation.begin(), explanation.end(), '\r', '\n');
    MakeLabel(&form, &form, explanation, 8, form.StrLstBx->Top() + form.StrLstBx->Height() + 6, 180,
              kExplanationHeight);
    form.SetHeight(form.Height() + kExplanationHeight);
    form.ButtonRow->CreateButtons();
    if (RunSmallDialog(form) != 1)
        return;
    list = CleanWordListLines(form.Items());
    // Only the ignored pairs are sorted here. The group lists keep the order entered, and the
    // index built next ties words to the number of their line.
    if (tag == 0)
        d.SortList(list);
    d.BuildCustomIndexes();
    // The cached answers on word pairs were given under the old groups and would hide the change.
    d.PairCache.clear();
    UpdateControls();
}

// --- Frequencies -------------------------------------------------------------------

void TOverusedWordsForm::OptionBtnClick(int32_t tag) {
    // The first four options change which rows exist or where they stand and go through a full
    // refresh, which compares them with the values of the last build. The two sort buttons just
    // reorder the rows.
    if (m_updating)
        return;
    TOverusedWordsOptions& o = Opt();
    switch (tag) {
    case 895: o.BringUnwantedToTop = !o.BringUnwantedToTop; break;
    case 896: o.GroupInflected = !o.GroupInflected; break;
    case 897: o.ReportNumerals = !o.ReportNumerals; break;
    case 898: o.ReportPhrases = !o.ReportPhrases; break;
    case 3930:
    case 150340: {
        const bool alpha = tag == 3930;
        const bool changed = alpha != o.AlphaSort;
        o.AlphaSort = alpha;
        // Called even when the order stays the same, so that a click on the sort button already
        // active leaves it pressed.
        UpdateControls();
        if (changed)
            RefreshFrequencies(true);
        return;
    }
    default: return;
    }
    UpdateControls();
    RefreshFrequencies(false);
}

// Turns the frequency list into rows, merging related words when the option is on. The rows come
// out in the order of the list; SortRows arranges them afterwards. m_data and m_language must
// already be set for this list.
void TOverusedWordsForm::BuildGroups(const TWordFrequencyList& list) {
    const TOverusedWordsOptions& o = Opt();
    const TOverusedWords_LangData& d = *m_data;
    struct TItem {
        const TFrequencyEntry* Entry;
        const TWordOccurrence* First;
        bool Shown = true;
    };
    std::vector<TItem> items;
    for (const TFrequencyEntry& e : list.Entries) {
        // An entry without a usable first occurrence cannot be shown or jumped to, so it gets no
        // row.
        if (e.First < 0 || static_cast<size_t>(e.First) >= list.Occurrences.size())
            continue;
        const TWordOccurrence& first = list.Occurrences[static_cast<size_t>(e.First)];
        if ((first.IsNumber && !o.ReportNumerals) || (first.IsPhrase && !o.ReportPhrases))
            continue;
        items.push_back({&e, &first});
    }
    auto copyOccurrences = [&](const TItem& item, std::vector<TWordOccurrence>& out) {
        // The first occurrence of a run carries the count. It is taken as at least 1, and the
        // copying stops at the end of the array should the count reach past it.
        const int32_t count = std::max(1, item.First->Count);
        const size_t start = static_cast<size_t>(item.Entry->First);
        for (size_t k = start; k < start + static_cast<size_t>(count) && k < list.Occurrences.size(); ++k)
            out.push_back(list.Occurrences[k]);
    };
    m_entries.clear();
    m_store.clear();
    auto addEntry = [&](const std::string& text, std::vector<TWordOccurrence> occurrences, bool unwanted) {
        if (occurrences.empty())
            return;
        // Sets the rule the rest of the window relies on: a row points to the first of its
        // occurrences in m_store, and that one carries the count and the unwanted mark. Rows with
        // 3 and 2 occurrences get the starts 0 and 3.
        occurrences[0].Count = static_cast<int32_t>(occurrences.size());
        occurrences[0].Unwanted = unwanted ? 1 : 0;
        m_entries.push_back({text, static_cast<int32_t>(m_store.size())});
        m_store.insert(m_store.end(), occurrences.begin(), occurrences.end());
    };
    if (!o.GroupInflected) {
        for (const TItem& item : items) {
            std::vector<TWordOccurrence> occ;
            copyOccurrences(item, occ);
            addEntry(item.Entry->Text, std::move(occ), item.First->Unwanted);
        }
        return;
    }
    // Every word's related forms: 0 its own group, 1 the built-in one, 2 the rules'.
    struct TForm {
        // Source follows the numbers above. The smaller ones are listed by a group, and 2 is
        // derived by rule, so it is treated with more care when forms are matched.
        std::string Word;
        int32_t Item;
        int Source;
    };
    std::vector<std::vector<TForm>> formsOf(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].First->IsPhrase)
            continue;
        const std::string& word = items[i].Entry->Text;
        std::vector<std::pair<std::string, int32_t>> forms;
        // The user's groups come first, which also puts their words first in the row's title.
        InflectedFormsOf(d, word, static_cast<int32_t>(i), forms, d.CustInflIndex, d.CustInflGroups);
        const size_t custom = forms.size();
        InflectedFormsOf(d, word, static_cast<int32_t>(i), forms, d.InflIndex, d.InflGroups);
        const size_t builtIn = forms.size();
        // The rules are asked when the built-in groups do not know the word, even if a user's
        // group does.
        if (builtIn == custom)
            AddInflectionBaseForms(word, m_language, static_cast<int32_t>(i), forms);
        // The source follows from the position: with custom 2 and builtIn 5, forms 0 and 1 are the
        // user's, 2 to 4 built-in, and those from 5 on would come from the rules.
        for (size_t k = 0; k < forms.size(); ++k)
            formsOf[i].push_back({forms[k].first, static_cast<int32_t>(i), k < custom ? 0 : k < builtIn ? 1 : 2});
    }
    // The words of the list by the language's order, to find a form's entries.
    std::vector<int32_t> byWord(items.size());
    for (size_t i = 0; i < items.size(); ++i)
        byWord[i] = static_cast<int32_t>(i);
    std::stable_sort(byWord.begin(), byWord.end(), [&](int32_t x, int32_t y) {
        return d.Compare(items[static_cast<size_t>(x)].Entry->Text, items[static_cast<size_t>(y)].Entry->Text) < 0;
    });
    auto entriesOf = [&](const std::string& form) {
        // Needs byWord sorted with the same comparison. Letter case is ignored by it, so one form
        // can bring back several entries, which the loop collects.
        auto it = std::lower_bound(byWord.begin(), byWord.end(), form, [&](int32_t x, const std::string& f) {
            return d.Compare(items[static_cast<size_t>(x)].Entry->Text, f) < 0;
        });
        std::vector<int32_t> found;
        for (; it != byWord.end() && d.Compare(items[static_cast<size_t>(*it)].Entry->Text, form) == 0; ++it)
            found.push_back(*it);
        return found;
    };
    std::vector<char> inGroup(items.size(), 0);
    std::vector<std::string> rowsText(items.size());
    std::vector<std::vector<TWordOccurrence>> rowsOcc(items.size());
    std::vector<char> rowsUnwanted(items.size(), 0), rowMade(items.size(), 0);
    // Goes from the end of the list to its start. A word already taken into a group is skipped and
    // makes no row of its own.
    for (size_t n = items.size(); n-- > 0;) {
        if (!items[n].Shown)
            continue;
        if (items[n].First->IsPhrase) {
            copyOccurrences(items[n], rowsOcc[n]);
            rowsText[n] = items[n].Entry->Text;
            rowsUnwanted[n] = items[n].First->Unwanted;
            rowMade[n] = 1;
            continue;
        }
        std::vector<int32_t> members{static_cast<int32_t>(n)};
        // Marks are cleared for each row because group membership is worked out anew from the
        // words still shown.
        std::fill(inGroup.begin(), inGroup.end(), 0);
        inGroup[n] = 1;
        std::vector<std::string> visited;
        std::function<void(int32_t)> gather = [&](int32_t e) {
            const int32_t caseClass = WordCaseClass(items[static_cast<size_t>(e)].Entry->Text, m_language);
            for (const TForm& f : formsOf[static_cast<size_t>(e)]) {
                // A form is followed once per row, so two groups that name each other's words
                // cannot make the recursion run in circles.
                if (std::any_of(visited.begin(), visited.end(), [&](const std::string& v) { return SameWord(d, v, f.Word); }))
                    continue;
                visited.push_back(f.Word);
                for (int32_t j : entriesOf(f.Word)) {
                    const TItem& item = items[static_cast<size_t>(j)];
                    if (!item.Shown || inGroup[static_cast<size_t>(j)] || item.First->IsPhrase)
                        continue;
                    // Forms found by rule join only when their case class equals that of the word
                    // they came from. Forms listed in a group join regardless.
                    if (f.Source == 2 && WordCaseClass(item.Entry->Text, m_language) != caseClass)
                        continue;
                    inGroup[static_cast<size_t>(j)] = 1;
                    members.push_back(j);
                    // Only the user's own groups are followed further, so a word found through one
                    // brings in its own related forms. Built-in and rule forms stop after one
                    // step.
                    if (f.Source == 0)
                        gather(j);
                }
            }
        };
        gather(static_cast<int32_t>(n));
        bool unwanted = false;
        std::vector<TWordOccurrence> occ;
        for (int32_t m : members) {
            copyOccurrences(items[static_cast<size_t>(m)], occ);
            unwanted = unwanted || items[static_cast<size_t>(m)].First->Unwanted;
            if (m != static_cast<int32_t>(n))
                items[static_cast<size_t>(m)].Shown = false;
        }
        // The merged runs are put back into text order, which the walk through the occurrences in
        // FindWordBtn2Click depends on.
        std::stable_sort(occ.begin(), occ.end(), [](const TWordOccurrence& x, const TWordOccurrence& y) {
            return x.Paragraph != y.Paragraph ? x.Paragraph < y.Paragraph : x.Start < y.Start;
        });
        // After the sort, the former first occurrences may stand in the middle. Their old counts
        // and marks are wiped, and addEntry writes new ones to the first.
        for (TWordOccurrence& r : occ) {
            r.Count = 0;
            r.Unwanted = 0;
        }
        std::string title = items[n].Entry->Text;
        if (members.size() > 1) {
            // The group's own words first, in the group's order, then the rest.
            std::vector<std::string> words;
            std::vector<char> used(members.size(), 0);
            // Each member is used once, in the order in which the group lists its words; members
            // known through the rules alone are left for the second part.
            for (const TForm& f : formsOf[n]) {
                if (f.Source == 2)
                    continue;
                for (size_t k = 0; k < members.size(); ++k)
                    if (!used[k] && SameWord(d, items[static_cast<size_t>(members[k])].Entry->Text, f.Word)) {
                        used[k] = 1;
                        words.push_back(items[static_cast<size_t>(members[k])].Entry->Text);
                    }
            }
            std::vector<std::string> rest;
            std::string shortest = items[n].Entry->Text;
            for (size_t k = 0; k < members.size(); ++k) {
                const std::string& w = items[static_cast<size_t>(members[k])].Entry->Text;
                if (w.size() < shortest.size())
                    shortest = w;
                if (!used[k])
                    rest.push_back(w);
            }
            const TLangTables& tables = LangTables((m_language & 0x3FF) | 0x400);
            const uint8_t initial = shortest.empty() ? 0 : tables.ToLower(static_cast<uint8_t>(shortest[0]));
            // Words with the same first letter as the shortest member come first, then shorter
            // ones, then by the language's order. Example: "went", "goes", "go" become "go",
            // "goes", "went".
            std::stable_sort(rest.begin(), rest.end(), [&](const std::string& x, const std::string& y) {
                const bool xi = !x.empty() && tables.ToLower(static_cast<uint8_t>(x[0])) == initial;
                const bool yi = !y.empty() && tables.ToLower(static_cast<uint8_t>(y[0])) == initial;
                if (xi != yi)
                    return xi;
                if (x.size() != y.size())
                    return x.size() < y.size();
                return d.Compare(x, y) < 0;
            });
            words.insert(words.end(), rest.begin(), rest.end());
            title = words.front();
            // The title stops at 256 words; the occurrences of further members are still counted
            // in the row.
            for (size_t k = 1; k < words.size() && k <= 255; ++k)
                title += " / " + words[k];
        }
        rowsText[n] = title;
        rowsOcc[n] = std::move(occ);
        rowsUnwanted[n] = unwanted;
        rowMade[n] = 1;
    }
    // Shown is tested again because a row made earlier in the backward pass may since have been
    // taken into the group of a word nearer the start of the list.
    for (size_t n = 0; n < items.size(); ++n)
        if (rowMade[n] && items[n].Shown)
            addEntry(rowsText[n], std::move(rowsOcc[n]), rowsUnwanted[n]);
}

void TOverusedWordsForm::SortRows() {
    const TOverusedWords_LangData* d = m_data;
    auto row = [&](const TShownEntry& e) -> const TWordOccurrence& { return m_store[static_cast<size_t>(e.First)]; };
    // Without language data there is no alphabetical order to apply, so the rows stay as they are.
    if (Opt().AlphaSort) {
        if (d)
            std::stable_sort(m_entries.begin(), m_entries.end(), [&](const TShownEntry& a, const TShownEntry& b) {
                return d->Compare(a.Text, b.Text) < 0;
            });
    } else {
        std::stable_sort(m_entries.begin(), m_entries.end(), [&](const TShownEntry& a, const TShownEntry& b) {
            // The higher count comes first and equal counts are ordered alphabetically, with a
            // plain byte comparison when no language data is set.
            if (row(a).Count != row(b).Count)
                return row(a).Count > row(b).Count;
            return d ? d->Compare(a.Text, b.Text) < 0 : a.Text < b.Text;
        });
    }
    // Must follow the sorting: a stable partition keeps the order inside both halves. Counts 5, 3
    // and 2 with the 3 unwanted become 3, 5, 2.
    if (Opt().BringUnwantedToTop)
        std::stable_partition(m_entries.begin(), m_entries.end(), [&](const TShownEntry& e) { return row(e).Unwanted; });
}

void TOverusedWordsForm::RefreshFrequencies(bool resortOnly) {
    TDoc* doc = ActiveDoc();
    // On another page, without a document or after a stop, the controls are refreshed and nothing
    // is counted. After a stop this holds until Resume clears the flag.
    if (PgCtrl->ActivePageIndex() != kFrequenciesPage || !doc || m_aborted) {
        UpdateControls();
        return;
    }
    const TOverusedWordsOptions& o = Opt();
    const TWordFrequencyList* list = nullptr;
    if (!resortOnly) {
        OverusedWordsServices().BeginStoppable();
        TSearchHooks& hooks = SearchHooks();
        // The hook is shared with other searches, so the previous one is kept and put back as soon
        // as the count returns, before any of the early exits.
        std::function<void()> previous = hooks.KeepResponsive;
        hooks.KeepResponsive = [this] { KeepResponsive(); };
        list = WordFrequencies(*doc);
        hooks.KeepResponsive = previous;
        const bool stopped = OverusedWordsServices().EndStoppable();
        if (stopped || !list) {
            // A stopped count leaves no rows at all rather than partial numbers. Clearing
            // m_builtDoc keeps the next refresh from taking the old list as still current.
            m_aborted = true;
            m_entries.clear();
            m_store.clear();
            m_builtDoc = nullptr;
            WordLstBx->SetItemCount(0);
            UpdateControls();
            return;
        }
        // If nothing has changed, the rows, selection and scroll position stay untouched. The
        // build count is part of the test because a recount may reuse the same list object.
        if (doc == m_builtDoc && list == m_builtList && WordFrequencyBuildCount(*doc) == m_builtCount &&
            o.BringUnwantedToTop == m_builtUnwantedTop && o.ReportNumerals == m_builtNumerals &&
            o.ReportPhrases == m_builtPhrases && o.GroupInflected == m_builtGrouped) {
            UpdateControls();
            return;
        }
    }
    std::string selected;
    int distance = 0;
    const int index = WordLstBx->ItemIndex();
    if (index >= 0 && index < static_cast<int>(m_entries.size())) {
        // Rows are about to move, so the selection is remembered by its first word and its
        // distance from the top row, not by its index.
        selected = SplitTitle(m_entries[static_cast<size_t>(index)].Text).front();
        distance = index - WordLstBx->TopIndex();
    }
    // While this is set, DrawRow and RowCutOff return early, as m_entries and m_store do not match
    // each other during the rebuild.
    m_building = true;
    if (!resortOnly) {
        // BuildGroups and the comparisons in SortRows read both members, so they are set first. A
        // re-sort keeps the ones from the last build.
        m_language = list->Language;
        m_data = &GetOverusedLangData(m_language);
        BuildGroups(*list);
    }
    SortRows();
    ShowRows(selected, distance);
    m_building = false;
    if (!resortOnly) {
        m_builtDoc = doc;
        m_builtList = list;
        m_builtCount = WordFrequencyBuildCount(*doc);
        m_builtUnwantedTop = o.BringUnwantedToTop;
        m_builtNumerals = o.ReportNumerals;
        m_builtPhrases = o.ReportPhrases;
        m_builtGrouped = o.GroupInflected;
    }
    UpdateControls();
}

void TOverusedWordsForm::ShowRows(const std::string& selectedText, int topDistance) {
    platform::TFontSpec font = WordLstBx->Font();
    font.Name = "Arial";
    SetFontCharsetForLocale(font, m_language);
    WordLstBx->SetFont(font);
    // The count goes first, since the later calls clamp the top row and the selection against it.
    WordLstBx->SetItemCount(static_cast<int>(m_entries.size()));
    int select = m_entries.empty() ? -1 : 0;
    if (!selectedText.empty() && m_data) {
        for (size_t i = 0; i < m_entries.size(); ++i) {
            const std::vector<std::string> words = SplitTitle(m_entries[i].Text);
            // A grouped row matches when one of its words is the remembered one, so the selection
            // follows a word into or out of a group. Without a match the first row is selected.
            if (std::any_of(words.begin(), words.end(),
                            [&](const std::string& w) { return SameWord(*m_data, w, selectedText); })) {
                select = static_cast<int>(i);
                break;
            }
        }
    }
    // The top is set before the selection to keep the row at its old height in the box. A row that
    // was third from the top, distance 2, and is now row 5 gives the top 3.
    WordLstBx->SetTopIndex(select - topDistance);
    WordLstBx->SetItemIndex(select);
}

void TOverusedWordsForm::DrawRow(platform::TDeviceContext& dc, int index, const platform::TRect& rect) {
    // A repaint may come while the rows are being rebuilt or after they have shrunk, so the index
    // is checked before use.
    if (m_building || m_aborted || index < 0 || index >= static_cast<int>(m_entries.size()))
        return;
    const TShownEntry& e = m_entries[static_cast<size_t>(index)];
    const TWordOccurrence& first = m_store[static_cast<size_t>(e.First)];
    const bool selected = index == WordLstBx->ItemIndex();
    dc.FillRect(rect, selected ? 0x6A240A : 0xFFFFFF);
    dc.SetBkMode(platform::TBkMode::Transparent);
    const uint32_t color = first.Unwanted ? kRed : selected ? 0xFFFFFF : 0;
    // Row texts are single-byte strings in the code page of the list's language, so they must be
    // decoded with it before they are measured or drawn.
    const uint32_t codePage = LangTables((m_language & 0x3FF) | 0x400).CodePage();
    const platform::TFontRef bold = RowFont(true);
    const std::u16string number = AnsiToWide(FormatGroupedNumber(first.Count), 1252);
    const int numberWidth = bold->TextWidth(number);
    const int top = rect.Top + (rect.Height() - bold->Metrics().Height) / 2;
    dc.SelectFont(bold);
    dc.SetTextColor(color);
    dc.ExtTextOut(rect.Right - 4 - numberWidth, top, number);
    const platform::TFontRef normal = RowFont(false);
    dc.SelectFont(normal);
    std::u16string text = AnsiToWide(e.Text, codePage);
    // With a width of 240 and a number 20 wide, 240 - 4 - 20 - 4 - 15 = 197 is left for the text.
    // RowCutOff adds up the same parts, so a change here must be made there too, or the hint will
    // not match the shortened rows.
    const int room = rect.Width() - 4 - numberWidth - 4 - 15;
    if (normal->TextWidth(text) > room) {
        // Characters are dropped from the end until the rest fits together with the dots, which
        // take room themselves.
        while (!text.empty() && normal->TextWidth(text + u"...") > room)
            text.pop_back();
        text += u"...";
    }
    dc.ExtTextOut(rect.Left + 4, top, text);
}

// Tells whether DrawRow would shorten the row. It accepts -1 and other indexes outside the list
// and answers false for them.
bool TOverusedWordsForm::RowCutOff(int index) const {
    if (m_building || m_aborted || index < 0 || index >= static_cast<int>(m_entries.size()))
        return false;
    const TShownEntry& e = m_entries[static_cast<size_t>(index)];
    const uint32_t codePage = LangTables((m_language & 0x3FF) | 0x400).CodePage();
    const int needed = kRowInset + RowFont(false)->TextWidth(AnsiToWide(e.Text, codePage)) +
                       RowFont(true)->TextWidth(
                           AnsiToWide(FormatGroupedNumber(m_store[static_cast<size_t>(e.First)].Count), 1252)) +
                       kRowInset + kRowSpare;
    return needed > WordLstBx->ClientWidth();
}

void TOverusedWordsForm::UpdateRowHint(int, int y) {
    const int index = WordLstBx->ItemAt(y);
    if (!RowCutOff(index)) {
        HideRowHint();
        return;
    }
    const TShownEntry& e = m_entries[static_cast<size_t>(index)];
    const uint32_t codePage = LangTables((m_language & 0x3FF) | 0x400).CodePage();
    const int width = RowFont(false)->TextWidth(AnsiToWide(e.Text, codePage)) +
                      RowFont(true)->TextWidth(
                          AnsiToWide(FormatGroupedNumber(m_store[static_cast<size_t>(e.First)].Count), 1252)) +
                      kRowSpare + 2 * kRowInset;
    // The hint is laid exactly over the row, starting at the box's left edge and as high as the
    // row, but wide enough for the whole text.
    const int top = (index - WordLstBx->TopIndex()) * WordLstBx->ItemHeight();
    const platform::TPoint at = WordLstBx->ClientToScreen({0, top});
    // Set before the repaint, because PaintRowHint takes its row from this index.
    RowHintIndex = index;
    RowHint->SetBounds(at.X, at.Y, width, WordLstBx->ItemHeight());
    RowHint->Repaint();
    RowHint->ShowNoActivate();
}

void TOverusedWordsForm::HideRowHint() {
    // The index is reset even if the hint window does not exist, so a later paint finds no row.
    RowHintIndex = -1;
    if (RowHint)
        RowHint->Hide();
}

void TOverusedWordsForm::PaintRowHint(platform::TDeviceContext& dc) {
    // The list may have become shorter while the hint was up, so its index is checked again at
    // painting time.
    if (RowHintIndex < 0 || RowHintIndex >= static_cast<int>(m_entries.size()))
        return;
    const TShownEntry& e = m_entries[static_cast<size_t>(RowHintIndex)];
    const TWordOccurrence& first = m_store[static_cast<size_t>(e.First)];
    const uint32_t codePage = LangTables((m_language & 0x3FF) | 0x400).CodePage();
    const platform::TFontRef bold = RowFont(true), normal = RowFont(false);
    const std::u16string number = AnsiToWide(FormatGroupedNumber(first.Count), 1252);
    const int top = (dc.Height() - bold->Metrics().Height) / 2;
    dc.SetBkMode(platform::TBkMode::Transparent);
    dc.SetTextColor(first.Unwanted ? kRed : kInfoText);
    dc.SelectFont(normal);
    dc.ExtTextOut(kRowInset, top, AnsiToWide(e.Text, codePage));
    dc.SelectFont(bold);
    dc.ExtTextOut(dc.Width() - kRowInset - bold->TextWidth(number), top, number);
}

std::vector<TOverusedWordsForm::TRow> TOverusedWordsForm::Rows() const {
    std::vector<TRow> rows;
    for (const TShownEntry& e : m_entries) {
        // Count and mark are read from the first occurrence of the row's run, the one place where
        // they are kept.
        const TWordOccurrence& first = m_store[static_cast<size_t>(e.First)];
        rows.push_back({e.Text, first.Count, first.Unwanted != 0});
    }
    return rows;
}

std::string TOverusedWordsForm::RowsAsText() const {
    std::string text;
    for (const TRow& row : Rows()) {
        // Rows are separated by line breaks with none after the last, and word and number by a
        // tab. The bytes are still in the code page of the list's language.
        if (!text.empty())
            text += "\r\n";
        text += row.Text + "\t" + FormatGroupedNumber(row.Count);
    }
    return text;
}

void TOverusedWordsForm::SendToClipboardMenuItemClick() {
    const uint32_t codePage = LangTables((m_language & 0x3FF) | 0x400).CodePage();
    // The list's bytes are decoded with their own code page and passed on as UTF-8; handing them
    // over unchanged would garble accented letters.
    platform::SetClipboardText(WideToUtf8(AnsiToWide(RowsAsText(), codePage)));
}

std::vector<std::string> TOverusedWordsForm::RowWords(size_t row) const {
    // A row number out of range gives no words, so RowHasUnwanted then answers false.
    return row < m_entries.size() ? SplitTitle(m_entries[row].Text) : std::vector<std::string>{};
}

// Asks the current unwanted list, not the mark stored with the row. For a grouped row, one
// unwanted word among its forms is enough.
bool TOverusedWordsForm::RowHasUnwanted(size_t row) const {
    if (!m_data)
        return false;
    for (const std::string& w : RowWords(row))
        if (m_data->IsUnwanted(w))
            return true;
    return false;
}

void TOverusedWordsForm::ResumeBtnClick() {
    // Has to be cleared first: RefreshFrequencies returns without counting while it is set.
    m_aborted = false;
    RefreshFrequencies(false);
}

void TOverusedWordsForm::ForgetDocument(TDoc& doc) {
    // Called when a document is destroyed. The kept pointers would otherwise dangle, and a new
    // document at the same address could pass for the old one in the comparisons.
    if (m_builtDoc == &doc) {
        m_builtDoc = nullptr;
        m_builtList = nullptr;
        m_entries.clear();
        m_store.clear();
        WordLstBx->SetItemCount(0);
    }
    if (m_shown.Doc == &doc)
        m_shown = {};
}

const TOverusedWordsForm::TShownEntry* TOverusedWordsForm::SelectedEntry(TDoc& doc) {
    // Rows of another document, or of an older text, are counted afresh.
    RefreshFrequencies(false);
    // The pointer returned leads into m_entries and holds until the rows change next. It is null
    // when the rows shown belong to another document, as after a refresh that was skipped or
    // stopped.
    const int index = WordLstBx->ItemIndex();
    if (&doc != m_builtDoc || index < 0 || index >= static_cast<int>(m_entries.size()))
        return nullptr;
    return &m_entries[static_cast<size_t>(index)];
}

namespace {

// Stored positions are checked against the present paragraphs before they are selected, so an
// occurrence that no longer lies within the text is passed over.
bool OccurrenceFits(const TDoc& doc, const TWordOccurrence& o) {
    return o.Paragraph >= 0 && o.Paragraph < doc.ParCount() && o.Start >= 0 && o.Start <= o.End &&
           o.End <= doc.Par(o.Paragraph).CharCount();
}

} // namespace

void TOverusedWordsForm::FindWordBtn2Click(bool next) {
    TDoc* doc = ActiveDoc();
    if (!doc)
        return;
    LeaveHeaderFooter(*doc);
    const TShownEntry* entry = SelectedEntry(*doc);
    if (!entry)
        return;
    const TShownEntry& e = *entry;
    const int32_t count = m_store[static_cast<size_t>(e.First)].Count;
    const TTextPos caret = doc->Caret;
    const TWordOccurrence* chosen = nullptr;
    // Relies on the occurrences being in text order: forwards, the first one past the caret ends
    // the loop; backwards, the last one before the caret remains.
    for (int32_t k = 0; k < count; ++k) {
        const TWordOccurrence& o = m_store[static_cast<size_t>(e.First + k)];
        TTextPos at;
        MakeTextPos(o.Paragraph, o.Start, at);
        const int c = CompareTextPos(at, caret);
        if (next && c > 0) {
            chosen = &o;
            break;
        }
        if (!next && c < 0)
            chosen = &o;
    }
    // Wraps round at the ends. With occurrences at 2, 8 and 15 and the caret at 15, Next goes to
    // 2; with the caret at 2, Previous goes to 15.
    if (!chosen)
        chosen = &m_store[static_cast<size_t>(e.First + (next ? 0 : count - 1))];
    if (!OccurrenceFits(*doc, *chosen))
        return;
    doc->SetSelection(chosen->Paragraph, chosen->Start, 0, chosen->End, chosen->Paragraph);
    TTextPos start;
    MakeTextPos(chosen->Paragraph, chosen->Start, start);
    // The caret is left at the start of the occurrence. As the comparison is strict, the next
    // click moves on instead of finding the same one again.
    doc->PlaceCaret(start, 0);
    if (!doc->IsHeadless())
        doc->ScrollCaretIntoView(1);
}

void TOverusedWordsForm::SelAllBtnClick() {
    TDoc* doc = ActiveDoc();
    if (!doc)
        return;
    LeaveHeaderFooter(*doc);
    const TShownEntry* entry = SelectedEntry(*doc);
    if (!entry)
        return;
    const TShownEntry& e = *entry;
    const int32_t count = m_store[static_cast<size_t>(e.First)].Count;
    bool first = true;
    for (int32_t k = 0; k < count; ++k) {
        const TWordOccurrence& o = m_store[static_cast<size_t>(e.First + k)];
        if (!OccurrenceFits(*doc, o))
            continue;
        // The first fitting occurrence replaces the old selection and the others are added with
        // the refresh held back; formats and interface are updated once after the loop.
        doc->SetSelection(o.Paragraph, o.Start, first ? 0 : TDoc::kSelAdd | TDoc::kSelNoUIRefresh, o.End, o.Paragraph);
        first = false;
    }
    if (!doc->IsHeadless())
        doc->ScrollCaretIntoView(count > 1 ? 2 : 1);
    doc->UpdateSelectionFormats();
    if (DocShellServices().InvalidateUI)
        DocShellServices().InvalidateUI();
}

void TOverusedWordsForm::UnwantedBtnClick() {
    // The list belongs to the language of the rows shown; the language at the caret is used when
    // nothing has been counted yet.
    const int32_t lang = m_data ? m_language : CurrentLanguage();
    TOverusedWords_LangData& d = GetOverusedLangData(lang);
    TStrLstEditForm form(d.UnwantedWords, nullptr, nullptr);
    form.SetCaption("Unwanted words: " + LanguageCaption(lang));
    form.MainLbl->SetCaption("&Unwanted words && phrases:");
    form.LoadBtn->SetVisible(false);
    form.SaveBtn->SetVisible(false);
    if (RunSmallDialog(form) != 1)
        return;
    d.UnwantedWords = form.Items();
    // IsUnwanted and the insertion in AddRmvUnwantedBtnClick search this list by halving, so it
    // must be sorted before it is used again.
    d.SortList(d.UnwantedWords);
    // The marks are set while counting, so the lists are declared out of date first; the refresh
    // would otherwise keep the present rows.
    MarkAllWordFrequenciesStale();
    RefreshFrequencies(false);
}

void TOverusedWordsForm::AddRmvUnwantedBtnClick(bool add) {
    const int index = WordLstBx->ItemIndex();
    if (!m_data || index < 0 || index >= static_cast<int>(m_entries.size()))
        return;
    TOverusedWords_LangData& d = *m_data;
    // A grouped row adds or removes each of its words, so the whole row changes its state at once.
    const std::vector<std::string> words = RowWords(static_cast<size_t>(index));
    for (const std::string& w : words) {
        // The same search finds the word and the place to insert it, which keeps the list sorted
        // without another sort. Words already there, or already gone, are left alone.
        auto it = std::lower_bound(d.UnwantedWords.begin(), d.UnwantedWords.end(), w,
                                   [&](const std::string& a, const std::string& b) { return d.Compare(a, b) < 0; });
        const bool held = it != d.UnwantedWords.end() && d.Compare(*it, w) == 0;
        if (add && !held)
            d.UnwantedWords.insert(it, w);
        else if (!add && held)
            d.UnwantedWords.erase(it);
    }
    // The counts stay as they are; only the marks change.
    ForEachWordFrequencyList([&](TWordFrequencyList& list) {
        // Runs from the end because entries may be erased on the way, which would shift the ones
        // still to come.
        for (size_t k = list.Entries.size(); k-- > 0;) {
            TFrequencyEntry& e = list.Entries[k];
            if (!std::any_of(words.begin(), words.end(), [&](const std::string& w) { return SameWord(d, w, e.Text); }))
                continue;
            if (e.First < 0 || static_cast<size_t>(e.First) >= list.Occurrences.size())
                continue;
            TWordOccurrence& first = list.Occurrences[static_cast<size_t>(e.First)];
            first.Unwanted = add ? 1 : 0;
            // A phrase that occurs just once leaves the list together with its unwanted mark; one
            // that occurs more often stays as an ordinary entry.
            if (!add && first.IsPhrase && first.Count == 1)
                list.Entries.erase(list.Entries.begin() + static_cast<std::ptrdiff_t>(k));
        }
    });
    // The row holds its own copy of the occurrences, so the mark is changed here as well as in the
    // frequency lists.
    TWordOccurrence& shown = m_store[static_cast<size_t>(m_entries[static_cast<size_t>(index)].First)];
    shown.Unwanted = add ? 1 : 0;
    if (!add && shown.IsPhrase && shown.Count == 1) {
        m_entries.erase(m_entries.begin() + index);
        WordLstBx->SetItemCount(static_cast<int>(m_entries.size()));
    }
    // A re-sort is enough: it moves the row to its new place among the unwanted ones without a
    // recount.
    RefreshFrequencies(true);
}

// --- Overlong sentences ------------------------------------------------------------

void TOverusedWordsForm::FindSentBtnClick(bool next) {
    // Walks through the body one sentence at a time, counts the words of each and stops at the
    // first that reaches the limit. Between sentences, and where none is found, it moves character
    // by character.
    if (!ValidSize(*SentSizeEdt))
        return;
    Opt().SentSize = SentSizeEdt->Value();
    TDoc* docPtr = ActiveDoc();
    if (!docPtr)
        return;
    TDoc& doc = *docPtr;
    LeaveHeaderFooter(doc);
    const TFragment body = doc.BodyRange();
    const bool selection = doc.HasSelection();
    const TTextPos from = selection ? doc.Selection.First().Start : doc.Caret;
    TFragment sentence;
    doc.SentenceAt(from, sentence);
    TTextPos pos = doc.Caret;
    // The sentence at the start position is normally skipped, so that a repeated search moves on
    // from the one just shown. The exception is a search forwards from a bare caret at or before a
    // sentence's start: that sentence is examined too.
    if (!IsFragmentEmpty(sentence) && !(!selection && next && CompareTextPos(sentence.Start, doc.Caret) >= 0)) {
        pos = next ? sentence.End : sentence.Start;
        if (!next && !doc.PrevCharPos(pos.Par, pos.Offset))
            pos = body.Start;
    }
    // One character on, across paragraph ends, within the body; false at its edge.
    auto step = [&](TTextPos& p) {
        if (next) {
            // In a paragraph of 10 characters, a step on from offset 8 moves to the start of the
            // next paragraph, as offset 9 is the last one; a step back from offset 0 lands on the
            // last character of the paragraph before.
            if (p.Offset + 1 >= doc.Par(p.Par).CharCount()) {
                if (p.Par >= body.End.Par)
                    return false;
                MakeTextPos(p.Par + 1, 0, p);
            } else {
                ++p.Offset;
            }
        } else {
            if (p.Offset <= 0) {
                if (p.Par <= body.Start.Par)
                    return false;
                MakeTextPos(p.Par - 1, std::max(0, doc.Par(p.Par - 1).CharCount() - 1), p);
            } else {
                --p.Offset;
            }
        }
        return CompareTextPos(p, body.Start) >= 0 && CompareTextPos(p, body.End) <= 0;
    };
    bool found = false;
    int32_t words = 0;
    while (CompareTextPos(pos, body.Start) >= 0 && CompareTextPos(pos, body.End) < 0) {
        doc.SentenceAt(pos, sentence);
        // The sentence must lie in the search direction: forwards it has to end past the position,
        // backwards it has to begin at or before it. Otherwise the position moves one character
        // and asks again.
        const bool holds = !IsFragmentEmpty(sentence) &&
                           (next ? CompareTextPos(sentence.End, pos) > 0 : CompareTextPos(sentence.Start, pos) <= 0);
        if (!holds) {
            if (!step(pos))
                break;
            continue;
        }
        words = CountStatistics(doc, sentence).Words;
        // The limit itself counts as overlong, matching the "at least" on the page.
        if (words >= Opt().SentSize) {
            found = true;
            break;
        }
        TTextPos jump = next ? sentence.End : sentence.Start;
        if (next) {
            if (CompareTextPos(jump, pos) <= 0 && !step(jump))
                break;
            // The sentence's end may be a paragraph's end mark.
            if (jump.Offset >= doc.Par(jump.Par).CharCount() - 1 && CompareTextPos(jump, pos) > 0) {
                // Steps over the paragraph's last position, so that the next lookup falls into the
                // following paragraph.
                pos = jump;
                if (!step(pos))
                    break;
                continue;
            }
        } else if (!step(jump)) {
            break;
        }
        pos = jump;
    }
    if (found) {
        doc.SetSelection(sentence.Start.Par, sentence.Start.Offset, 0, sentence.End.Offset, sentence.End.Par);
        if (!doc.IsHeadless()) {
            // The caret goes to the end and then to the start, so that a long sentence is scrolled
            // into view at both places and the view finishes at its beginning.
            doc.PlaceCaret(sentence.End, 0);
            doc.ScrollCaretIntoView(1);
        }
        doc.PlaceCaret(sentence.Start, 0);
        if (!doc.IsHeadless())
            doc.ScrollCaretIntoView(1);
        if (DocShellServices().InvalidateUI)
            DocShellServices().InvalidateUI();
        // The mode is switched before the text is set. It stays until the window is deactivated,
        // when Activate brings the panels back.
        if (DocShellServices().SetStatusMode)
            DocShellServices().SetStatusMode(kStatusText);
        if (DocShellServices().SetStatusText)
            DocShellServices().SetStatusText("Words in sentence: " + std::to_string(words));
    } else if (!OverusedWordsServices().BrowseStepRunning()) {
        ShowInfo("No overlong sentences.");
    }
}

// --- The one window ------------------------------------------------------------------

TOverusedWordsForm* OverusedWordsForm() { return FormHolder().get(); }

TOverusedWordsForm& ShowOverusedWordsForm() {
    // The static initialiser registers the observer once for the whole run. It looks the window up
    // at each call, so it keeps working after the window has been freed and made again.
    static const bool observing = [] {
        TDoc::AddDestroyObserver([](TDoc& doc) {
            if (TOverusedWordsForm* form = OverusedWordsForm())
                form->ForgetDocument(doc);
        });
        return true;
    }();
    (void)observing;
    // Creates the window on first use and brings its controls up to date; making it visible is
    // left to the caller.
    if (!FormHolder())
        FormHolder() = std::make_unique<TOverusedWordsForm>();
    FormHolder()->UpdateControls();
    return *FormHolder();
}

void FreeOverusedWordsForm() {
    // The position is stored before the window goes, because its destructor does not do that.
    if (FormHolder())
        FormHolder()->StorePosition();
    FormHolder().reset();
}
