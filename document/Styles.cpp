/*
 * Keeps paragraph styles as lists in which a style names its base and its next style by index, and
 * works out what a style looks like once its chain of bases is applied. A chain is composed from
 * the farthest base down to the style itself, and its length is measured first so that a circular
 * chain ends. Lists are edited by adding, deleting with renumbering, and importing through a
 * working copy that is taken over after success. Binding then matches key names against the
 * built-in table, whose positions are the built-in ids. The style manager holds the default styles
 * and is the source for a missing Normal.
 */
#include "document/Styles.h"

#include "document/Document.h"
#include "document/FormatDescription.h"
#include "document/SharedServices.h"
#include "foundation/base/Errors.h"
#include "foundation/text/CodePages.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/Environment.h"
#include "platform/Locale.h"

#include <algorithm>
#include <stdexcept>

namespace {

bool Defined(int32_t value) { return value != kUndefinedAttr; }
// The undefined value is ruled out before the sign is looked at, so an open indent does not count
// as a hang.
bool Negative(int32_t value) { return Defined(value) && value < 0; }

// Sums of damaged indents stay real values: never past 32 bits and never the
// undefined value.
int32_t ClampIndent(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN + 1, INT32_MAX)); }

// Both ends are included: "List" from 2 to 5 adds "List 2", "List 3", "List 4" and "List 5".
void AddSeries(std::vector<std::string>& table, const std::string& name, int first, int last) {
    for (int n = first; n <= last; ++n)
        table.push_back(name + " " + std::to_string(n));
}

// The position in this table is the built-in id: "Normal" is 0, "Heading 1" to "Heading 9" are 1
// to 9, "Header" is 31 and "TOC Title" is 91. An entry moved or inserted shifts the ids behind it
// and breaks the pairing with the French table, which is read by the same positions.
const std::vector<std::string>& BuiltInNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> t;
        t.push_back("Normal");
        AddSeries(t, "Heading", 1, 9);
        AddSeries(t, "Index", 1, 9);
        AddSeries(t, "TOC", 1, 9);
        for (const char* name : {"Normal Indent", "Footnote Text", "Annotation Text", "Header", "Footer",
                                 "Index Heading", "Caption", "Table of Figures", "Envelope Address",
                                 "Envelope Return", "Footnote Reference", "Annotation Reference", "Line Number",
                                 "Page Number", "Endnote Reference", "Endnote Text", "Table of Authorities",
                                 "Macro Text", "TOA Heading", "List"})
            t.push_back(name);
        AddSeries(t, "List", 2, 5);
        t.push_back("List Bullet");
        AddSeries(t, "List Bullet", 2, 5);
        t.push_back("List Number");
        AddSeries(t, "List Number", 2, 5);
        for (const char* name : {"Title", "Closing", "Signature", "Default Paragraph Font", "Body Text",
                                 "Body Text Indent", "List Continue"})
            t.push_back(name);
        AddSeries(t, "List Continue", 2, 5);
        for (const char* name : {"Message Header", "Subtitle", "Salutation", "Date", "Body Text First Indent",
                                 "Body Text First Indent 2", "Note Heading", "Body Text 2", "Body Text 3",
                                 "Body Text Indent 2", "Body Text Indent 3", "Block Text", "Hyperlink",
                                 "Followed Hyperlink", "Strong", "Emphasis", "Document Map", "Plain Text",
                                 "TOC Title"})
            t.push_back(name);
        return t;
    }();
    return names;
}

// Code page 1252; the literals are split where a hex escape would swallow
// the next letter.
const std::vector<std::string>& FrenchNames() {
    // Entry for entry in the order of the built-in table: "En-tête" stands at 31 like "Header",
    // and plain "Titre" at 62 like "Title". A name added to one table needs its partner at the
    // same position in the other.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> t;
        t.push_back("Normal");
        AddSeries(t, "Titre", 1, 9);
        AddSeries(t, "Index", 1, 9);
        AddSeries(t, "TM", 1, 9);
        for (const char* name : {"Retrait normal", "Note de bas de page", "Annotation", "En-t\xEAte", "Pied de page",
                                 "Titre d'index", "L\xE9gende", "Table des illustrations", "Adresse destinataire",
                                 "Adresse exp\xE9" "diteur", "Appel de note de bas de page", "Appel d'annotation",
                                 "Num\xE9ro de ligne", "Num\xE9ro de page", "Appel de note de fin", "Note de fin",
                                 "Table de r\xE9" "f\xE9rences juridiques", "Texte de macro",
                                 "Titre de table de r\xE9" "f\xE9rences", "Liste"})
            t.push_back(name);
        AddSeries(t, "Liste", 2, 5);
        t.push_back("Liste \xE0 puces");
        AddSeries(t, "Liste \xE0 puces", 2, 5);
        t.push_back("Liste \xE0 num\xE9ros");
        AddSeries(t, "Liste \xE0 num\xE9ros", 2, 5);
        for (const char* name : {"Titre", "Salutations", "Signature", "Police par d\xE9" "faut", "Corps de texte",
                                 "Retrait corps de texte", "Liste continue"})
            t.push_back(name);
        AddSeries(t, "Liste continue", 2, 5);
        for (const char* name : {"En-t\xEAte de message", "Sous-titre", "Salutation", "Date",
                                 "Retrait corps et 1re ligne", "Retrait corps et 1re ligne 2", "Titre de note",
                                 "Corps de texte 2", "Corps de texte 3", "Retrait corps de texte 2",
                                 "Retrait corps de texte 3", "Normal centr\xE9", "Lien hypertexte",
                                 "Lien hypertexte suivi", "Gras", "Italique", "Plan de document", "Texte brut",
                                 "Titre TM"})
            t.push_back(name);
        return t;
    }();
    return names;
}

