/*
 * Runs the AutoCorrect rules over existing text, word by word, and can let the user decide on a
 * change. RunParagraph picks the offsets and rule kinds, RunKindAt carries out one kind as a real
 * edit, and Decide settles its fate from earlier answers or by asking in the decision window. A
 * change is thus in the document before the question is put, and a rejection is an Undo.
 * AutoCorrectDocument asks and covers the main text, while AutoCorrectRange accepts everything
 * within a span. The engine's shared report describes the latest change, so it must be read before
 * the next rule runs.
 */
#include "language/AutocorrectRun.h"

#include "document/DocFlags.h"
#include "document/Document.h"
#include "document/ParStream.h"
#include "editing/EditOperations.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "document/DocWindowServices.h"
#include "foundation/base/Constants.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/FormBase.h"
#include "foundation/ui/MessageBoxes.h"
#include "language/AutocorrectData.h"
#include "language/AutocorrectEngine.h"
#include "language/AutocorrectManager.h"
#include "language/AutocorrectDialogs.h"
#include "language/Collation.h"
#include "language/LanguageDialogServices.h"
#include "platform/Clock.h"
#include "platform/Controls.h"
#include "platform/EventLoopHooks.h"
#include "platform/MessageDialog.h"
#include "platform/Toolbar.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr uint64_t kBlinkMilliseconds = 200;
// The commands whose toolbar pictures the window's two small buttons show.
constexpr int32_t kAddExceptionCommand = 12170, kOptionsCommand = 640;

// Indexed by kind, so the order must follow TAutocorrectKind. The last three are empty because
// AutocorrectReportText takes those captions from the language's own flags entry.
const char* const kKindTexts[kAutocorrectKindCount] = {
    "Replace\r\"%s\" with\r\"%s\"",
    "Correct two initial capitals",
    "Correct accidental use of CAPS LOCK key",
    "Capitalize first letter of sentence",
    "\"Straight\" quote\rReplace with %s quote",
    "Spare space(s) or tab(s) - Remove",
    "Add missing space(s)",
    "Replace ordinary space\rwith nonbreaking space",
    "Ordinal - Format abbreviation with superscript",
    "Fraction - Format with super/sub script (\xC2\xBD)",
    "Format hyperlink",
    "Replace manual bulleting or numbering with automatic",
    "", "", ""};

// The non-modal window that shows one change and takes the decision.
class TAutocorrectForm : public TFormEx {
public:
    TAutocorrectForm() : TFormEx(nullptr) {
        SetCaption("AutoCorrect");
        SetWidth(360);
        SetHeight(200);
        auto* heading = new platform::TLabel(this);
        heading->SetParent(this);
        heading->SetCaption("Suggested correction:");
        heading->SetBounds(10, 8, 250, 16);
        Correct2Lbl = new platform::TLabel(this);
        Correct2Lbl->SetParent(this);
        Correct2Lbl->SetWordWrap(true);
        Correct2Lbl->SetBounds(10, 28, 270, 60);
        // The report quotes the user's text: a face that has its characters.
        platform::TFontSpec font = Correct2Lbl->Font();
        font.Name = FontManager().FindFamily("Arial Unicode MS") >= 0 ? "Arial Unicode MS" : "Arial";
        font.Style |= 1;
        Correct2Lbl->SetFont(font);
        auto speed = [this](int y, int32_t command, const char* caption) {
            auto* b = new platform::TSpeedButton(this);
            b->SetParent(this);
            b->SetBounds(320, y, 28, 26);
            if (const platform::TImage glyph = LanguageDialogServices().ButtonGlyph(command); !glyph.IsNull())
                b->SetGlyph(glyph);
            else
                b->SetCaption(caption);
            return b;
        };
        AddExceptSpdBtn = speed(28, kAddExceptionCommand, "+");
        AddExceptSpdBtn->OnClick = [this](platform::TComponent*) { AddExceptSpdBtnClick(); };
        OptSpdBtn = speed(58, kOptionsCommand, "...");
        OptSpdBtn->SetHint("Options");
        OptSpdBtn->OnClick = [this](platform::TComponent*) { OptionsSpdBtnClick(); };
        const char* const captions[] = {"&Accept", "Accept A&ll", "A&utoCorrect All", "&Reject", "R&eject All",
                                        "Cancel"};
        platform::TButton** buttons[] = {&AcceptBtn, &AcceptAllBtn, &AutoCorrAllBtn, &RejectBtn, &RejectAllBtn,
                                         &CancelBtn};
        for (int i = 0; i < 6; ++i) {
            platform::TButton* b = new platform::TButton(this);
            b->SetParent(this);
            b->SetCaption(captions[i]);
            b->SetBounds(10 + (i % 3) * 115, 96 + (i / 3) * 30, 110, 24);
            // The tags 1 to 6 are stored as the decision itself, so the button order must match
            // the decision constants from kAcAccept to kAcCancel.
            const uint8_t tag = static_cast<uint8_t>(i + 1);
            b->OnClick = [this, tag](platform::TComponent*) { BtnClick(tag); };
            *buttons[i] = b;
        }
        CancelBtn->SetCancel(true);
        // Below the text being corrected, as the Spelling dialog.
        FormServices().PlaceFormAtBottom(*this, true);
    }

