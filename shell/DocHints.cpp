// What the document window tells about the spot under the mouse: where a
// link leads, the start of a note, the white space between pages; and the
// spelling menu of a misspelt or doubled word.
#include "commands/CommandManager.h"
#include "commands/HotKeys.h"
#include "document/CharFormats.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "editing/EditOperations.h"
#include "editing/Marks.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "foundation/dialogs/StrListEdit.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/system/Files.h"
#include "foundation/system/UserActivity.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/Formats.h"
#include "foundation/text/Languages.h"
#include "language/AutocorrectData.h"
#include "language/AutocorrectManager.h"
#include "language/SpellcheckManager.h"
#include "language/Spellchecker.h"
#include "platform/Screen.h"
#include "shell/ContextMenus.h"
#include "shell/DocForm.h"
#include "shell/MainForm.h"

#include <algorithm>
#include <filesystem>
#include <memory>

using platform::TPoint;
using platform::TRect;

namespace {

// IsCaretOnMisspeltWord turns down a word whose check reports this language, so such a word gets
// no spelling menu.
constexpr int32_t kLanguageNone = 1024;
// The four kinds are what MarkAtPosition and FillHitList are asked for; HintText also compares
// kMarkNoteRef with a field's Kind.
constexpr int32_t kMarkField = 0;
constexpr int32_t kMarkNoteText = 2;
constexpr int32_t kMarkNoteRef = 3;
constexpr int32_t kMarkNoteNumber = 4;
constexpr size_t kLinkHintChars = 128;
constexpr size_t kNoteHintChars = 1024;
// The first paragraph counts: a note that starts in paragraph 5 is shown up to paragraph 21 at
// most.
constexpr int32_t kNoteHintParagraphs = 17;
constexpr int32_t kLinkHintMs = 50;
constexpr int32_t kGapHintMs = 200;
constexpr size_t kMaxRecentLanguages = 6;
// Tags of the spelling menus.
constexpr int32_t kTagSuggestions = 812;
constexpr int32_t kTagAddToDictionary = 816;
constexpr int32_t kTagEditDictionary = 817;
constexpr int32_t kTagAutoCorrectSuggestions = 818;
constexpr int32_t kTagLanguages = 820;
constexpr int32_t kClipboardCommands[] = {3420, 3340, 3360, 3200};
// The undo name "change language".
constexpr uint8_t kChangeLanguageOperationName = 40;

std::u16string Trim(std::u16string text) {
    // Control characters count as blank too, so paragraph breaks left at either end of a hint go
    // with the spaces. Text that is all blank comes back empty, which the callers test for.
    auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c < 32; };
    while (!text.empty() && blank(text.back()))
        text.pop_back();
    size_t first = 0;
    while (first < text.size() && blank(text[first]))
        ++first;
    return text.substr(first);
}

std::u16string Wide(const std::string& text) { return AnsiToWide(text, 1252); }

// The text of a range within one paragraph.
std::u16string RangeText(TDoc& doc, TTextPos from, TTextPos to) {
    // A range that runs on into another paragraph is cut at the last position of its first one.
    // With 10 characters in the paragraph the end becomes offset 9, which leaves the closing
    // character out.
    if (to.Par != from.Par)
        to = {from.Par, doc.Par(from.Par).CharCount() - 1, 0, 0};
    // An empty or reversed range gives no text, so callers need not order or check the ends first.
    if (to.Offset <= from.Offset)
        return {};
    std::u16string text;
    doc.FragmentTextW({from, to}, TDoc::TLineMode::Normal, text);
    return text;
}