// The folding behind the name comparisons here: bytes are decoded first and lowered as wide text
// afterwards, so accented letters fold too. The default code page is read anew at each call and
// follows a change of UserCodePage.
std::u16string LowerCaseForUser(const std::string& text, uint32_t codePage = UserCodePage) {
    return platform::LowerCase(AnsiToWide(text, codePage), platform::UserLocaleTag());
}

// Built at the first call, so a hook can be installed during start-up whatever the order in which
// globals are constructed.
TStyleServices& Services() {
    static TStyleServices services;
    return services;
}

// A style of a document starts from that document's default character
// format (the font and language its file gave); a list without a document
// from the engine's.
void DocumentDefaults(const TStyleList* owner, TCharFormat& charFormat, TParFormat& parFormat) {
    // The engine's format stays in force without a document; with one, it fills the attributes
    // that the document's own default leaves undefined. Paragraph attributes come from the engine
    // in both cases.
    charFormat = DefaultCharFormat();
    if (owner && owner->Document()) {
        charFormat = owner->Document()->DefaultCharFormat;
        FillUndefinedCharAttrs(charFormat, DefaultCharFormat());
    }
    parFormat = DefaultParFormat();
}

// Without an installed hook the text is empty, which Description takes as a reason to leave the
// hot key out.
std::string HotKeyText(int32_t keyCode) {
    return Services().HotKeyText ? Services().HotKeyText(keyCode) : std::string();
}

TAutoListHandle ImportedList(const TStyleList& source, const TStyleList& destination, TAutoListHandle list) {
    if (Services().ImportedList)
        return Services().ImportedList(source, destination, list);
    // A handle indexes its own document's table of lists; in another
    // document it would name a different list or none.
    return source.Document() == destination.Document() ? list : kNoAutoList;
}

// Slot 1 holds the left indent plus the hang of a negative first line, so
// the two slots are taken over as a pair that keeps the text where it was.
void MergeIndents(const TParFormat& style, TParFormat& acc) {
    bool first = Defined(style[kParFirstIndent]);
    bool left = Defined(style[kParLeftIndent]);
    // A pair that is complete replaces the old one. When nothing is accumulated yet, the style's
    // two slots are copied as they are, even if one of them is undefined.
    if ((first && left) || (!Defined(acc[kParFirstIndent]) && !Defined(acc[kParLeftIndent]))) {
        acc[kParFirstIndent] = style[kParFirstIndent];
        acc[kParLeftIndent] = style[kParLeftIndent];
    } else if (first) {
        // The old hang is taken out of the left slot before the new one goes in. With first -200
        // and left 500 accumulated, a style that sets first to -100 gives 500 - 200 = 300, then
        // 300 + 100 = 400.
        if (Defined(acc[kParLeftIndent]) && Negative(acc[kParFirstIndent]))
            acc[kParLeftIndent] = ClampIndent(int64_t{acc[kParLeftIndent]} + acc[kParFirstIndent]);
        acc[kParFirstIndent] = style[kParFirstIndent];
        if (Defined(acc[kParLeftIndent]) && acc[kParFirstIndent] < 0)
            acc[kParLeftIndent] = ClampIndent(int64_t{acc[kParLeftIndent]} - acc[kParFirstIndent]);
    } else if (left) {
        int64_t value = style[kParLeftIndent];
        // The style gives its left indent without a hang of its own, so the inherited one is
        // added: left 300 over an accumulated first of -200 becomes 500. A positive first line
        // leaves the value at 300.
        if (Negative(acc[kParFirstIndent]))
            value -= acc[kParFirstIndent];
        acc[kParLeftIndent] = ClampIndent(value);
    }
}

// Lays one style over what its bases have built up: defined slots win and undefined ones let the
// earlier value through. The first-line and left indents need MergeIndents, because a change to
// one may shift the other.
void ApplyStyleFormats(const TStyle& style, TCharFormat& charFormat, TParFormat& parFormat) {
    for (int slot = 0; slot < kCharSlotCount; ++slot)
        if (Defined(style.CharFormat[slot]))
            charFormat[slot] = style.CharFormat[slot];
    MergeIndents(style.ParFormat, parFormat);
    for (int slot = kParLineSpacing; slot < kParSlotCount; ++slot)
        if (Defined(style.ParFormat[slot]))
            parFormat[slot] = style.ParFormat[slot];
}

