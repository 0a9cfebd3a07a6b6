/*
 * Builds, updates and removes a table of contents, and moves paragraphs between heading levels. A
 * build removes the table found at the caret, collects the headings from there to the next table,
 * plans a bookmark for each and then writes the entries one by one in front of the text. Each
 * entry is copied heading text with an optional page reference, inside a link to the heading's
 * bookmark, and the whole table is then wrapped in a TOC field and given a bookmark. The order
 * matters: paragraph numbers are worked out from how many paragraphs have gone in so far, and tabs
 * are set only after the entries are reset to their styles. The changes run through document steps
 * and commands, and the installed routines connect the functions to the command system.
 */
#include "editing/TableOfContents.h"

#include "document/ColumnGeometry.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/ParStream.h"
#include "document/PostActions.h"
#include "document/Styles.h"
#include "document/TabManager.h"
#include "editing/Bookmarks.h"
#include "editing/EditOperations.h"
#include "editing/FormatCommands.h"
#include "editing/Hyperlinks.h"
#include "editing/Marks.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "editing/Primitives.h"
#include "editing/SectionCommands.h"
#include "editing/ShellHooks.h"
#include "editing/StyleCommands.h"
#include "editing/TextSteps.h"
#include "foundation/settings/Options.h"
#include "foundation/settings/OptionsHolder.h"

#include <algorithm>
#include <memory>