// The words around a bookmark, for the hint of a link to it.
std::u16string BookmarkHint(TDoc& doc, const std::string& location) {
    doc.RebuildMarksIndex();
    const TObjectHandle bookmark = doc.Fields.FindBookmark(location);
    TFragment range{};
    // An unknown bookmark, or one without a range, still gets a hint: the bare name, as in
    // "#Intro".
    if (bookmark == kNoObject || !MarkRange(doc, bookmark, range))
        return u"#" + Wide(location);
    TFragment sentence{};
    doc.SentenceAt(range.Start, sentence);
    const int32_t par = sentence.Start.Par;
    const int32_t parEnd = doc.Par(par).CharCount() - 1;
    const bool empty = CompareTextPos(sentence.Start, sentence.End) >= 0;
    // When the rest of the paragraph fits the hint, all of it is shown instead of the one
    // sentence. From offset 40 in a paragraph ending at 150 that is 110 characters, so the end
    // moves to 150; with an end at 200 it would be 160, and the sentence's own end stands. An
    // empty sentence is not widened.
    if (!empty && parEnd - sentence.Start.Offset <= int32_t(kLinkHintChars))
        sentence.End = {par, parEnd, 0, 0};
    const bool startsParagraph = sentence.Start.Offset == 0;
    std::u16string hint = RangeText(doc, sentence.Start, sentence.End);
    // A typed number that the sentence finder kept with its sentence goes too.
    if (startsParagraph) {
        // For "1. Intro" the scan stops at the full stop with n = 1 and the token is "1". If the
        // document accepts it as a list number, skip starts at 2, passes the space and "Intro" is
        // left. n is an index into the hint and also a distance from the sentence's start, so the
        // two must run in step up to the delimiter.
        size_t n = 0;
        while (n < hint.size() && hint[n] != u'.' && hint[n] != u')' && hint[n] != u' ' && hint[n] != u'\t')
            ++n;
        std::string token;
        doc.FragmentText({sentence.Start, {par, sentence.Start.Offset + int32_t(n), 0, 0}}, token);
        // Without a delimiter n equals the size and the text is kept whole: a single word is not
        // taken for a number.
        if (n > 0 && n < hint.size() && doc.IsListNumberToken({sentence.Start, int32_t(n)}, token)) {
            size_t skip = n + 1;
            while (skip < hint.size() && (hint[skip] == u' ' || hint[skip] == u'\t'))
                ++skip;
            hint.erase(0, skip);
        }
    }
    if (hint.size() > 1) {
        // A typed number such as "1." is no sentence to show.
        std::string token;
        doc.FragmentText({sentence.Start, {par, sentence.Start.Offset + int32_t(hint.size()) - 1, 0, 0}}, token);
        if (doc.IsListNumberToken({sentence.Start, int32_t(hint.size()) - 1}, token)) {
            TFragment next{};
            // The search goes on just behind the number. For "2)" at offset 10 of a paragraph
            // ending at 200, the token is "2" and the next sentence is looked up at offset 12; the
            // minimum keeps the position inside the paragraph.
            doc.SentenceAt({par, std::min(parEnd, sentence.Start.Offset + int32_t(hint.size())), 0, 0}, next);
            hint = RangeText(doc, next.Start, next.End);
        }
    }
    // The paragraph's own list number is added after the tests for typed numbers, so they never
    // see it, and only when the sentence opens the paragraph.
    if (startsParagraph)
        hint = doc.Par(par).ListNumberText() + hint;
    hint = Trim(hint);
    if (hint.size() > kLinkHintChars)
        hint.resize(kLinkHintChars);
    // The text may have been nothing but blanks, so the fallback to the name is needed here a
    // second time.
    return hint.empty() ? u"#" + Wide(location) : hint;
}