// Matches a style by its key name regardless of case and rewrites id and names to the table's own.
// "heading 3" gets id 3, the key name "Heading 3" and the outline level of the third heading. The
// style's previous BuiltInId plays no part, so a renamed style changes its id here.
void BindList(TStyleList& list) {
    std::vector<std::u16string> names;
    for (const std::string& name : BuiltInNames())
        names.push_back(LowerCaseForUser(name));
    for (int32_t i = 0; i < list.Count(); ++i) {
        TStyle& style = list[i];
        // The display names are looked at first, then the key names; the two
        // tables hold the same texts.
        auto found = std::find(names.begin(), names.end(), LowerCaseForUser(style.KeyName));
        if (found == names.end()) {
            // A name outside the table makes a user style whose display name follows its key name;
            // its outline level is left alone.
            style.BuiltInId = kUserStyle;
            style.DisplayName = style.KeyName;
            continue;
        }
        int32_t id = static_cast<int32_t>(found - names.begin());
        style.BuiltInId = id;
        style.KeyName = BuiltInStyleKeyName(id);
        style.DisplayName = BuiltInStyleDisplayName(id);
        if (style.IsHeading())
            style.ParFormat[kParOutlineLevel] = id - kStyleHeading1;
    }
}

// Goes through the manager when there is one, so that its SuspendBinding also holds back the
// binding after an import.
void BindAgain(TStyleList& list) {
    if (StyleManager())
        StyleManager()->BindBuiltInStyles(list);
    else
        BindList(list);
}

// The button constants are bit positions, hence the shifts.
constexpr uint16_t kReplaceButtons =
    (1 << kBtnYes) | (1 << kBtnNo) | (1 << kBtnCancel) | (1 << kBtnNoToAll) | (1 << kBtnYesToAll);

// One import of a set of source styles into a working copy of the
// destination.
class TStyleImport {
public:
    // The pending list is a copy: ImportStyle removes entries from it, while IsChosen still needs
    // the caller's full choice in info. The source list in info must not be null.
    TStyleImport(const TStyleList& destination, TStyleList& work, TImportStylesInfo& info, bool ask)
        : m_destination(destination), m_source(*info.Source), m_work(work), m_info(info), m_ask(ask),
          m_pending(info.StylesToImport) {}

    // ImportStyle takes its argument by value and erases that entry first, so each round shortens
    // the list. Styles reached through references drop out of it as well and are not visited a
    // second time from here.
    void Run() {
        while (!m_pending.empty())
            ImportStyle(m_pending.front());
    }

private:
    // The destination index of source style p; throws when the user cancels.
    int32_t ImportStyle(int32_t p) {
        if (auto it = std::find(m_pending.begin(), m_pending.end(), p); it != m_pending.end())
            m_pending.erase(it);
        const TStyle& source = m_source[p]; // throws std::out_of_range for a damaged index
        // Styles are paired by key name and not by index, since the two lists number theirs
        // independently. A source index listed twice finds its own earlier copy here.
        int32_t d = m_work.IndexOfKeyName(source.KeyName);
        if (d < 0) {
            d = m_work.Add(TStyle::CreateCopy(&m_work, source));
            // Marked as done before the references are followed. A style whose next style is
            // itself leads straight back here, is found by name and returns d instead of recursing
            // without end.
            m_done.push_back(d);
            m_info.StylesAdded.push_back(d);
            TakeReferences(source, d);
            return d;
        }
        // An existing style is still a valid target for references when it is not to be replaced,
        // so its index is returned. After "No to all" missing styles go on being added above.
        if (IsDone(d) || m_info.Mode != TImportStylesInfo::kReplaceExisting || m_noToAll)
            return d;
        // Keeps a style that was reached just as a base or next style from overwriting the
        // destination's style of that name.
        if (m_info.ReplaceOnlyChosen && !IsChosen(p))
            return d;
        // Recorded before the question, so a style the user declines is not asked about again when
        // another one refers to it.
        m_done.push_back(d);
        if (m_ask && !AskReplace(source))
            return d;
        m_work[d].Assign(source);
        // Assign has brought the source's own index along in this slot; it has to name the
        // position in the working list.
        m_work[d].ParFormat[kParStyle] = d;
        m_info.StylesReplaced.push_back(d);
        TakeReferences(source, d);
        return d;
    }

    // The copy's based-on and next style name source styles; they become the
    // destination's styles of those names, imported as well when missing.
    void TakeReferences(const TStyle& source, int32_t d) {
        // The list handle is translated with the real destination, because the working copy is
        // made without a document and could not tell whose table of lists applies.
        if (m_work[d].HasList())
            m_work[d].ParFormat[kParList] = ImportedList(m_source, m_destination, source.ParFormat[kParList]);
        // -1 means no reference and is passed on. Another index outside the source list throws in
        // ImportStyle, which makes the whole import fail. Both results are destination indexes and
        // replace the source indexes that the copy still carries.
        int32_t basedOn = source.BasedOn == -1 ? -1 : ImportStyle(source.BasedOn);
        int32_t next = source.NextStyle == -1 ? -1 : ImportStyle(source.NextStyle);
        m_work[d].BasedOn = basedOn;
        m_work[d].NextStyle = next;
    }