    void BtnClick(uint8_t tag) { Result = tag; }
    // The change shows for six ticks and is taken back for the seventh, so
    // the eye finds it in the document.
    void BlinkTick() {
        if (!BlinkDoc)
            return;
        // The counter runs from 1 to 6 and then to 0: at 6 the change is undone, one tick later it
        // is redone. When Undo is not possible BlinkUndone stays false, so no Redo follows.
        BlinkCounter = (BlinkCounter + 1) % kBlinkTicks;
        if (BlinkCounter == kBlinkTicks - 1 && !BlinkUndone && CanUndo(*BlinkDoc)) {
            Undo(*BlinkDoc);
            BlinkUndone = true;
        } else if (BlinkCounter == 0 && BlinkUndone) {
            Redo(*BlinkDoc);
            BlinkUndone = false;
        }
    }
    // Leaves the change in the document whatever the phase of the blink. RunKindAt counts on this:
    // its Undo for a rejection would otherwise hit the step before the change.
    void StopBlinking() {
        if (BlinkDoc && BlinkUndone)
            Redo(*BlinkDoc);
        BlinkUndone = false;
        BlinkCounter = 0;
        BlinkDoc = nullptr;
    }
    void FormClose() { Result = kAcCancel; }
    // The options of the window's language; the main window's status line
    // comes back as it was.
    void OptionsSpdBtnClick() {
        DocShellServices().PushStatus();
        ShowAutocorrectOptions(LanguageId);
        DocShellServices().PopStatus();
    }
    // The word joins the language's other exceptions and the change is taken back.
    void AddExceptSpdBtnClick() {
        if (Word.empty())
            return;
        TAutocorrectLangOptions& options = AutocorrectManager().LangOptions(LanguageId);
        std::string word8;
        WideToAnsi(Word, AutocorrectTables(options).CodePage(), word8);
        // A word already listed in other case is not added twice. A new one goes at the end, so
        // the list has to be sorted again.
        if (!ListHoldsNoCase(options, options.OtherEx, word8)) {
            options.OtherEx.push_back(word8);
            SortExceptionList(options, options.OtherEx);
        }
        // Going through the button gives the waiting loop an ordinary kAcReject: this one change
        // is undone and no decision is remembered for later ones.
        RejectBtn->Click();
    }

    platform::TLabel* Correct2Lbl;
    platform::TSpeedButton *AddExceptSpdBtn, *OptSpdBtn;
    platform::TButton *AcceptBtn, *AcceptAllBtn, *AutoCorrAllBtn, *RejectBtn, *RejectAllBtn, *CancelBtn;
    int32_t LanguageId = 0;
    std::u16string Word;
    uint8_t Result = kAcNoDecision;
    TDoc* BlinkDoc = nullptr;
    int32_t BlinkCounter = 0;
    bool BlinkUndone = false;

    static constexpr int32_t kBlinkTicks = 7;
};

std::unique_ptr<TAutocorrectForm>& DecisionWindow() {
    static std::unique_ptr<TAutocorrectForm> window;
    return window;
}

// The report texts are source literals; what they name is exact text.
std::u16string FormatReport(const char* format, const std::u16string& a, const std::u16string& b = {}) {
    std::u16string text = Utf8ToWide(format);
    size_t at = 0;
    for (const std::u16string* arg : {&a, &b}) {
        at = text.find(u"%s", at);
        if (at == std::u16string::npos)
            break;
        text.replace(at, 2, *arg);
        // Goes on past the inserted text, so a %s within the user's own text is not taken for the
        // next placeholder.
        at += arg->size();
    }
    return text;
}