namespace {

// Limits the characters copied from a heading. The list number and the page number come on top of
// it.
constexpr size_t kMaxEntryChars = 256;
constexpr int32_t kStyleTocTitleId = kStyleTocTitle;

TTextPos At(int32_t par, int32_t offset) { return TTextPos{par, offset, 0, 0}; }

// CharCount includes the paragraph end, so this is both the length of the text and the offset of
// the paragraph end.
int32_t TextLength(const TDoc& doc, int32_t par) { return doc.Par(par).CharCount() - 1; }

// There is no bounds check here, so callers must keep the offset inside the paragraph.
uint8_t CharAt(const TDoc& doc, int32_t par, int32_t offset) { return doc.Par(par).PlainText().Data()[offset]; }

// The built-in id itself is returned as the level and compared directly with the Levels option, so
// the heading ids have to run from 1 to 9. 0 stands for any paragraph that is no heading,
// including one with an invalid style.
int32_t HeadingLevel(const TDoc& doc, int32_t par) {
    const int32_t style = doc.Par(par).Format[kParStyle];
    if (!doc.Styles->ValidIndex(style))
        return 0;
    const int32_t id = (*doc.Styles)[style].BuiltInId;
    return id >= kStyleHeading1 && id <= kStyleHeading9 ? id : 0;
}

void InsertText(TDoc& doc, const TTextPos& at, const std::string& text) {
    TMemory memory;
    memory.SetData(text.data(), static_cast<int32_t>(text.size()));
    doc.PrepareTypingFormat(at, TDoc::TTypingStart::Fresh);
    InsertPlainText(doc, memory, at, 0);
}

void SetStyle(TDoc& doc, int32_t par, int32_t style) {
    // A negative index means the style is missing and leaves the paragraph alone, so callers can
    // pass the result of a style lookup directly. An unchanged style adds no step to the undo
    // operation.
    if (style < 0 || doc.Par(par).Format[kParStyle] == style)
        return;
    TParFormat format = doc.Par(par).Format;
    format[kParStyle] = style;
    FormatParagraphByStep(doc, par, format);
}

// The heading's first characters with their character formatting, as the
// duplicate command copies text, at the end of the working paragraph. Marks
// stay with the heading; note numbers, pictures and objects, which a copy
// cannot own by itself, are left out.
void CopyHeadingText(TDoc& doc, int32_t heading, int32_t working) {
    const TPar& par = doc.Par(heading);
    const int32_t length = std::min<int32_t>(TextLength(doc, heading), kMaxEntryChars);
    if (length <= 0)
        return;
    TCharFormat start;
    doc.PushFlags(kFlagPlainFormats);
    doc.CharFormatInParagraph(heading, 1, start);
    doc.PopFlags();
    TMemory stream;
    // The format in force at the heading's start is written out slot by slot ahead of the text,
    // because the copied stream itself records only the changes that come later.
    for (int slot = 0; slot < kCharSlotCount; ++slot)
        AppendObjectRecord(stream, static_cast<uint8_t>(slot), static_cast<uint32_t>(start[slot]));
    // Items take up bytes in the stream beyond the characters, so both character offsets are
    // turned into stream offsets before walking.
    const int32_t from = par.StreamOffsetOfChar(0);
    const int32_t to = par.StreamOffsetOfChar(length);
    TStreamWalker walker(par.Stream, from);
    TStreamElement e;
    while (walker.Next(e) && e.Offset < to) {
        if (!e.IsItem) {
            // A run that crosses the limit is cut: with a run at stream offset 10 of length 300
            // and `to` at 266, only 256 bytes are copied.
            stream.Append(par.Stream.Data() + e.Offset, std::min(e.Length, to - e.Offset));
            continue;
        }
        const bool skipped = IsRangeMarkKind(e.Kind) || e.Kind == kItemPicture || e.Kind == kItemOleObject ||
                             e.Kind == kItemSectionBreak || !IsKnownKind(e.Kind) ||
                             (e.Kind == kItemSpecialChar && (e.Value == kCodeNoteMark || e.Value == kCodeParEnd));
        if (!skipped)
            stream.Append(par.Stream.Data() + e.Offset, kItemSize);
    }
    const TTextPos at = At(working, TextLength(doc, working));
    doc.PrepareTypingFormat(at, TDoc::TTypingStart::Fresh);
    InsertContentAt(doc, stream, at, 0, kStoryMain, 0);
}

// The bookmark an entry links to: the heading's own, or one planned over
// its text, named before anything changes so that naming looks at the
// document once.
struct THeadingBookmark {
    // When this is set the heading already has a bookmark, and the remaining fields keep their
    // defaults. Otherwise Start and End are offsets inside the heading paragraph, so they hold
    // even when paragraphs are inserted above it.
    TObjectHandle Existing = kNoObject;
    int32_t Start = 0;
    int32_t End = 0;
    std::string Name;
};

std::vector<THeadingBookmark> PlanHeadingBookmarks(TDoc& doc, const std::vector<int32_t>& headings) {
    std::vector<THeadingBookmark> plans(headings.size());
    // Holds only the first bookmark of each paragraph: bookmarks starting in paragraphs 3, 3 and 7
    // give two entries. Walking the fields by their start keeps the list sorted by paragraph,
    // which the binary search below needs.
    std::vector<std::pair<int32_t, TObjectHandle>> firstBookmark; // paragraph, bookmark
    for (TObjectHandle h : doc.FieldsByStart()) {
        const TField* f = doc.Fields.Get(h);
        TFragment range;
        if (f && f->Kind == kFieldBookmark && MarkRange(doc, h, range))
            if (firstBookmark.empty() || firstBookmark.back().first != range.Start.Par)
                firstBookmark.emplace_back(range.Start.Par, h);
    }
    std::vector<std::string> planned;
    for (size_t k = 0; k < headings.size(); ++k) {
        const int32_t heading = headings[k];
        // Handle 0 in the search pair makes the search stop at the heading's own entry if there is
        // one. If not, it lands on a later paragraph or the end, and the test that follows rejects
        // it.
        const auto it = std::lower_bound(firstBookmark.begin(), firstBookmark.end(),
                                         std::pair<int32_t, TObjectHandle>{heading, 0});
        if (it != firstBookmark.end() && it->first == heading) {
            plans[k].Existing = it->second;
            continue;
        }
        int32_t start = 0;
        const int32_t end = TextLength(doc, heading);
        // Break characters at the front of the heading are kept out of the bookmark. If nothing
        // else is there, the start goes back to 0 and the whole text is taken.
        while (start < end && CharAt(doc, heading, start) >= kCodeParEnd && CharAt(doc, heading, start) <= kCodePageBreak)
            ++start;
        if (start >= end)
            start = 0;
        plans[k].Start = start;
        plans[k].End = start >= end ? 0 : end;
        std::string name = DeriveBookmarkName(doc, TFragment{At(heading, plans[k].Start), At(heading, plans[k].End)});
        // Two headings of one text get names of their own.
        if (std::find(planned.begin(), planned.end(), name) != planned.end()) {
            // Planned names are not in the document yet, so both the plan and the document are
            // checked. Three headings that all derive "Intro" get Intro, Intro_2 and Intro_3, as
            // long as the document has none of the numbered names.
            std::string base = name;
            for (int n = 2; std::find(planned.begin(), planned.end(), name) != planned.end() ||
                            BookmarkNameExists(doc, name);
                 ++n)
                name = base + "_" + std::to_string(n);
        }
        planned.push_back(name);
        plans[k].Name = std::move(name);
    }
    return plans;
}

std::string HeadingBookmark(TDoc& doc, int32_t heading, const THeadingBookmark& plan) {
    // An existing bookmark is used under its own name, which is kept in Instruction. Only a
    // heading without one gets the planned bookmark, at the moment its entry is built.
    if (const TField* f = doc.Fields.Get(plan.Existing))
        return f->Instruction;
    auto field = std::make_unique<TField>();
    field->Kind = kFieldBookmark;
    field->Instruction = plan.Name;
    const TObjectHandle mark = doc.Fields.Add(std::move(field));
    InsertFieldMarks(doc, mark, heading, plan.Start, heading, plan.End);
    return plan.Name;
}

void BuildEntry(TDoc& doc, const TGenerateTOC_Options& options, int32_t heading, int32_t working, int32_t tocStyle,
                const THeadingBookmark& plan) {
    // The name comes first because both the page reference and the link are built from it.
    const std::string name = HeadingBookmark(doc, heading, plan);

    // WiseCutPaste belongs to the program's settings, not to this call. It is off while text is
    // copied and trimmed, and its old value returns before the tail is added.
    TOptions& settings = Options();
    const bool smart = settings.WiseCutPaste;
    settings.WiseCutPaste = false;
    if (TextLength(doc, heading) > 0)
        CopyHeadingText(doc, heading, working);
    // The list number is not part of the heading's characters, so it is fetched separately and put
    // in front of the copied text as UTF-16.
    const std::u16string number = doc.Par(heading).ListNumberText();
    if (!number.empty()) {
        TMemory text;
        for (char16_t c : number)
            text.AppendWord(c);
        doc.PushFlags(kFlagPlainInsert);
        doc.PrepareTypingFormat(At(working, 0), TDoc::TTypingStart::Fresh);
        InsertPlainText(doc, text, At(working, 0), kInsertUtf16);
        doc.PopFlags();
    }
    // Going from the end keeps the offsets still to be visited right. Note marks are deleted,
    // while a break or tab becomes a space unless it is the first character: "1.", a tab and
    // "Intro" become "1. Intro". An entry must stay on one line, and its only tab should be the
    // one before the page number.
    for (int32_t i = TextLength(doc, working) - 1; i >= 0; --i) {
        const uint8_t c = CharAt(doc, working, i);
        const bool isBreak = c >= kCodeColumnBreak && c <= kCodeTab;
        if (!isBreak && c != kCodeNoteMark)
            continue;
        DeleteText(doc, nullptr, At(working, i), 0, At(working, i + 1));
        if (isBreak && i > 0)
            InsertText(doc, At(working, i), " ");
    }
    settings.WiseCutPaste = smart;

    // The question mark is the text the page reference will enclose. The closing paragraph end
    // splits the working paragraph, so the entry stands alone and an empty paragraph follows for
    // the next one.
    const int32_t textEnd = TextLength(doc, working);
    std::string tail;
    if (options.PageNum)
        tail += options.RightAlign ? "\t?" : " ?";
    tail += "\r";
    InsertText(doc, At(working, textEnd), tail);
    if (options.PageNum) {
        // The placeholder is now the last character of the entry. With text of 12 characters and a
        // tab, the length becomes 14, and the field encloses 13 to 14.
        const int32_t q = TextLength(doc, working) - 1;
        auto field = std::make_unique<TField>();
        field->Kind = kFieldOrdinary;
        field->Type = kFieldTypePageRef;
        field->Instruction = "PAGEREF " + name;
        const TObjectHandle ref = doc.Fields.Add(std::move(field));
        InsertFieldMarks(doc, ref, working, q, working, q + 1);
    }
    // The entry links to its heading. The link's look would be reset with
    // the entry's characters at once, so only its field is made.
    const int32_t length = TextLength(doc, working);
    auto link = std::make_unique<TField>();
    link->Kind = kFieldOrdinary;
    link->Type = kFieldTypeHyperlink;
    link->Instruction = BuildHyperlinkField("", name, "");
    const TObjectHandle handle = doc.Fields.Add(std::move(link));
    // Both link marks go in with one step, the start at offset 0 and the end behind the last
    // character, so the link also encloses the page reference.
    TMarkItemChange changes[2];
    changes[0] = {handle, working, 0, false, TMarkItemMode::Insert, kSlotLast, 0};
    changes[1] = {handle, working, length, true, TMarkItemMode::Insert, kSlotLast, 0};
    auto step = std::make_unique<TMarkItemsOperation>(doc, changes, true);
    step->Redo();
    AddSubOperation(doc, std::move(step));
    SetStyle(doc, working, tocStyle);
    // The caret moves to the empty paragraph that the tail opened, where the next entry will be
    // written.
    doc.Selection.SetSingle(working + 1, 0, working + 1, 0);
    doc.Caret = At(working + 1, 0);
}

// The entry's one right tab at the text width, unless it has it already.
void SetEntryTab(TDoc& doc, int32_t par, int32_t leaderOption) {
    if (!TabManager())
        return;
    // The width is the page less both margins: 12240 with margins of 1440 each gives 9360. Page
    // measures come from the first section of the sequence and columns from the paragraph's own
    // section. With several columns the first column's width is used instead.
    const TSection& section = doc.FirstSectionOfSequence(std::min(par, doc.StoryLastParagraph(kStoryMain)));
    const TSection& own = doc.SectionOfParagraph(std::min(par, doc.StoryLastParagraph(kStoryMain)));
    int32_t width = section.PageParams.PageWidth - section.PageParams.LeftMargin - section.PageParams.RightMargin;
    if (own.Format.ColumnCount > 1) {
        TColumnEntry first;
        GetColumnBounds(own.Format, section.PageParams, 0, first);
        width = first.Width;
    }
    const TTabTable* table = TabManager()->Table(doc.Par(par).Format[kParTabTable]);
    uint8_t leader = static_cast<uint8_t>(leaderOption);
    // 255 or a negative value means no leader was chosen. The leader of the last tab stop is then
    // kept, or dots are used if the paragraph has no stops.
    if (leaderOption == 255 || leaderOption < 0)
        leader = table && table->Count() > 0 ? UnpackTabStop(table->Stop(table->Count() - 1)).Leader : uint8_t(kLeaderDots);
    // A single right tab at or inside the text width with the right leader is left as it is, so a
    // position set by hand survives. Any other set of tabs is replaced.
    if (table && table->Count() == 1) {
        const TTabStop stop = UnpackTabStop(table->Stop(0));
        if (stop.Type == kTabRight && stop.Position <= width && stop.Leader == leader)
            return;
    }
    TTabTable tabs;
    tabs.Add(PackTabStop(width, kTabRight, leader));
    TParFormat format = doc.Par(par).Format;
    // Paragraphs refer to tab tables by index, so the new table goes to the manager and only its
    // index is stored in the format.
    format[kParTabTable] = TabManager()->Intern(tabs);
    FormatParagraphByStep(doc, par, format);
}

std::string FreeTableBookmarkName(TDoc& doc) {
    const std::string base = "_Table_Of_Contents";
    if (!BookmarkNameExists(doc, base))
        return base;
    // Numbering starts at 2, so the second table is _Table_Of_Contents_2. The loop ends at the
    // first name not in use.
    for (int n = 2;; ++n) {
        const std::string name = base + "_" + std::to_string(n);
        if (!BookmarkNameExists(doc, name))
            return name;
    }
}

int32_t NextTocStart(TDoc& doc, int32_t from) {
    // One past the last paragraph of the main story means that no further table follows. The
    // caller stops there, so headings behind another table are left to that table.
    int32_t next = doc.StoryLastParagraph(kStoryMain) + 1;
    for (TObjectHandle h : doc.FieldsByStart()) {
        const TField* f = doc.Fields.Get(h);
        TFragment range;
        if (f && f->Kind == kFieldOrdinary && f->Type == kFieldTypeTOC && MarkRange(doc, h, range) &&
            range.Start.Par >= from && range.Start.Par < next)
            next = range.Start.Par;
    }
    return next;
}

// The update reads the old table's look back into its styles and options.
void ReadOldTable(TDoc& doc, TObjectHandle toc, const TFragment& range, TGenerateTOC_Options& options) {
    const int32_t last = std::min(range.End.Par, doc.ParCount() - 1);
    // The title style and the nine entry styles are each looked up in the old table. The first
    // paragraph using a style serves as the sample from which that style is updated.
    std::vector<int32_t> wanted{kStyleTocTitleId};
    for (int32_t n = 1; n <= 9; ++n)
        wanted.push_back(TocStyleId(n));
    // Becomes the first paragraph of the lowest entry level present, and is looked at further down
    // to find the alignment and the leader.
    int32_t firstEntry = -1;
    for (int32_t id : wanted) {
        const int32_t style = doc.Styles->IndexOfBuiltIn(id);
        if (style < 0)
            continue;
        for (int32_t p = range.Start.Par; p <= last; ++p) {
            if (doc.Par(p).Format[kParStyle] != style)
                continue;
            if (id != kStyleTocTitleId && firstEntry < 0)
                firstEntry = p;
            // UpdateStyle gets only the document and the style, so the sample paragraph is handed
            // over through the selection. The build sets the selection anew later.
            doc.Selection.SetSingle(p, 0, p, 1);
            doc.PushFlags(kFlagKeepSelection);
            UpdateStyle(doc, style);
            doc.PopFlags();
            break;
        }
    }
    // The field text supplies the options first. Page numbers and right alignment are then cleared
    // and read from the table itself, so the update follows what the table shows.
    ParseTOCField(doc.Fields.Get(toc)->Instruction, options);
    options.PageNum = false;
    options.RightAlign = false;
    for (TObjectHandle h : doc.FieldsByStart()) {
        const TField* f = doc.Fields.Get(h);
        TFragment r;
        if (f && f->Type == kFieldTypePageRef && MarkRange(doc, h, r) && IsPosInFragment(r.Start, range))
            options.PageNum = true;
    }
    // Right alignment needs both a tab character in the sample entry and a right tab stop. If
    // there are several right stops, the leader of the last one is taken.
    if (firstEntry >= 0 && TabManager()) {
        const TPar& par = doc.Par(firstEntry);
        const TTabTable* table = TabManager()->Table(par.Format[kParTabTable]);
        const bool hasTab = std::find(par.PlainText().Data(), par.PlainText().Data() + par.CharCount(), kCodeTab) !=
                            par.PlainText().Data() + par.CharCount();
        if (table && hasTab)
            for (int32_t i = 0; i < table->Count(); ++i)
                if (UnpackTabStop(table->Stop(i)).Type == kTabRight) {
                    options.RightAlign = true;
                    options.TabLeader = static_cast<int8_t>(UnpackTabStop(table->Stop(i)).Leader);
                }
    }
}

// A style made from the program's default of that id.
std::unique_ptr<TStyle> DefaultStyleCopy(TStyleList& owner, int32_t id) {
    auto style = std::make_unique<TStyle>(&owner);
    style->BuiltInId = id;
    style->KeyName = BuiltInStyleKeyName(id);
    style->DisplayName = BuiltInStyleDisplayName(id);
    ResetCharFormat(style->CharFormat);
    ResetParFormat(style->ParFormat);
    // The names and reset formats set above remain when there is no style manager or its defaults
    // lack this id. Otherwise the default style replaces them.
    if (TStyleManager* manager = StyleManager()) {
        const TStyleList& defaults = manager->DefaultStyles();
        const int32_t i = defaults.IndexOfBuiltIn(id);
        if (i >= 0) {
            style->KeyName = defaults[i].KeyName;
            style->DisplayName = defaults[i].DisplayName;
            style->CharFormat = defaults[i].CharFormat;
            style->ParFormat = defaults[i].ParFormat;
        }
    }
    return style;
}

void CreateMissingTocStyles(TDoc& doc, int32_t levels) {
    // The missing ids are gathered first, so a document that has all the styles gets no change.
    // They are listed by rising level, which the loop below relies on.
    std::vector<int32_t> missing;
    if (doc.Styles->IndexOfBuiltIn(kStyleTocTitleId) < 0)
        missing.push_back(kStyleTocTitleId);
    for (int32_t n = 1; n <= levels; ++n)
        if (doc.Styles->IndexOfBuiltIn(TocStyleId(n)) < 0)
            missing.push_back(TocStyleId(n));
    if (missing.empty())
        return;
    // The source list is empty, so the import brings in no styles itself. It serves to have
    // everything the callback adds count as one change.
    const TStyleList empty;
    ImportStylesAsOneChange(doc, empty, {}, false, [&](TStyleList& list, const std::vector<int32_t>&) {
        // Index 0 stands in when the document has no Normal style. An undefined left indent counts
        // as 0.
        const int32_t normal = std::max(0, list.IndexOfBuiltIn(kStyleNormal));
        TParFormat normalFormat;
        list[normal].EffectiveFormats(nullptr, &normalFormat, 0);
        const int32_t normalIndent = normalFormat[kParLeftIndent] == kUndefinedAttr ? 0 : normalFormat[kParLeftIndent];
        for (int32_t id : missing) {
            auto style = DefaultStyleCopy(list, id);
            if (id != kStyleTocTitleId) {
                const int32_t n = id - kStyleToc1 + 1;
                // Levels are added in rising order, so for level 2 and up the level above is
                // already in the list, either from the document or from an earlier turn of this
                // loop.
                const int32_t previous = n > 1 ? list.IndexOfBuiltIn(TocStyleId(n - 1)) : -1;
                // An entry style keeps only the names of the default. Its formats start empty and
                // are copied from the level above, so a new level matches those already in the
                // document.
                ResetParFormat(style->ParFormat);
                ResetCharFormat(style->CharFormat);
                if (previous >= 0) {
                    const TStyle& p = list[previous];
                    style->CharFormat = p.CharFormat;
                    style->ParFormat = p.ParFormat;
                    style->BasedOn = p.BasedOn;
                    style->NextStyle = p.NextStyle;
                    // If the level above has no indent of its own, its place is worked out from
                    // its number. For level 3 with a Normal indent of 0 that is one step, and
                    // adding one more gives two steps.
                    const int32_t indent = p.ParFormat[kParLeftIndent] == kUndefinedAttr
                                               ? normalIndent + (n - 2) * kTocIndentStep
                                               : p.ParFormat[kParLeftIndent];
                    style->ParFormat[kParLeftIndent] = indent + kTocIndentStep;
                } else {
                    style->BasedOn = normal;
                    style->ParFormat[kParLeftIndent] = normalIndent + (n - 1) * kTocIndentStep;
                }
            } else {
                style->BasedOn = normal;
            }
            // The index is known only after the add, so a style with no following style is pointed
            // at itself here.
            const int32_t index = list.Add(std::move(style));
            if (list[index].NextStyle < 0)
                list[index].NextStyle = index;
        }
    });
}

} // namespace