    // False when the style is to be kept.
    bool AskReplace(const TStyle& source) {
        MessageDlgInfo().LastButton = kBtnCancel;
        uint16_t answer = ShowMessageBox("Replace style \"" + source.DisplayName +
                                             "\" in destination style list with corresponding style from "
                                             "source style list?",
                                         kMsgConfirm, kReplaceButtons);
        // A message that was never shown (messages suppressed) leaves the
        // preset behind for the next one.
        MessageDlgInfo().LastButton = kNoButton;
        // Yes and No settle this style alone. The two "to all" answers switch the questions off
        // for the rest of the import, and m_noToAll then makes ImportStyle keep the existing
        // styles it meets.
        switch (answer) {
        case kResultYes: return true;
        case kResultNo: return false;
        case kResultNoToAll:
            m_ask = false;
            m_noToAll = true;
            return false;
        case kResultYesToAll:
            m_ask = false;
            return true;
        // Import catches this along with other failures and returns false, so a cancelled import
        // drops the replacements already agreed to.
        default: throw EAbort(); // Cancel, Esc and the close box
        }
    }

    bool IsDone(int32_t d) const { return std::find(m_done.begin(), m_done.end(), d) != m_done.end(); }
    bool IsChosen(int32_t p) const {
        const auto& chosen = m_info.StylesToImport;
        return std::find(chosen.begin(), chosen.end(), p) != chosen.end();
    }

    // Serves to translate list handles; the changes go into m_work, and the indexes reported in
    // m_info count there.
    const TStyleList& m_destination;
    const TStyleList& m_source;
    TStyleList& m_work;
    TImportStylesInfo& m_info;
    bool m_ask;
    bool m_noToAll = false;
    // Source indexes still to be visited.
    std::vector<int32_t> m_pending;
    // Indexes in the working list that were added or already decided on.
    std::vector<int32_t> m_done;
};

// Null until CreateStyleManager and again after FreeStyleManager.
std::unique_ptr<TStyleManager> g_styleManager;

// How many different links the chain start, next(start), ... holds before it
// ends or comes back to one already met (a damaged list's loop): the two
// walkers of Floyd's method, so neither a mark per style nor a search of the
// chain so far is needed.
template <class T, class Next>
size_t DistinctChainLength(T start, Next next, T none) {
    // Stepping from the end stays at the end, so the fast walker's second step does not call next
    // on none.
    const auto step = [&](T at) { return at == none ? none : next(at); };
    T slow = step(start);
    T fast = step(step(start));
    while (fast != none && slow != fast) {
        slow = step(slow);
        fast = step(step(fast));
    }
    // The fast walker fell off the end, so the chain has no loop and can be counted directly: 4,
    // 2, 0, none gives 3. A start that is none gives 0.
    if (fast == none) {
        size_t length = 0;
        for (T at = start; at != none; at = next(at))
            ++length;
        return length;
    }
    // The loop begins where a walker from the start meets one from the
    // meeting point; its length is one more round from there.
    size_t lead = 0;
    for (slow = start; slow != fast; slow = next(slow), fast = next(fast))
        ++lead;
    // For 5, 3, 1, 3 the walkers meet at 1. The lead from 5 to 3 is 1, the loop of 3 and 1 is 2,
    // and the result is 3 different links.
    size_t loop = 1;
    for (T at = next(slow); at != slow; at = next(at))
        ++loop;
    return lead + loop;
}

} // namespace

std::string BuiltInStyleKeyName(int32_t id) {
    // An id outside the table, such as one read from a damaged file, gives an empty name.
    if (id < 0 || id >= kBuiltInStyleCount)
        return {};
    return BuiltInNames()[static_cast<size_t>(id)];
}

std::string BuiltInStyleDisplayName(int32_t id) { return BuiltInStyleKeyName(id); }

// --- TStyle ------------------------------------------------------------------

TStyle::TStyle(TStyleList* owner) : Owner(owner) {
    // A new style starts with open attributes, so it takes its look from its bases until something
    // is set.
    ResetCharFormat(CharFormat);
    ResetParFormat(ParFormat);
    ParFormat[kParList] = kNoAutoList;
    ResetCharFormat(CharFormatAsRead);
    ResetParFormat(ParFormatAsRead);
}

std::unique_ptr<TStyle> TStyle::CreateCopy(TStyleList* owner, const TStyle& source) {
    auto style = std::make_unique<TStyle>(owner);
    style->Assign(source);
    return style;
}

// Owner and the two formats as read stay the target's own. BasedOn, NextStyle and the style slot
// are copied as bare indexes and fit just a list with the same numbering; an import between
// different lists has to translate them afterwards.
void TStyle::Assign(const TStyle& source) {
    BuiltInId = source.BuiltInId;
    BasedOn = source.BasedOn;
    NextStyle = source.NextStyle;
    KeyName = source.KeyName;
    DisplayName = source.DisplayName;
    HotKey = source.HotKey;
    CharFormat = source.CharFormat;
    ParFormat = source.ParFormat;
}

// Undefined and kNoAutoList both count as having no list.
bool TStyle::HasList() const {
    return Defined(ParFormat[kParList]) && ParFormat[kParList] != kNoAutoList;
}

// In the built-in table, ids 1 to 46 run from "Heading 1" to "TOA Heading"; the two named
// exceptions lie inside that range.
bool TStyle::UsesLowerCaseName() const {
    return BuiltInId >= 1 && BuiltInId <= 46 && BuiltInId != kStyleNormalIndent && BuiltInId != kStyleMacroText;
}

// Null without an owner and for an index outside the list, which includes the -1 of a style
// without a base. The result may be this style itself or part of a loop, so a walk upwards needs
// its own limit.
const TStyle* TStyle::BaseStyle() const {
    if (!Owner || !Owner->ValidIndex(BasedOn))
        return nullptr;
    return &(*Owner)[BasedOn];
}