std::string Printf(const char* format, const std::string& a, const std::string& b = std::string()) {
    std::vector<char> buffer(format ? std::strlen(format) + a.size() + b.size() + 16 : 1);
    std::snprintf(buffer.data(), buffer.size(), format, a.c_str(), b.c_str());
    return buffer.data();
}

const char* QuoteStyleName(uint8_t style) {
    // The literals are split because a hex escape takes in every hex digit that follows it: the c
    // of "curly" would join the 9C before it.
    static const char* const kNames[] = {"\xE2\x80\x9C" "curly" "\xE2\x80\x9D", "\xC2\xAB" "French" "\xC2\xBB",
                                         "\xE2\x80\x9E" "German" "\xE2\x80\x9C",
                                         "\xC2\xBB" "German guillemets" "\xC2\xAB"};
    return kNames[style & 3];
}

// One run over paragraphs or a span: the decisions and the count.
struct TRunContext {
    TDoc& Doc;
    bool Ask = true;          // false: a range run accepts everything
    bool AutoAccept = false;  // "A&utoCorrect All"
    bool Stopped = false;
    // Counts accepted changes; from the second on, RunKindAt joins each to the one before.
    int32_t Changes = 0;
};

// The offset behind the last character of text. A closing paragraph mark or section break is not
// counted, so "abc" with its mark gives 3; a paragraph without one gives its full length.
int32_t ParEnd(TDoc& doc, int32_t par) {
    TPar& p = doc.Par(par);
    const int32_t n = p.CharCount();
    const uint8_t* t = p.PlainText().Data();
    return n > 0 && (t[n - 1] == kCodeParEnd || t[n - 1] == kCodeSectionBreak) ? n - 1 : n;
}

// The end of the word (or link) at the offset, apostrophes as separators.
int32_t WordEndAt(TDoc& doc, int32_t par, int32_t offset) {
    const uint8_t* t = doc.Par(par).PlainText().Data();
    const int32_t end = ParEnd(doc, par);
    TTextSpan link;
    TTextPos pos;
    MakeTextPos(par, offset, pos);
    doc.LinkAt(pos, link);
    // A link that covers the offset counts as one word, so separators inside its text do not end
    // it.
    if (link.Length > 0 && link.Pos.Par == par && link.Pos.Offset <= offset)
        return std::min(end, link.Pos.Offset + link.Length);
    int32_t k = offset;
    while (k < end && !IsAutocorrectSeparator(t[k], true))
        ++k;
    return k;
}

// Settles the change just made, with earlier answers taking precedence over a new question.
// Replacements are remembered by key within a language, the other kinds by kind alone, so Accept
// All on one replaced word does not accept the others.
uint8_t Decide(TRunContext& run, int32_t kind, int32_t language) {
    TAutocorrectLangOptions& options = AutocorrectManager().LangOptions(language);
    const TAutocorrectAt_Report& report = AutocorrectReport();
    const auto keyDecision = [&]() -> uint8_t {
        auto it = options.RunDecisions.find(report.Key);
        return it == options.RunDecisions.end() ? 0 : it->second;
    };
    if (!run.Ask)
        return kAcAccept;
    // AutoCorrect All does not overrule an earlier Reject All: a key or kind whose state is 2 is
    // still rejected.
    if (run.AutoAccept) {
        if (kind == kAcReplaceText)
            return keyDecision() == 2 ? kAcReject : kAcAccept;
        return AutocorrectRunState(kind) == 2 ? kAcReject : kAcAccept;
    }
    if (kind == kAcReplaceText && keyDecision() != 0)
        return keyDecision() == 1 ? kAcAccept : kAcReject;
    if (AutocorrectRunState(kind) == 1)
        return kAcAccept;
    if (AutocorrectRunState(kind) == 2)
        return kAcReject;
    const TAutocorrectLangOptions& o = options;
    return AskAutocorrectDecision(AutocorrectReportText(kind, language), report.Word, o.Language, false, &run.Doc);
}