// The beginning of a note's text: its first paragraphs, one a line.
std::u16string NoteHint(TDoc& doc, TObjectHandle note) {
    TFragment range{};
    if (note == kNoObject || !MarkRange(doc, note, range))
        return {};
    std::u16string hint;
    // The smaller of the note's last paragraph and the paragraph limit; both ends are included in
    // the loop.
    const int32_t last = std::min(range.End.Par, range.Start.Par + kNoteHintParagraphs - 1);
    for (int32_t p = range.Start.Par; p <= last && p < doc.ParCount(); ++p) {
        // The note may begin and end inside a paragraph, so its first and last paragraphs are cut
        // at the note's own offsets. The ones between are taken whole, without their closing
        // character.
        TTextPos from{p, p == range.Start.Par ? range.Start.Offset : 0, 0, 0};
        const TTextPos to{p, p == range.End.Par ? range.End.Offset : doc.Par(p).CharCount() - 1, 0, 0};
        // The note's own number goes: the hint is its text.
        if (p == range.Start.Par && MarkAtPosition(doc, from, nullptr, {}, kAnyFieldType, kMarkNoteNumber) != kNoObject)
            ++from.Offset;
        // The break goes between paragraphs, not before the first; breaks left at the ends by
        // empty paragraphs are trimmed below.
        if (p != range.Start.Par)
            hint += u'\r';
        hint += RangeText(doc, from, to);
    }
    hint = Trim(hint);
    // The dots come on top of the limit, so a shortened hint has 1027 characters.
    if (hint.size() > kNoteHintChars) {
        hint.resize(kNoteHintChars);
        hint += u"...";
    }
    return hint;
}

// The spelling menu shown last; its items are copied into the pop-up.
std::unique_ptr<TMenu> g_spellingMenu;

std::unique_ptr<TMenuItem> Entry(std::string caption, int32_t tag) {
    auto item = std::make_unique<TMenuItem>(std::move(caption), tag);
    MarkMenuEntry(*item);
    return item;
}

// The word the menu is about: the pair for a doubled word.
std::string MenuWord(const TCaretCheck& check) { return check.Doubled ? check.DoubledPhrase : check.Text; }

void InsertBefore(TMenu& menu, int32_t tag, std::vector<std::unique_ptr<TMenuItem>> items) {
    // The tagged entry marks the place and stays, behind the new ones: with the entry at index 2,
    // three items land at 2, 3 and 4 and it moves to 5. When the menu has no such entry, the items
    // are freed with the parameter.
    TMenuItem* place = FindMenuItemByTag(menu, tag);
    if (!place || !place->Parent())
        return;
    TMenuItem& parent = *place->Parent();
    int index = place->IndexInParent();
    for (auto& item : items)
        parent.Insert(index++, std::move(item));
}

void AddDictionaries(TMenu& menu, const TCaretCheck& check) {
    TSpellchecker* checker = check.Checker;
    // A missing checker counts as no dictionary, and the menu keeps its entries as loaded. One
    // dictionary needs no choice, so both entries stay direct commands; from two on each becomes a
    // submenu with one entry per dictionary.
    const size_t count = checker ? checker->EditableLexicons().size() : 0;
    if (count == 1) {
        if (TMenuItem* edit = FindMenuItemByTag(menu, kTagEditDictionary))
            edit->Caption += "...";
        return;
    }
    if (count < 2)
        return;
    for (int32_t tag : {kTagAddToDictionary, kTagEditDictionary}) {
        TMenuItem* item = FindMenuItemByTag(menu, tag);
        if (!item)
            continue;
        for (size_t i = 0; i < count; ++i) {
            // The entry shows the bare file name: a path ending in "dict/user.dic" gives "user".
            const std::string name =
                std::filesystem::path(RemoveFileExt(checker->EditableLexicons()[i].Path)).filename().string();
            auto entry = Entry(EscapeMenuCaption(name), static_cast<int32_t>(i));
            const int32_t lexicon = static_cast<int32_t>(i);
            // The click uses the checker's pointer and the dictionary's index, not a copy of the
            // dictionary. The checker and the order of its list must therefore hold for as long as
            // the menu can be clicked.
            entry->OnClick = [checker, lexicon, tag, word = MenuWord(check)](TMenuItem&) {
                if (tag == kTagAddToDictionary) {
                    checker->AddWordToLexicon(word, lexicon);
                } else {
                    // EditLexicon receives just the index, so the word travels through this global
                    // and has to be set before the call.
                    StrLstEditInitialText = word;
                    checker->EditLexicon(lexicon);
                }
            };
            item->Add(std::move(entry));
        }
        // The entry now opens a submenu, so it gives up its command tag; a later search for that
        // tag no longer finds it.
        item->Tag = 0;
    }
}