void EnsureTOCStyles(TDoc& doc, const TGenerateTOC_Options& options, TDoc* styleSource, bool update) {
    const int32_t levels = std::clamp(options.Levels, 1, 9);
    // A separate source document has all its styles imported first, replacing those of the same
    // kind here, before the templates are looked at.
    if (styleSource && styleSource->Styles && styleSource != &doc) {
        std::vector<int32_t> all;
        for (int32_t i = 0; i < styleSource->Styles->Count(); ++i)
            all.push_back(i);
        ImportStylesAsOneChange(doc, *styleSource->Styles, all, true, nullptr);
    }
    // Position 0 is kept for the template named in the options and holds a null pointer when there
    // is none, because the replace rule below goes by position. The shared pointers keep the
    // template documents alive until the loop is done.
    std::vector<std::shared_ptr<TDoc>> sources;
    TEditingShellHooks& shell = EditingShellHooks();
    if (!options.Template.empty() && !update)
        sources.push_back(shell.TemplateDocument(doc, options.Template));
    else
        sources.push_back(nullptr);
    if (!doc.IsTemplateFile())
        sources.push_back(shell.TemplateDocument(doc, std::string()));
    for (size_t k = 0; k < sources.size(); ++k) {
        const TDoc* source = sources[k].get();
        if (!source || source == &doc || !source->Styles)
            continue;
        // The first two sources replace this document's versions outside update mode.
        const bool replace = !update && k < 2 && (styleSource || k == 0);
        // Without replacing, only the styles this document lacks are chosen, so those already
        // changed in the document are kept.
        std::vector<int32_t> chosen;
        std::vector<int32_t> ids{kStyleTocTitleId};
        for (int32_t n = 1; n <= levels; ++n)
            ids.push_back(TocStyleId(n));
        for (int32_t id : ids) {
            const int32_t i = source->Styles->IndexOfBuiltIn(id);
            if (i >= 0 && (replace || doc.Styles->IndexOfBuiltIn(id) < 0))
                chosen.push_back(i);
        }
        if (!chosen.empty())
            ImportStylesAsOneChange(doc, *source->Styles, chosen, replace, nullptr);
    }
    // Runs last, so that styles are made up only for levels no source could supply.
    CreateMissingTocStyles(doc, levels);
}