// What the farthest base is laid over. With kEffectiveFromUndefined the result shows just what the
// chain itself sets; otherwise the defaults fill the gaps and the result is ready for use.
void TStyle::ChainStartFormats(const TStyleList* owner, TCharFormat& c, TParFormat& p, uint32_t flags) {
    if (flags & kEffectiveFromUndefined) {
        ResetCharFormat(c);
        ResetParFormat(p);
    } else {
        DocumentDefaults(owner, c, p);
        p[kParWidowControl] = 0;
        p[kParGroup] = kUndefinedAttr;
    }
}

void TStyle::EffectiveFormats(TCharFormat* charFormat, TParFormat* parFormat, uint32_t flags) const {
    // The length counts each style of the chain once, so a loop is cut where it would repeat: for
    // A based on B based on A, the chain of A is A, B.
    const size_t length = DistinctChainLength(this, [](const TStyle* s) { return s->BaseStyle(); },
                                              static_cast<const TStyle*>(nullptr));
    std::vector<const TStyle*> chain; // this style first
    chain.reserve(length);
    for (const TStyle* style = this; chain.size() < length; style = style->BaseStyle())
        chain.push_back(style);

    TCharFormat c;
    TParFormat p;
    ChainStartFormats(Owner, c, p, flags);
    // From the farthest base to this style, so that the nearest definition is applied last and
    // wins.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        ApplyStyleFormats(**it, c, p);
    FinishEffectiveFormats(c, p, flags);
    if (charFormat)
        *charFormat = c;
    if (parFormat)
        *parFormat = p;
}

void TStyle::FinishEffectiveFormats(TCharFormat& c, TParFormat& p, uint32_t flags) const {
    // Outline level and list are not inherited: whatever the bases contributed is overwritten with
    // this style's own value, undefined included.
    p[kParOutlineLevel] = ParFormat[kParOutlineLevel];
    p[kParList] = ParFormat[kParList];
    if (!(flags & kEffectiveKeepLanguage))
        c[kCharLanguage] = kUndefinedAttr;
    if ((flags & kEffectiveListIndents) && HasList()) {
        int32_t kind = AutoListKind(ParFormat[kParList]);
        // Lists of kind 0 and 1 are looked up at level 0; for other kinds the style's own level
        // counts.
        int32_t level = kind == 0 || kind == 1 ? 0 : ParFormat[kParListLevel];
        int32_t first = 0, left = 0;
        // The list's indents replace the composed pair together; when the lookup fails, the
        // indents from the chain stay.
        if (AutoListLevelIndents(ParFormat[kParList], level, first, left)) {
            p[kParFirstIndent] = first;
            p[kParLeftIndent] = left;
        }
    }
    // A list level without a list means nothing, so it is cleared: to undefined when gaps are
    // wanted as gaps, to 0 when the caller expects usable values.
    if (flags & kEffectiveFromUndefined) {
        if (!HasList())
            p[kParListLevel] = kUndefinedAttr;
    } else {
        if (!Defined(p[kParOutlineLevel]))
            p[kParOutlineLevel] = kBodyTextLevel;
        if (!HasList())
            p[kParListLevel] = 0;
    }
}

std::string TStyle::Description(TWithBase withBase) const {
    const TStyle* base = BaseStyle();
    // A copy, because the defaults filled in below are for the text alone and must not become
    // attributes of the style.
    TCharFormat own = CharFormat;
    TFontAndSize fontAndSize = TFontAndSize::IfDefined;
    if (withBase == TWithBase::Yes && !base) {
        // A style without a base always shows its font and size, from the
        // document defaults where it leaves them open.
        TCharFormat defaults;
        TParFormat unused;
        DocumentDefaults(Owner, defaults, unused);
        for (int slot : {kCharFont, kCharSize})
            if (!Defined(own[slot]))
                own[slot] = defaults[slot];
        fontAndSize = TFontAndSize::Always;
    }
    std::string text = DescribeFormat(own, ParFormat, "; ", fontAndSize);
    if (withBase == TWithBase::No)
        return text;
    // A base named "Normal" and own text T give "Normal + T"; with nothing set on top, the base's
    // name stands alone.
    if (base)
        text = text.empty() ? base->DisplayName : base->DisplayName + " + " + text;
    // Reached with TWithBase::Yes alone, since the other case has returned. The line break is left
    // out when the hot key is the whole description.
    if (HotKey != 0) {
        std::string key = HotKeyText(HotKey);
        if (!key.empty()) {
            if (!text.empty())
                text += "\r\n";
            text += "Hot key: " + key;
        }
    }
    return text;
}

// --- TStyleList --------------------------------------------------------------

TStyleList::TStyleList(TDoc* document) : m_document(document) {}

TStyleList::~TStyleList() = default;

// The list takes ownership and stamps its own index into the style slot. BasedOn and NextStyle are
// left as they come and must already count in this list. The style must not be null.
int32_t TStyleList::Add(std::unique_ptr<TStyle> style) {
    int32_t index = Count();
    style->Owner = this;
    style->ParFormat[kParStyle] = index;
    m_styles.push_back(std::move(style));
    return index;
}