void AddSuggestions(TMenu& menu, const TCaretCheck& check, TDoc& doc) {
    // Each suggestion yields two entries with the same tag: one replaces the word in the document,
    // the other records the pair for AutoCorrect.
    std::vector<std::unique_ptr<TMenuItem>> spelling, autoCorrect;
    for (size_t i = 0; i < check.Suggestions.size(); ++i) {
        const std::string& text = check.Suggestions[i];
        // The tags run downward from -1, so the third suggestion has -3; being negative, they
        // cannot match the positive tags that mark places in the menu.
        const int32_t tag = -1 - static_cast<int32_t>(i);
        auto item = Entry(EscapeMenuCaption(text), tag);
        // Suggestions are 8-bit text in the code page of the word's language, which need not be
        // the system's, hence the separate wide caption.
        item->WideCaption = AnsiToWide(EscapeMenuCaption(text), LocaleAnsiCodePage(check.Language));
        item->Enabled = true;
        // The menu outlives the check it was built from, so the word and the suggestion are
        // captured by value. The document is held by reference and must still exist at the click.
        item->OnClick = [&doc, text, word = check.Word, doubled = check.Doubled](TMenuItem&) {
            GetSpellcheckManager().ReplaceCheckedWord(doc, word, doubled, text);
        };
        spelling.push_back(std::move(item));
        auto entry = Entry(EscapeMenuCaption(text), tag);
        // This click is given no document: it hands the checked word and the suggestion to the
        // AutoCorrect options of the word's language.
        entry->OnClick = [language = check.Language, word = check.Text, text](TMenuItem&) {
            SetReplacement(AutocorrectManager().LangOptions(language), word, text);
        };
        autoCorrect.push_back(std::move(entry));
    }
    InsertBefore(menu, kTagSuggestions, std::move(spelling));
    InsertBefore(menu, kTagAutoCorrectSuggestions, std::move(autoCorrect));
}

// The word alone takes the language, as one undo step named for it.
void GiveWordLanguage(TDoc& doc, const TTextSpan& word, int32_t language) {
    // The span dates from when the menu was built and is used at the click, so an empty word or a
    // paragraph past the document's end is ignored.
    if (word.Length <= 0 || word.Pos.Par >= doc.ParCount())
        return;
    TCharFormat change;
    // The format starts out reset and then gets the language as its single entry. A word at offset
    // 12 with length 5 is covered by the range 12 to 17.
    ResetCharFormat(change);
    change[kCharLanguage] = language;
    TCompoundFragment range;
    range.SetSingle(word.Pos.Par, word.Pos.Offset, word.Pos.Par, word.Pos.Offset + word.Length);
    // The override belongs to the undo store, not to this command. It has to be taken back right
    // after, or later steps would carry this name too.
    UndoStoreOf(doc).UndoNameOverride = kChangeLanguageOperationName;
    ExecuteCommand(doc, TFormatCharactersArgs{&range, nullptr, &change, 0});
    UndoStoreOf(doc).UndoNameOverride = kNoNameOverride;
    // AddLanguages reads this history, so the chosen language can be offered in the next menu.
    GetLangManager().AddToHistory(language);
}