int32_t BuildTableOfContents(TDoc& doc, const TGenerateTOC_Options& given, TDoc* styleSource, bool update) {
    TGenerateTOC_Options options = given;
    options.Levels = std::clamp(options.Levels, 1, 9);
    const TTextPos reference = doc.HasSelection() ? doc.Selection.First().Start : doc.Caret;
    // The position one character back is tested, so a caret directly behind a table still finds
    // it. From paragraph 12, offset 0, with 30 characters in paragraph 11, it becomes paragraph
    // 11, offset 29.
    TTextPos before = reference;
    if (before.Offset > 0)
        --before.Offset;
    else if (before.Par > 0)
        before = At(before.Par - 1, doc.Par(before.Par - 1).CharCount() - 1);
    TFragment oldRange;
    const TObjectHandle old = doc.MarkAtPosition(before, &oldRange, {}, kFieldTypeTOC, kFieldOrdinary);
    std::string oldInstruction;
    int32_t ins = reference.Par;
    if (old != kNoObject) {
        // The old table has to be read, and its field text copied, before RemoveMark and
        // DeleteText take them away.
        if (update)
            ReadOldTable(doc, old, oldRange, options);
        oldInstruction = doc.Fields.Get(old)->Instruction;
        ins = oldRange.Start.Par;
        // An end behind the paragraph's last character is moved to the start of the next
        // paragraph, so the deletion covers whole paragraphs and leaves no empty one.
        TTextPos end = oldRange.End;
        if (end.Offset >= doc.Par(end.Par).CharCount() && end.Par + 1 < doc.ParCount())
            end = At(end.Par + 1, 0);
        RemoveMark(doc, old);
        DeleteText(doc, nullptr, At(ins, 0), kDeleteKeepNoteTexts, end);
    }
    doc.Selection.SetSingle(ins, 0, ins, 0);
    doc.Caret = At(ins, 0);

    // Searched only after the old table is gone, since otherwise that table would be found at once
    // and no headings would be collected.
    const int32_t spanEnd = NextTocStart(doc, ins);
    std::vector<int32_t> headings;
    for (int32_t p = ins; p < spanEnd && p <= doc.StoryLastParagraph(kStoryMain); ++p) {
        const int32_t level = HeadingLevel(doc, p);
        if (level == 0 || level > options.Levels)
            continue;
        // An empty heading counts only if it has a list number, which is then all the entry shows.
        if (TextLength(doc, p) == 0 && doc.Par(p).ListNumberText().empty())
            continue;
        headings.push_back(p);
    }
    const std::vector<THeadingBookmark> plans = PlanHeadingBookmarks(doc, headings);
    int32_t working = ins;
    int32_t first = ins;
    for (size_t k = 0; k < headings.size(); ++k) {
        // Styles and the paragraph for the table are made only once a heading is known, so a
        // document without headings gets neither.
        if (k == 0) {
            EnsureTOCStyles(doc, options, styleSource, update);
            const int32_t headingStyle = doc.Par(ins).Format[kParStyle];
            doc.PushFlags(kFlagPlainInsert);
            doc.PushFlags(kFlagInsertKeepsMarks);
            // A new paragraph is opened in front of the text. The mark cut goes around this
            // insertion, naming the old position first and then the start of the paragraph pushed
            // down, so that marks on the text go along with it.
            BeginMarkCut(doc, At(ins, 0), At(ins, 0), TMarkCutMode::AllMarks);
            InsertText(doc, At(ins, 0), "\r");
            EndMarkCut(doc, At(ins + 1, 0), At(ins + 1, 0));
            doc.PopFlagsN(2);
            // The new paragraph becomes Normal so that it is not a heading itself, and the one
            // pushed down is given the style it had.
            SetStyle(doc, ins, std::max(0, doc.Styles->IndexOfBuiltIn(kStyleNormal)));
            SetStyle(doc, ins + 1, headingStyle);
            if (options.ShowTitle) {
                InsertText(doc, At(ins, 0), options.Title + "\r");
                SetStyle(doc, ins, doc.Styles->IndexOfBuiltIn(kStyleTocTitleId));
                working = ins + 1;
            }
        }
        // Each paragraph added so far pushes the headings down by one. With ins 5, headings 8 and
        // 12 and no title, the first is now at 9 and the second, after one entry, at 14.
        const int32_t heading = headings[k] + (working + 1 - ins);
        const int32_t level = HeadingLevel(doc, heading);
        BuildEntry(doc, options, heading, working, doc.Styles->IndexOfBuiltIn(TocStyleId(level)), plans[k]);
        ++working;
    }
    if (headings.empty())
        return 0;

    // Each entry leaves an empty paragraph behind it, so `working` now points past the table and
    // the last entry is the one before.
    const int32_t lastEntry = working - 1;
    const TFragment table{At(first, 0), At(lastEntry, TextLength(doc, lastEntry))};
    // The copied characters still carry the heading's own formatting. Resetting gives the entries
    // the look of their TOC styles, and the tabs are set afterwards so that the reset does not
    // undo them.
    ResetToStyleFormat(doc, nullptr, &table, false);
    ResetToStyleFormat(doc, nullptr, &table, true);
    // The title has no page number and is left out. A negative leader is passed as 255, which lets
    // SetEntryTab keep the leader it finds.
    if (options.PageNum && options.RightAlign)
        for (int32_t p = options.ShowTitle ? first + 1 : first; p <= lastEntry; ++p)
            SetEntryTab(doc, p, options.TabLeader < 0 ? 255 : options.TabLeader);
    auto field = std::make_unique<TField>();
    field->Kind = kFieldOrdinary;
    field->Type = kFieldTypeTOC;
    // An update keeps the old field text unchanged, and only a new table gets text built from the
    // options.
    field->Instruction = update && !oldInstruction.empty() ? oldInstruction : BuildTOCField(options);
    const TObjectHandle toc = doc.Fields.Add(std::move(field));
    // The end lies behind the last entry's paragraph end, so the field covers whole paragraphs. A
    // later update depends on this when it deletes the old range.
    InsertFieldMarks(doc, toc, first, 0, lastEntry, doc.Par(lastEntry).CharCount());
    // When an old table was replaced, the empty paragraph behind the last entry is removed, so
    // repeated updates do not pile up blank lines. It stays if it is the last of the main story.
    if (old != kNoObject && working < doc.StoryLastParagraph(kStoryMain))
        DeleteText(doc, nullptr, At(working, 0), 0, At(working + 1, 0));

    // AddBookmark is given only a name, so the table is selected first for the bookmark to cover.
    doc.Selection.SetSingle(first, 0, lastEntry, doc.Par(lastEntry).CharCount());
    doc.Caret = At(lastEntry + 1, 0);
    AddBookmark(doc, FreeTableBookmarkName(doc));
    // The caret goes to the paragraph behind the table, or to the last one in the document. From
    // there the next build finds this table again by stepping one position back.
    const TTextPos after = At(std::min(lastEntry + 1, doc.ParCount() - 1), 0);
    doc.Selection.SetSingle(after.Par, 0, after.Par, 0);
    doc.Caret = after;
    TPostActions& latest = doc.LatestPostActions();
    latest.Caret = after;
    latest.Selection.SetSingle(after.Par, 0, after.Par, 0);
    latest.FullRefresh = true;
    doc.MergePostActions();
    return static_cast<int32_t>(headings.size());
}