void TStyleList::Delete(int32_t index) {
    if (!ValidIndex(index))
        throw std::out_of_range("style index out of range");
    // A style based on itself (a damaged list) hands its children no base.
    int32_t inherited = m_styles[static_cast<size_t>(index)]->BasedOn;
    if (inherited == index)
        inherited = -1;
    // References are repaired while the style is still in place, so the indexes compared here are
    // in the old numbering.
    for (int32_t i = 0; i < Count(); ++i) {
        if (i == index)
            continue;
        TStyle& style = *m_styles[static_cast<size_t>(i)];
        // The inherited index is an old one too, and the next test has to follow to renumber it.
        // Deleting 3, which is based on 5, gives its children 5 and then 4.
        if (style.BasedOn == index)
            style.BasedOn = inherited;
        if (style.BasedOn > index)
            --style.BasedOn;
        // Falls back to style 0. If style 0 is the one deleted, the style follows itself, by its
        // new index: deleting 0 turns a next style of 0 in style 4 into 3.
        if (style.NextStyle == index)
            style.NextStyle = index == 0 ? (i > index ? i - 1 : i) : 0;
        else if (style.NextStyle > index)
            --style.NextStyle;
    }
    m_styles.erase(m_styles.begin() + index);
    // The styles behind the gap have moved down by one, so their slots are stamped again.
    for (int32_t i = 0; i < Count(); ++i)
        m_styles[static_cast<size_t>(i)]->ParFormat[kParStyle] = i;
}

void TStyleList::Assign(const TStyleList& other) {
    // Clearing first would destroy the source when a list is assigned to itself.
    if (&other == this)
        return;
    m_styles.clear();
    // Copies keep the order, so the indexes between styles still hold. The list keeps its own
    // document.
    for (const auto& style : other.m_styles)
        m_styles.push_back(TStyle::CreateCopy(this, *style));
}

// Searches from the end, so the last of several styles with the same key wins; the built-in and
// name lookups below do the same.
int32_t TStyleList::IndexOfHotKey(int32_t keyCode) const {
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (m_styles[static_cast<size_t>(i)]->HotKey == keyCode)
            return i;
    return -1;
}

int32_t TStyleList::IndexOfBuiltIn(int32_t id) const {
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (m_styles[static_cast<size_t>(i)]->BuiltInId == id)
            return i;
    return -1;
}

// Spares folding each name again at each lookup. An entry is checked against the current text and
// code page, so renaming, deleting or reordering styles needs no clearing of the cache: a stale
// entry is folded anew when it is next read.
const std::u16string& TStyleList::Folded(std::vector<TFoldedName>& cache, int32_t index,
                                         const std::string& text) const {
    if (cache.size() < m_styles.size())
        cache.resize(m_styles.size());
    TFoldedName& entry = cache[static_cast<size_t>(index)];
    if (!entry.Valid || entry.CodePage != UserCodePage || entry.Text != text) {
        entry.Text = text;
        entry.CodePage = UserCodePage;
        entry.Folded = LowerCaseForUser(text);
        entry.Valid = true;
    }
    return entry.Folded;
}

int32_t TStyleList::IndexOfKeyName(const std::string& name) const {
    const std::u16string wanted = LowerCaseForUser(name);
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (Folded(m_foldedKeys, i, m_styles[static_cast<size_t>(i)]->KeyName) == wanted)
            return i;
    return -1;
}

int32_t TStyleList::IndexOfName(const std::string& displayName) const {
    const std::u16string wanted = LowerCaseForUser(displayName);
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (Folded(m_foldedDisplayNames, i, m_styles[static_cast<size_t>(i)]->DisplayName) == wanted)
            return i;
    return -1;
}

// The same folding as the name lookups, for callers that compare or collect names themselves.
std::u16string StyleNameKey(const std::string& name) { return LowerCaseForUser(name); }

// A key code of 0 means no hot key and would otherwise match the styles that have none.
bool TStyleList::HotKeyUsed(int32_t keyCode) const { return keyCode != 0 && IndexOfHotKey(keyCode) >= 0; }

// Appends the bases, nearest first, without the style itself, and leaves what the list already
// holds. In a loop each style is named once, so a style based on itself adds nothing.
void TStyleList::GetAncestors(int32_t index, std::vector<int32_t>& list) const {
    if (!ValidIndex(index))
        return;
    const auto up = [this](int32_t at) { return ValidIndex(at) ? ValidOrNone((*this)[at].BasedOn) : -1; };
    const size_t length = DistinctChainLength(index, up, -1);
    int32_t at = index;
    // Starts at 1 because the length counts the starting style.
    for (size_t i = 1; i < length; ++i) {
        at = up(at);
        list.push_back(at);
    }
}

int32_t TStyleList::ValidOrNone(int32_t index) const { return ValidIndex(index) ? index : -1; }