// Applies one kind at the offset; false when the run stops.
bool RunKindAt(TRunContext& run, int32_t par, int32_t& offset, int32_t kind) {
    TDoc& doc = run.Doc;
    TTextPos pos;
    MakeTextPos(par, offset, pos);
    const int32_t language = doc.LanguageAt(par, std::min(offset, ParEnd(doc, par)));
    doc.PushFlags(kFlagPlainInsert);
    ExecuteCommand(doc, TAutoCorrectOptionArgs{&pos, static_cast<uint8_t>(kind)});
    doc.PopFlags();
    // Without a committed operation the rule changed nothing, so there is nothing to decide or
    // undo and the run goes on.
    if (!doc.Flag(kFlagOperationCommitted))
        return true;
    TAutocorrectLangOptions& options = AutocorrectManager().LangOptions(language);
    const uint8_t decision = Decide(run, kind, language);
    const TAutocorrectAt_Report report = AutocorrectReport();
    switch (decision) {
    case kAcAccept:
    case kAcAcceptAll:
    case kAcAutoCorrectAll:
        if (decision == kAcAcceptAll) {
            if (kind == kAcReplaceText)
                options.RunDecisions[report.Key] = 1;
            else
                AutocorrectRunState(kind) = 1;
        }
        if (decision == kAcAutoCorrectAll) {
            for (int32_t k = 0; k < kAutocorrectKindCount; ++k)
                if (AutocorrectRunState(k) == 0)
                    AutocorrectRunState(k) = 1;
            run.AutoAccept = true;
        }
        // The change may have altered the text's length, so the scan goes on from the caret the
        // operation left. If the caret is in another paragraph the old offset is kept.
        offset = doc.Caret.Par == par ? doc.Caret.Offset : offset;
        // One Undo takes back every accepted change of the run.
        if (++run.Changes > 1)
            const_cast<TOperation&>(*UndoList(doc)[static_cast<size_t>(doc.UndoPos)]).JoinedWithPrevious = 1;
        break;
    case kAcReject:
    case kAcRejectAll:
        Undo(doc);
        // With the redo history cleared, a rejected change cannot come back through Redo.
        ClearRedoHistory(doc);
        // The kept spaces are not looked at again.
        if (kind == kAcSpareSpaces && report.SpacesEnd >= 0)
            offset = report.SpacesEnd;
        if (decision == kAcRejectAll) {
            if (kind == kAcReplaceText)
                options.RunDecisions[report.Key] = 2;
            else
                AutocorrectRunState(kind) = 2;
        }
        break;
    default:
        // Cancel takes back only the change in question; those accepted before it stay.
        Undo(doc);
        ClearRedoHistory(doc);
        run.Stopped = true;
        return false;
    }
    return true;
}

// Two passes over [from, to) of a paragraph; false when the run stops.
bool RunParagraph(TRunContext& run, int32_t par, int32_t from, int32_t to, uint16_t filter) {
    TDoc& doc = run.Doc;
    for (int pass = 1; pass <= 2; ++pass) {
        // The offset stands where the caret would be after typing a separator: in "teh cat" the
        // first word ends at 3 and the scan starts at 4. A start inside a word moves behind that
        // word.
        int32_t offset = std::min(WordEndAt(doc, par, from) + 1, ParEnd(doc, par));
        while (!run.Stopped && offset <= std::min(to, ParEnd(doc, par))) {
            uint16_t mask;
            const uint8_t* t = doc.Par(par).PlainText().Data();
            if (pass == 2) {
                // Bits 4 to 7 and 11: quotes, the three kinds for spaces, and lists.
                mask = 0x8F0;
            } else if (offset <= 1) {
                mask = AcBit(kAcReplaceText);
            } else if (IsAutocorrectSeparator(t[offset - 2])) {
                mask = AcBit(kAcReplaceText);
                TTextSpan web;
                TTextPos at;
                MakeTextPos(par, offset - 2, at);
                doc.WebAddressAt(at, web);
                // An address may itself end in a separator character. It is still tried as a
                // hyperlink when its last character is at offset - 2.
                if (web.Length > 0 && web.Pos.Offset + web.Length == offset - 1)
                    mask |= AcBit(kAcHyperlinks);
            } else {
                // Bits 0 to 3 and 8 to 14: everything but the quotes and spaces, which are left
                // for the second pass.
                mask = 0x7F0F;
            }
            mask &= filter;
            // Kinds run in ascending order, and the offset goes by reference, so each kind starts
            // where the one before left it.
            for (int32_t k = 0; k < kAutocorrectKindCount && !run.Stopped; ++k)
                if (mask & AcBit(k))
                    if (!RunKindAt(run, par, offset, k))
                        return false;
            // The end and the text are fetched again, since the rules may have changed the
            // paragraph.
            const int32_t end = ParEnd(doc, par);
            if (offset >= end)
                break;
            const uint8_t c = doc.Par(par).PlainText().Data()[offset];
            // Separators are stepped over singly, so each of several spaces gets its own look. A
            // word is skipped together with its separator, or up to the end when it is the last:
            // in "teh cat" the offset goes from 4 to 7.
            if (IsAutocorrectSeparator(c, true)) {
                ++offset;
            } else {
                const int32_t wordEnd = WordEndAt(doc, par, offset);
                offset = wordEnd >= end ? end : wordEnd + 1;
            }
        }
    }
    return true;
}

} // namespace