void RemoveTableOfContents(TDoc& doc, TObjectHandle toc) {
    TFragment range;
    if (!MarkRange(doc, toc, range))
        return;
    RemoveMark(doc, toc);
    // The handles are collected before any field inside is removed, since removing them changes
    // the list being walked. The range includes its start but not its end.
    std::vector<TObjectHandle> inside;
    for (TObjectHandle h : doc.FieldsByStart()) {
        const TField* f = doc.Fields.Get(h);
        TFragment r;
        if (f && f->Kind == kFieldOrdinary && (f->Type == kFieldTypePageRef || f->Type == kFieldTypeHyperlink) &&
            MarkRange(doc, h, r) && CompareTextPos(range.Start, r.Start) <= 0 && CompareTextPos(r.Start, range.End) < 0)
            inside.push_back(h);
    }
    // Going backwards takes a page reference out before the link around it, which starts earlier.
    // The text of the entries is not deleted here.
    for (auto it = inside.rbegin(); it != inside.rend(); ++it) {
        if (doc.Fields.Get(*it)->Type == kFieldTypeHyperlink)
            RemoveHyperlink(doc, *it);
        else
            RemoveMark(doc, *it);
    }
}

// The level counts from 0, so 0 stands for Heading 1, and anything from kBodyTextLevel up means
// body text. Paragraph numbers beyond the document's end are ignored.
void SetHeadingLevel(TDoc& doc, int32_t first, int32_t last, int32_t level) {
    TStyleList& styles = *doc.Styles;
    for (int32_t p = first; p <= last && p < doc.ParCount(); ++p) {
        const int32_t style = doc.Par(p).Format[kParStyle];
        if (!styles.ValidIndex(style))
            continue;
        if (level >= kBodyTextLevel) {
            TParFormat effective;
            // A style that brings its own outline level cannot stay on body text, so the paragraph
            // goes back to Normal. The level set on the paragraph itself is then cleared
            // separately.
            styles[style].EffectiveFormats(nullptr, &effective, 0);
            if (effective[kParOutlineLevel] != kUndefinedAttr && effective[kParOutlineLevel] != kBodyTextLevel)
                SetStyle(doc, p, std::max(0, styles.IndexOfBuiltIn(kStyleNormal)));
            if (doc.Par(p).Format[kParOutlineLevel] != kBodyTextLevel) {
                TParFormat format = doc.Par(p).Format;
                format[kParOutlineLevel] = kBodyTextLevel;
                FormatParagraphByStep(doc, p, format);
            }
            continue;
        }
        if (styles[style].IsHeading()) {
            // Level 2 gives the id of Heading 3. If the document lacks that style, it is imported
            // from the template, or from the program's defaults when the template does not have
            // it.
            const int32_t id = kStyleHeading1 + level;
            if (doc.Styles->IndexOfBuiltIn(id) < 0) {
                std::shared_ptr<TDoc> templ = EditingShellHooks().TemplateDocument(doc, std::string());
                const TStyleList* source = templ && templ->Styles && templ->Styles->IndexOfBuiltIn(id) >= 0
                                               ? templ->Styles.get()
                                               : (StyleManager() ? &StyleManager()->DefaultStyles() : nullptr);
                if (source && source->IndexOfBuiltIn(id) >= 0)
                    ImportStylesAsOneChange(doc, *source, {source->IndexOfBuiltIn(id)}, false,
                                            [id](TStyleList& list, const std::vector<int32_t>&) {
                                                // The automatic list of the imported style is taken
                                                // off, so that changing a level does not start
                                                // numbering the paragraph.
                                                const int32_t i = list.IndexOfBuiltIn(id);
                                                if (i >= 0)
                                                    list[i].ParFormat[kParList] = kNoAutoList;
                                            });
            }
            SetStyle(doc, p, doc.Styles->IndexOfBuiltIn(id));
            continue;
        }
        const std::string& name = styles[style].DisplayName;
        // A family of numbered styles is recognised by a last digit that matches the paragraph's
        // level: "Chapter 1" at level 0 moved to level 2 looks for "Chapter 3". That style is used
        // only if it exists and really has the wanted level.
        const int32_t own = doc.Par(p).Format[kParOutlineLevel];
        if (!name.empty() && own >= 0 && own < 9 && name.back() == static_cast<char>('1' + own)) {
            std::string other = name;
            other.back() = static_cast<char>('1' + level);
            const int32_t i = styles.IndexOfName(other);
            TParFormat effective;
            if (i >= 0) {
                styles[i].EffectiveFormats(nullptr, &effective, 0);
                if (effective[kParOutlineLevel] == level) {
                    SetStyle(doc, p, i);
                    continue;
                }
            }
        }
        // With no matching style, the level is set on the paragraph itself and its style stays.
        TParFormat format = doc.Par(p).Format;
        format[kParOutlineLevel] = level;
        FormatParagraphByStep(doc, p, format);
    }
}