// Gives what EffectiveFormats gives for each style, but composes a shared base once instead of
// once per descendant. Either result may be null.
void TStyleList::AllEffectiveFormats(std::vector<TCharFormat>* chars, std::vector<TParFormat>* pars,
                                     uint32_t flags) const {
    const size_t count = m_styles.size();
    // What each style's chain composes before the style's own finishing
    // touches; a base is composed once and before the styles based on it.
    std::vector<TCharFormat> composedChars(count);
    std::vector<TParFormat> composedPars(count);
    enum : uint8_t { kOpen, kOnPath, kComposed, kInLoop };
    std::vector<uint8_t> state(count, kOpen);
    std::vector<int32_t> path;
    for (size_t i = 0; i < count; ++i) {
        int32_t at = static_cast<int32_t>(i);
        // Climbs until it meets a style already dealt with or the end of the chain. With 1 based
        // on 2 and 2 based on 0, style 1 collects the path 1, 2 and stops at 0, which is composed
        // by then. A style owned by another list has its base there, so it is not followed here.
        while (at >= 0 && state[static_cast<size_t>(at)] == kOpen && m_styles[static_cast<size_t>(at)]->Owner == this) {
            state[static_cast<size_t>(at)] = kOnPath;
            path.push_back(at);
            at = ValidOrNone(m_styles[static_cast<size_t>(at)]->BasedOn);
        }
        // A path that runs into itself ends in a loop of a damaged list: the
        // styles on it are composed one by one, each cut where it comes back.
        const bool loops = at >= 0 && state[static_cast<size_t>(at)] == kOnPath;
        const bool aside = at >= 0 && (state[static_cast<size_t>(at)] == kInLoop ||
                                       m_styles[static_cast<size_t>(at)]->Owner != this);
        // Backwards, because the base must be composed before the style laid over it: first 2 from
        // 0, then 1 from 2.
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            const size_t index = static_cast<size_t>(*it);
            const TStyle& style = *m_styles[index];
            if (loops || aside) {
                // Set for the whole path, including the styles that merely lead into the loop.
                // Their result depends on where the chain is entered: with A and B based on each
                // other, A ends with its own formats and B with its own, so nothing can be shared.
                state[index] = kInLoop;
                continue;
            }
            const int32_t base = ValidOrNone(style.BasedOn);
            if (base < 0) {
                TStyle::ChainStartFormats(this, composedChars[index], composedPars[index], flags);
            } else {
                // A copy, since the base's composed format is still needed for its other children.
                // It is taken before the finishing touches, which belong to a single style and
                // must not be passed down.
                composedChars[index] = composedChars[static_cast<size_t>(base)];
                composedPars[index] = composedPars[static_cast<size_t>(base)];
            }
            ApplyStyleFormats(style, composedChars[index], composedPars[index]);
            state[index] = kComposed;
        }
        path.clear();
    }
    if (chars)
        chars->assign(count, TCharFormat{});
    if (pars)
        pars->assign(count, TParFormat{});
    for (size_t i = 0; i < count; ++i) {
        TCharFormat c;
        TParFormat p;
        const TStyle& style = *m_styles[i];
        if (state[i] == kComposed) {
            c = composedChars[i];
            p = composedPars[i];
            style.FinishEffectiveFormats(c, p, flags);
        } else {
            // Styles in or below a loop, and those that belong to another list, are walked one by
            // one.
            style.EffectiveFormats(&c, &p, flags);
        }
        if (chars)
            (*chars)[i] = c;
        if (pars)
            (*pars)[i] = p;
    }
}

// Appends the styles based on this one, a child directly followed by its own descendants when
// recursive. With 1 and 3 based on 0 and 2 based on 1, style 0 gives 1, 2, 3, or 1, 3 without
// recursion. The style itself is not listed.
void TStyleList::GetChildren(int32_t index, std::vector<int32_t>& list, TRecursive recursive) const {
    if (!ValidIndex(index))
        return;
    // A circular chain would otherwise list its styles again and again.
    std::vector<bool> seen(m_styles.size(), false);
    seen[static_cast<size_t>(index)] = true;
    // A std::function, so that the lambda can call itself by name.
    std::function<void(int32_t)> collect = [&](int32_t parent) {
        for (int32_t i = 0; i < Count(); ++i) {
            if (seen[static_cast<size_t>(i)] || m_styles[static_cast<size_t>(i)]->BasedOn != parent)
                continue;
            seen[static_cast<size_t>(i)] = true;
            list.push_back(i);
            if (recursive == TRecursive::Yes)
                collect(i);
        }
    };
    collect(index);
}

// Looks at the style's own format and not at what it inherits; the first match from the front is
// returned.
int32_t TStyleList::IndexOfListLevel(TAutoListHandle list, int32_t level) const {
    for (int32_t i = 0; i < Count(); ++i) {
        const TParFormat& format = m_styles[static_cast<size_t>(i)]->ParFormat;
        if (format[kParList] == list && format[kParListLevel] == level)
            return i;
    }
    return -1;
}

// Replaces the contents of names. Each name carries its index, so the list can be sorted and still
// lead back to the style.
void TStyleList::GetNames(std::vector<TStyleName>& names) const {
    names.clear();
    for (int32_t i = 0; i < Count(); ++i)
        names.push_back({m_styles[static_cast<size_t>(i)]->DisplayName, i});
}