void AddLanguages(TMenu& menu, TDoc& doc, const TCaretCheck& check) {
    const int32_t wordLanguage = check.Language;
    TLangManager& languages = GetLangManager();
    std::vector<int32_t> shown;
    for (int32_t id : languages.History()) {
        if (shown.size() >= kMaxRecentLanguages)
            break;
        shown.push_back(id);
    }
    // The word's own language is listed even when the history lacks it or has it beyond the limit,
    // so there can be seven entries: six from the history and this one.
    if (std::find(shown.begin(), shown.end(), wordLanguage) == shown.end())
        shown.push_back(wordLanguage);
    std::vector<std::unique_ptr<TMenuItem>> items;
    for (int32_t id : shown) {
        auto item = Entry(EscapeMenuCaption(languages.LanguageName(id)), -id);
        item->Checked = id == wordLanguage;
        item->OnClick = [&doc, word = check.Word, id](TMenuItem&) { GiveWordLanguage(doc, word, id); };
        items.push_back(std::move(item));
    }
    InsertBefore(menu, kTagLanguages, std::move(items));
}

} // namespace

// --- Hints ---------------------------------------------------------------------------------

std::u16string TDocForm::HintText(int32_t x, int32_t y, int32_t& reevaluateMs) {
    // Set before the first return, so every path without a hint of its own leaves 0.
    reevaluateMs = 0;
    // No hint appears during a selection, drag, resize, pan or other mouse mode. The test also
    // comes before HitTest, which would refill the hit lists.
    if (!IsAlive() || Has(MouseSelecting | ColumnSelecting | TextDrag | ResizingPicture | Panning | HandScrolling) ||
        MouseMode() != 0 || Doc->IsMouseTracking())
        return {};
    TDoc& doc = *Doc;
    THitInfo hit;
    HitTest(x, y, hit);
    if (IsTextArea(hit.Area) && !doc.IsParagraphInactive(hit.CaretPos.Par)) {
        // HitTest has just refilled these lists; the first entry of each decides. A page reference
        // counts as a link only where no hyperlink was found.
        const TField* link = m_hitLists.Hyperlinks.empty() ? nullptr : doc.LocatedField(m_hitLists.Hyperlinks.front());
        const TField* first = m_hitLists.Fields.empty() ? nullptr : doc.LocatedField(m_hitLists.Fields.front());
        const bool pageRef = !link && first && first->Type == kFieldTypePageRef && first->IsHyperlinked();
        if (link || pageRef) {
            std::string address, location, screenTip;
            if (link) {
                ParseHyperlinkField(link->Instruction, address, location, screenTip);
            } else {
                bool hyperlink = false, relative = false;
                ParsePageRefField(first->Instruction, hyperlink, relative, location);
            }
            // The screen tip wins, then the address. Address and location join as "a.doc#part",
            // and a location alone is a place in this document, shown by the words around its
            // bookmark. A page reference sets neither tip nor address, so it takes that last way.
            std::u16string hint = Wide(screenTip);
            if (hint.empty()) {
                if (location.empty())
                    hint = Wide(address);
                else if (!address.empty())
                    hint = Wide(address + "#" + location);
                else
                    hint = BookmarkHint(doc, location);
            }
            // Where following needs Ctrl, a selection suppresses the hint. An empty hint stays
            // empty rather than showing the instruction alone.
            if (Options().CtrlClkToFollowHLink) {
                if (doc.HasSelection())
                    hint.clear();
                else if (!hint.empty())
                    hint += u"\r\rUse Ctrl+Click to follow hyperlink";
            }
            reevaluateMs = kLinkHintMs;
            return hint;
        }
        TObjectHandle note = kNoObject;
        if (hit.NoteRef != kNoObject) {
            if (const TField* reference = doc.LocatedField(hit.NoteRef))
                note = reference->Note;
        } else if (first && first->Type == kFieldTypeNoteRef && first->IsHyperlinked()) {
            // The lookup may yield the reference mark or another handle. A mark leads on to its
            // note; anything else is taken as the note itself.
            if (const TObjectHandle reference = first->FindReferencedNote(doc.Fields, MarkServicesFor(doc));
                reference != kNoObject) {
                const TField* mark = doc.LocatedField(reference);
                note = mark && mark->Kind == kMarkNoteRef ? mark->Note : reference;
            }
        }
        if (note != kNoObject) {
            std::u16string hint = NoteHint(doc, note);
            if (!hint.empty())
                reevaluateMs = kLinkHintMs;
            return hint;
        }
        return {};
    }
    if (hit.Area == kHitOutside && hit.OnPageGap) {
        reevaluateMs = kGapHintMs;
        return Options().HideWhiteSpace ? u"Double-click to show white space" : u"Double-click to hide white space";
    }
    return {};
}