void InstallTableOfContentsCommands() {
    SetCommandRoutine<kOpTableOfContents>([](TCommandContext& c, const TTableOfContentsArgs& a) {
        // A command without options of its own uses those stored in the program's settings.
        const TGenerateTOC_Options options = a.Options ? *a.Options : Options().Internal.TOC;
        c.HeadingsFound = BuildTableOfContents(c.Doc, options, a.StyleSource, a.Update != 0);
    });
    SetCommandRoutine<kOpRemoveTableOfContents>([](TCommandContext& c, const TRemoveTableOfContentsArgs& a) {
        // The names are collected before the removal, because the links and the range can no
        // longer be read afterwards.
        TFragment range;
        if (!MarkRange(c.Doc, a.Field, range))
            return;
        // The bookmarks the entries pointed to, offered for removal afterwards.
        for (TObjectHandle h : c.Doc.FieldsByStart()) {
            const TField* f = c.Doc.Fields.Get(h);
            TFragment r;
            if (!f || !MarkRange(c.Doc, h, r))
                continue;
            std::string name;
            if (f->Kind == kFieldOrdinary && f->Type == kFieldTypeHyperlink && IsPosInFragment(r.Start, range)) {
                std::string address, tip;
                // Only links inside the document count: no address, and a name that belongs to an
                // existing bookmark. The other branch picks up bookmarks starting exactly where
                // the table does, such as the one a build adds.
                ParseHyperlinkField(f->Instruction, address, name, tip);
                if (!address.empty() || name.empty() || !FindBookmarkByName(c.Doc, name))
                    name.clear();
            } else if (f->Kind == kFieldBookmark && CompareTextPos(r.Start, range.Start) == 0) {
                name = f->Instruction;
            }
            // Several fields can lead to the same bookmark, so a name already collected is not
            // added twice.
            if (!name.empty() && std::find(c.CollectedBookmarks.begin(), c.CollectedBookmarks.end(), name) ==
                                     c.CollectedBookmarks.end())
                c.CollectedBookmarks.push_back(name);
        }
        RemoveTableOfContents(c.Doc, a.Field);
    });
}