std::u16string AutocorrectReportText(int32_t kind, int32_t languageId) {
    const TAutocorrectAt_Report& r = AutocorrectReport();
    const TAutocorrectLangOptions& options = AutocorrectManager().LangOptions(languageId);
    const uint32_t codePage = AutocorrectTables(options).CodePage();
    switch (kind) {
    case kAcReplaceText:
        if (r.SuperStart >= 0)
            return u"Superscript the abbreviated part";
        return FormatReport(kKindTexts[0], AnsiToWide(r.Key, codePage), ReplaceAllW(r.ListedValue, u"^s^", u"\u00B0"));
    case kAcQuotes:
        if (r.StraightQuote == '\'')
            return FormatReport("Replace straight '\rwith curly %s", AnsiToWide(std::string(1, char(r.NewQuote)), codePage));
        return FormatReport(kKindTexts[4], Utf8ToWide(QuoteStyleName(options.Quotes)));
    case kAcLangOption0:
    case kAcLangOption1:
    case kAcLangOption2:
        // Kinds 12 to 14 map to captions 0 to 2 of the language's entry. A negative FlagsEntry
        // means there is none, and the text is empty.
        if (options.FlagsEntry >= 0)
            return Utf8ToWide(kAutocorrectLangFlags[static_cast<size_t>(options.FlagsEntry)].Captions[kind - kAcLangOption0]);
        return {};
    default:
        if (kind >= 0 && kind < kAutocorrectKindCount)
            return Utf8ToWide(kKindTexts[kind]);
        return {};
    }
}

// Puts the question and waits for the answer. With displayOnly it keeps the last text, lets
// waiting events through once and returns kAcNoDecision unless Cancel was clicked.
uint8_t AskAutocorrectDecision(const std::u16string& reportText, const std::string& word, int32_t languageId,
                               bool displayOnly, TDoc* doc) {
    if (!DecisionWindow())
        DecisionWindow() = std::make_unique<TAutocorrectForm>();
    TAutocorrectForm& form = *DecisionWindow();
    if (!displayOnly) {
        form.SetHelpContext(20100);
        form.LanguageId = languageId;
        form.Word = AnsiToWide(word, AutocorrectTables(AutocorrectManager().LangOptions(languageId)).CodePage());
        // Decide passes a bare language number; 0x400 makes a full id of it, so 9 becomes 0x409.
        form.SetCaption("AutoCorrect: " + LocaleLanguageName(languageId | 0x400));
        // No hints on buttons here: the caption says what it adds.
        form.AddExceptSpdBtn->SetHint("Add \"" + WideToUtf8(form.Word) + "\" to the exceptions");
        form.AddExceptSpdBtn->SetVisible(!word.empty());
        form.Correct2Lbl->SetWideText(ReplaceAllW(reportText, u"\r", u"\n"));
    }
    // Cancel is not in this list, so it stays enabled between questions and can end the run.
    for (platform::TControl* b : std::initializer_list<platform::TControl*>{
             form.AcceptBtn, form.AcceptAllBtn, form.AutoCorrAllBtn, form.RejectBtn, form.RejectAllBtn,
             form.AddExceptSpdBtn, form.OptSpdBtn})
        b->SetEnabled(!displayOnly);
    form.OptSpdBtn->SetVisible(!displayOnly);
    form.Result = kAcNoDecision;
    form.StopBlinking();
    if (!displayOnly)
        form.BlinkDoc = doc;
    if (!platform::CanShowModalWindows()) {
        // Offscreen the small-dialog script (a test) works the window.
        if (!displayOnly) {
            const uint16_t result = RunSmallDialog(form);
            if (form.Result == kAcNoDecision)
                form.Result = result >= kAcAccept && result <= kAcCancel ? static_cast<uint8_t>(result) : uint8_t(kAcCancel);
        }
    } else {
        form.Show();
        if (displayOnly) {
            platform::ProcessEventsWaiting(0);
        } else {
            uint64_t nextTick = platform::TickCount() + kBlinkMilliseconds;
            while (form.Result == kAcNoDecision) {
                platform::ProcessEventsWaiting(50);
                // A closed window leaves no way to answer, so closing it counts as Cancel.
                if (!form.Visible())
                    form.FormClose();
                if (platform::TickCount() >= nextTick) {
                    form.BlinkTick();
                    // Steps from the due time and not from the current one, so a late tick does
                    // not shift those after it.
                    nextTick += kBlinkMilliseconds;
                }
            }
        }
    }
    form.StopBlinking();
    AutocorrectManager().DecisionShown = true;
    return form.Result;
}