// --- The spelling menu ---------------------------------------------------------------------

bool TDocForm::IsCaretOnMisspeltWord() {
    if (!IsAlive())
        return false;
    TDoc& doc = *Doc;
    // Both options must be on: checking as you type and the underline.
    const uint16_t spelling = kSpellAsYouType | kSpellUnderline;
    if (doc.HasSelection() || (SpellOptions() & spelling) != spelling)
        return false;
    const TTextPos remembered = doc.Caret;
    // The word is checked at the caret, so the caret is placed first. On success it stays there
    // and the manager keeps the result, which ShowSpellingMenu reads; on failure the remembered
    // position is put back.
    PlaceCaretQuietly(doc.Caret);
    TSpellcheckManager& manager = GetSpellcheckManager();
    manager.CheckWordAtCaret(doc);
    const TCaretCheck& check = manager.CaretCheck();
    const TTextSpan& word = check.Word;
    // A word without a checker qualifies as well, since it has a menu of its own. Both edges of
    // the word count: at offset 10 with length 4, the caret may stand from 10 to 14.
    if ((check.Misspelt || check.NoChecker) && !check.IsAddress && check.Language != kLanguageNone &&
        word.Length > 0 && word.Pos.Par == doc.Caret.Par && doc.Caret.Offset >= word.Pos.Offset &&
        doc.Caret.Offset <= word.Pos.Offset + word.Length)
        return true;
    PlaceCaretQuietly(remembered);
    return false;
}