// Works on a copy and touches this list after success alone. StylesAdded and StylesReplaced count
// in the copy's numbering, which becomes this list's; after a false result they may name styles
// that were not taken over.
bool TStyleList::Import(TImportStylesInfo& info, bool ask) {
    TStyleList work;
    work.Assign(*this);
    info.StylesAdded.clear();
    info.StylesReplaced.clear();
    bool ok = true;
    try {
        TStyleImport(*this, work, info, ask).Run();
    } catch (...) {
        // The user's Cancel and any failure alike leave this list as it was.
        ok = false;
    }
    if (ok) {
        int32_t oldCount = Count();
        // Existing styles are overwritten in place, so pointers to them stay good. The import adds
        // at the end and does not delete, so the first oldCount entries correspond one to one.
        for (int32_t i = 0; i < oldCount; ++i)
            (*this)[i].Assign(work[i]);
        for (int32_t i = oldCount; i < work.Count(); ++i)
            Add(TStyle::CreateCopy(this, work[i]));
    }
    // Runs after success and failure alike. Imported styles bring id and display name from their
    // source, and binding derives both again from the key name.
    BindAgain(*this);
    return ok;
}

// --- TStyleManager -----------------------------------------------------------

TStyleManager::TStyleManager() {
    // The returned reference stays good while more styles are added, as the list holds its styles
    // through pointers.
    auto add = [this](int32_t id, int32_t basedOn, int32_t next) -> TStyle& {
        auto style = std::make_unique<TStyle>(&m_defaultStyles);
        style->KeyName = BuiltInStyleKeyName(id);
        style->BasedOn = basedOn;
        style->NextStyle = next;
        return m_defaultStyles[m_defaultStyles.Add(std::move(style))];
    };
    // Must come first: the base index 0 given to the headings, header, footer and notes below
    // means this style.
    TStyle& normal = add(kStyleNormal, -1, 0);
    // The font manager has completed the default format with its default entry.
    normal.CharFormat[kCharFont] = DefaultCharFormat()[kCharFont];
    normal.CharFormat[kCharSize] = 20;
    for (int32_t n = 1; n <= 9; ++n) {
        // The headings land at indexes 1 to 9, and each is followed by Normal.
        TStyle& heading = add(kStyleHeading1 + n - 1, 0, 0);
        heading.ParFormat[kParOutlineLevel] = n - 1;
        heading.ParFormat[kParListLevel] = n - 1;
    }
    // The literal next index is the style's own position, so the style follows itself: Normal and
    // nine headings take 0 to 9, which puts the header at 10 and the footer at 11. A style
    // inserted above would make these numbers point elsewhere.
    add(kStyleHeader, 0, 10);
    add(kStyleFooter, 0, 11);
    TStyle& tocTitle = add(kStyleTocTitle, -1, -1);
    tocTitle.CharFormat[kCharSize] = 24;
    tocTitle.CharFormat[kCharBold] = 1;
    tocTitle.ParFormat[kParAlignment] = 1;
    tocTitle.ParFormat[kParKeepWithNext] = 1;
    tocTitle.ParFormat[kParSpaceBefore] = 120;
    // The indent grows by 240 per level: 0 for the first, 480 for the third. The title at 12 and
    // these nine at 13 to 21 leave 22 and 23 for the two note styles, which also follow
    // themselves.
    for (int32_t n = 1; n <= 9; ++n)
        add(kStyleToc1 + n - 1, -1, -1).ParFormat[kParLeftIndent] = (n - 1) * 240;
    add(kStyleFootnoteText, 0, 22).CharFormat[kCharSize] = 20;
    add(kStyleEndnoteText, 0, 23).CharFormat[kCharSize] = 20;
    // So far the styles have key names alone; binding gives them their ids and display names.
    BindBuiltInStyles(m_defaultStyles);
}

void TStyleManager::BindBuiltInStyles(TStyleList& list) const {
    // While this is set, lists keep the ids and names they have, and the caller has to bind them
    // afterwards.
    if (SuspendBinding)
        return;
    BindList(list);
}

// Adds default style 0 when the list has no style with that key name, in whatever case. Existing
// styles are not replaced in this mode, so no question appears although ask is true. The import
// binds the list again even when nothing is added.
void TStyleManager::EnsureNormalStyle(TStyleList& list) {
    TImportStylesInfo info(m_defaultStyles);
    info.Mode = TImportStylesInfo::kAddMissing;
    info.StylesToImport.push_back(0);
    list.Import(info, true);
}

TStyleManager* StyleManager() { return g_styleManager.get(); }

// A second call puts a fresh manager in place of the old one, which invalidates pointers obtained
// from StyleManager.
void CreateStyleManager() { g_styleManager = std::make_unique<TStyleManager>(); }

void FreeStyleManager() { g_styleManager.reset(); }


// --- Names -------------------------------------------------------------------

std::string FrenchStyleNameToDisplayName(const std::string& name) {
    // The name is decoded with the user's code page and the table with its own, so the two meet as
    // wide text.
    std::u16string wanted = LowerCaseForUser(name);
    const auto& french = FrenchNames();
    for (size_t id = 0; id < french.size(); ++id) {
        // The table is written in code page 1252.
        std::u16string candidate = LowerCaseForUser(french[id], 1252);
        if (candidate.size() == wanted.size() && candidate == wanted)
            return BuiltInStyleDisplayName(static_cast<int32_t>(id));
    }
    return {};
}

// Replaces the whole set, so a hook left empty in the argument goes back to its fallback;
// StyleServices gives access to change a single one.
void SetStyleServices(TStyleServices services) { Services() = std::move(services); }

TStyleServices& StyleServices() { return Services(); }