// Advances the blink by one tick from outside the waiting loop; with no document attached to the
// window, nothing happens.
void BlinkAutocorrectChange() {
    if (DecisionWindow())
        DecisionWindow()->BlinkTick();
}

void BeginDecisionRun() {}

void EndDecisionRun() {
    if (DecisionWindow())
        DecisionWindow()->Hide();
}

// Returns the number of accepted changes, or -1 when the run was cancelled.
int32_t AutoCorrectDocument(TDoc& doc) {
    struct TRange {
        int32_t From, To; // paragraphs, inclusive
    };
    std::vector<TRange> ranges;
    const int32_t last = doc.StoryCounts[kStoryMain] - 1;
    // A selection is widened to whole paragraphs and cut off at the end of the main text.
    if (doc.HasSelection()) {
        ranges.push_back({doc.Selection.First().Start.Par, std::min(doc.Selection.Last().End.Par, last)});
    } else if (doc.Caret.Par <= 0 || doc.Caret.Par > last) {
        ranges.push_back({0, last});
    } else {
        // Starts at the caret's paragraph and comes round to the top: with ten paragraphs and the
        // caret in 3, the ranges are 3 to 9 and 0 to 2.
        ranges.push_back({doc.Caret.Par, last});
        ranges.push_back({0, doc.Caret.Par - 1});
    }
    AutocorrectManager().BeginRun();
    TRunContext run{doc};
    for (const TRange& r : ranges) {
        for (int32_t p = r.From; p <= r.To && !run.Stopped; ++p) {
            if (!RunParagraph(run, p, 0, ParEnd(doc, p), 0xFFFF))
                break;
            // A run that has asked nothing so far does not open the window here. After the first
            // question, this call lets a click on Cancel take effect between paragraphs.
            if (AutocorrectManager().DecisionShown &&
                AskAutocorrectDecision(u"", "", doc.LanguageAt(p, 0), true) == kAcCancel)
                run.Stopped = true;
        }
        if (run.Stopped)
            break;
    }
    // Done for a cancelled run too, so that the next one starts without remembered answers.
    AutocorrectManager().EndRun();
    ClearAutocorrectRunStates();
    if (run.Stopped)
        return -1;
    ShowInfo(Printf("AutoCorrect complete.\r%s change(s) made.", std::to_string(run.Changes)));
    return run.Changes;
}

// Decide accepts everything when Ask is false, so no window opens, the run cannot stop and the
// results of RunParagraph are not needed.
void AutoCorrectRange(TDoc& doc, const TFragment& span, uint16_t filter) {
    TRunContext run{doc};
    run.Ask = false;
    for (int32_t p = span.Start.Par; p <= span.End.Par && p < doc.ParCount(); ++p) {
        // The span's offsets apply to its first and last paragraphs; those between are covered
        // whole.
        const int32_t from = p == span.Start.Par ? span.Start.Offset : 0;
        const int32_t to = p == span.End.Par ? span.End.Offset : ParEnd(doc, p);
        RunParagraph(run, p, from, to, filter);
    }
}

void InstallAutocorrectRuns() {}