void TDocForm::ShowSpellingMenu(const TTextPos& position) {
    if (!IsAlive())
        return;
    TDoc& doc = *Doc;
    // The result of the latest CheckWordAtCaret, so that check must have run for this word. It is
    // copied because the caret moves below and the menu is built from it.
    const TCaretCheck check = GetSpellcheckManager().CaretCheck();
    const TTextSpan word = check.Word;

    // The menu opens beside the word's lines, never over them.
    auto caretAt = [&](int32_t offset) {
        // Measuring moves the document's real caret; it ends up at the requested position when
        // PlaceCaret runs further down.
        doc.SetCaretAt(word.Pos.Par, offset, 0, TDoc::kNoLineHint);
        doc.CalcCaretPoint();
        return DocToWindow(doc.CaretPoint);
    };
    const TPoint start = caretAt(word.Pos.Offset);
    const TPoint end = caretAt(word.Pos.Offset + word.Length);
    // A word can wrap, so the band reaches from the top of its first line to the bottom of its
    // last, across the whole screen. With the end at Y 200 and a caret 18 high, the band ends at
    // 218 and the menu starts at 219.
    const TPoint bandTop = Native().ClientToScreen({0, start.Y});
    const TPoint bandBottom = Native().ClientToScreen({0, end.Y + doc.CaretSize.Y});
    const TRect band{0, bandTop.Y, platform::ScreenWidth(), bandBottom.Y};
    const TPoint at = Native().ClientToScreen({end.X + 1, end.Y + doc.CaretSize.Y + 1});

    // The order matters: a doubled word gets its own menu whatever else the check found, and a
    // missing checker is told apart from a checker without suggestions.
    const char* name = check.Doubled                 ? "DBLDWRD"
                       : check.NoChecker             ? "NOSPELLCHECKER"
                       : check.Suggestions.empty()   ? "MSPLTWRD_NOSUGG"
                                                     : "MSPLTWRD";
    auto menu = std::make_unique<TMenu>(TMenu::TKind::Popup);
    LoadMenuFromResource(*menu, name, false);
    AddDictionaries(*menu, check);
    if (!check.Doubled) {
        AddSuggestions(*menu, check, doc);
        AddLanguages(*menu, doc, check);
    }
    if (doc.HasSelection()) {
        TMenuItem& root = menu->Items();
        root.Add(std::make_unique<TMenuItem>("-", 0));
        for (int32_t command : kClipboardCommands)
            root.Add(std::make_unique<TMenuItem>(
                HotKeyManager().CaptionWithHotKey(command, CommandManager().GetMenuCaption(command, TAmpersands::Keep)),
                command));
    }

    // The marks at the position become the lists the part menus act on.
    doc.PlaceCaret(position, 0);
    // Hyperlinks and tables of contents have lookups of their own below. Left in the general
    // search, they would show up as plain fields too.
    TFieldTypeSet notFields;
    notFields.set(kFieldTypeHyperlink);
    notFields.set(kFieldTypeTOC);
    const TObjectHandle field = MarkAtPosition(doc, position, nullptr, notFields, kAnyFieldType, kMarkField);
    const TObjectHandle contents = MarkAtPosition(doc, position, nullptr, {}, kFieldTypeTOC, kMarkField);
    const TObjectHandle link = MarkAtPosition(doc, position, nullptr, {}, kFieldTypeHyperlink, kMarkField);
    const TObjectHandle noteRef = MarkAtPosition(doc, position, nullptr, {}, kAnyFieldType, kMarkNoteRef);
    const TObjectHandle note = MarkAtPosition(doc, position, nullptr, {}, kAnyFieldType, kMarkNoteText);
    m_hitLists.Clear();
    const bool inSelection = doc.HasSelection() && doc.IsInSelection(position);
    auto fill = [&](std::vector<TObjectHandle>& list, TObjectHandle found, int32_t kind, int32_t type) {
        FillHitList(doc, inSelection, list, found, kind, type);
    };
    fill(m_hitLists.Fields, field, kMarkField, -1);
    fill(m_hitLists.Hyperlinks, link, kMarkField, kFieldTypeHyperlink);
    fill(m_hitLists.NoteRefs, noteRef, kMarkNoteRef, -1);
    fill(m_hitLists.NoteTexts, note, kMarkNoteText, -1);
    if (contents != kNoObject)
        m_hitLists.Contents.push_back(contents);

    uint32_t parts = 0;
    if (!m_hitLists.Fields.empty())
        parts |= kPartField;
    if (!m_hitLists.Hyperlinks.empty())
        parts |= kPartHyperlink;
    if (!m_hitLists.Contents.empty())
        parts |= kPartContents;
    // A note reference takes precedence, so the parts for a reference and for note text never
    // appear together.
    if (!m_hitLists.NoteRefs.empty())
        parts |= kPartNoteRef;
    else if (!m_hitLists.NoteTexts.empty())
        parts |= kPartNote;
    // Zero means no list, and an undefined value gives no single list to act on; neither adds the
    // list part.
    if (doc.CurParFormat[kParList] != 0 && doc.CurParFormat[kParList] != kUndefinedAttr)
        parts |= kPartList;

    std::vector<TMenu*> slots{menu.get()};
    const std::vector<TMenu*> rest = ContextMenuSlots(parts);
    // The empty slot comes between the spelling menu and the part menus, and is left out when
    // there are none.
    if (!rest.empty())
        slots.push_back(nullptr);
    slots.insert(slots.end(), rest.begin(), rest.end());
    if (!doc.HasSelection())
        ShowCaret();
    NoteUserActivity();
    // The global takes over the menu before it is shown, which frees the previous one. The pointer
    // in the slots stays valid because the move changes the owner, not the object, and the click
    // handlers live on with it.
    g_spellingMenu = std::move(menu);
    ShowCompositePopup(slots, at, &band);
}
