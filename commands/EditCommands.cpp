#include "commands/EditCommands.h"

#include "commands/CommandDialogServices.h"
#include "commands/CommandIds.h"
#include "commands/CommandShellServices.h"
#include "commands/MarkCommands.h"
#include "document/DocWindowServices.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/Line.h"
#include "document/Paragraph.h"
#include "document/TwoByteText.h"
#include "editing/Calculator.h"
#include "editing/ClickAndType.h"
#include "editing/ClipboardServices.h"
#include "editing/ConvertText.h"
#include "editing/Marks.h"
#include "editing/OperationEntry.h"
#include "editing/Operations.h"
#include "editing/Primitives.h"
#include "editing/Typing.h"
#include "files/InsertFile.h"
#include "files/PartExports.h"
#include "foundation/settings/FileList.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/sound/Sounds.h"
#include "foundation/system/Files.h"
#include "foundation/text/CharTables.h"
#include "foundation/text/LanguageTags.h"
#include "foundation/text/LocaleDates.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/MessageBoxes.h"
#include "language/AutocorrectEngine.h"
#include "language/AutocorrectManager.h"
#include "language/AutocorrectRun.h"
#include "language/DateTimeDialogs.h"
#include "language/DateTimeFormats.h"

#include <algorithm>
#include <set>
#include <string>

namespace {

// The address-book commands, run by the dialogs library.
constexpr int32_t kCmdInsertAddresses = 5100;
constexpr int32_t kCmdAddressBooks = 5105;

// Sounds of the editing commands.
constexpr int32_t kEventCut = 2360;
constexpr int32_t kEventAppendToRezudiDude = 2380;
constexpr int32_t kEventCutToRezudiDude = 2385;
constexpr int32_t kEventEmptyRezudiDude = 2400;
constexpr int32_t kEventPasteRezudiDude = 2420;
constexpr int32_t kEventInsertMode = 2520;
constexpr int32_t kEventUndo = 2540;
constexpr int32_t kEventDateTime = 2460;

constexpr int32_t kCmdDateTimeDialog = 3520;
constexpr int32_t kCmdFirstDateTimeFormat = 4260;
constexpr int32_t kCmdLastDateTimeFormat = 4300;
constexpr int32_t kEventRedo = 2560;

// Undo names (indexes of OperationNames) the refusals quote.
constexpr uint8_t kNameInsertSymbol = 16;
constexpr uint8_t kNameDuplicate = 24;
constexpr uint8_t kNameJoin = 25;
constexpr uint8_t kNameSplit = 26;
constexpr uint8_t kNameSort = 27;
constexpr uint8_t kNameMove = 61;

// Flag word bits of the insertion and deletion operations that the commands
// choose; the routines name the others.
constexpr uint16_t kFlagsDuplicate = 0x0002;
constexpr uint16_t kFlagsForward = kDeleteLastParMark;       // forward or whole-selection deletion
constexpr uint16_t kFlagsBackward = kDeleteListItemFormats;  // backward deletion keeps the list item's format
constexpr uint16_t kFlagsText16 = kInsertUtf16;

constexpr int32_t kClipboardWaitMs = 10000;

constexpr const char* kNoteMarkDeletion =
    "Sorry, but deleting the last paragraph mark of a footnote/endnote is not allowed.\rTo remove a whole "
    "footnote/endnote, you must delete the corresponding footnote/endnote reference mark in the document main "
    "text. The note itself will be removed automatically.";
constexpr const char* kNoteMarkInSelection =
    "Sorry, but this action is not possible when the selection includes the last paragraph mark of a "
    "footnote/endnote.";
constexpr const char* kNotInNotes = "Sorry, but this action is not possible in footnotes/endnotes.";
constexpr const char* kCopyFailed =
    "Error copying data to the clipboard. This error might be caused by lack of system resources.";

// The characters of 3000-3027 by code (id - 3000); codes 13, 23 and 24 have no command.
constexpr char16_t kSpecialChars[28] = {13,  11,  12,  9,   169, 174, 153, 160, 16,  31,
                                        133, 151, 150, 39,  145, 146, 147, 148, 171, 187,
                                        132, 147, 15,  167, 182, 0x2003, 0x2002, 0x2005};
constexpr int32_t kCodeParagraphEnd = 0, kCodePageBreak = 2, kCodeOptionalHyphen = 9, kCodeColumnBreak = 22,
                  kFirstWideCode = 25;

bool InRange(int32_t id, int32_t from, int32_t to) { return id >= from && id <= to; }

TTextPos Pos(int32_t par, int32_t offset) {
    TTextPos p;
    p.Par = par;
    p.Offset = offset;
    return p;
}

bool IsSeparator(char16_t c) { return c < 256 && WordDelimiterChars[uint8_t(c)] != 0; }

std::vector<TFragment> NonEmptyFragments(const TDoc& doc) {
    std::vector<TFragment> list;
    for (int32_t i = 0; i < doc.Selection.Count(); ++i) {
        const TFragment f = doc.Selection.Item(i);
        if (!(f.Start == f.End))
            list.push_back(f);
    }
    return list;
}

bool SelectionHoldsLastNoteMark(const TDoc& doc) {
    for (const TFragment& f : NonEmptyFragments(doc))
        if (HoldsLastNoteMark(doc, f))
            return true;
    return false;
}

// Where an insertion goes: the caret, or the start of the one selected fragment.
TTextPos InsertionPoint(const TDoc& doc) {
    const std::vector<TFragment> list = NonEmptyFragments(doc);
    return list.size() == 1 ? list.front().Start : doc.Caret;
}

// The line that holds the offset: its first character and length. A
// paragraph not laid out counts as one line.
void LineAt(const TDoc& doc, const TTextPos& pos, int32_t& first, int32_t& length) {
    const TPar& par = doc.Par(pos.Par);
    first = 0;
    length = par.CharCount();
    for (const auto& line : par.Lines) {
        if (pos.Offset >= line->FirstChar && pos.Offset < line->FirstChar + line->CharCount) {
            first = line->FirstChar;
            length = line->CharCount;
            return;
        }
    }
}

// The operation just committed joins a run of one-key deletions for undo.
void MarkSingleCharDeletion(TDoc& doc, char16_t deleted) {
    if (!doc.Flag(kFlagOperationCommitted) || UndoList(doc).empty() || doc.UndoPos < 0)
        return;
    TOperation& op = *UndoList(doc)[size_t(doc.UndoPos)];
    op.IsDeletion = 1;
    op.SpaceChar = deleted == 32 || deleted == 12 ? 1 : 0;
    op.WordChar = deleted > 32 ? 1 : 0;
}

void Delete(TDoc& doc, const TFragment& range, uint16_t flags) {
    ExecuteCommand(doc, TDeleteTextArgs{nullptr, &range, flags});
}

class TEditCommandHandler final : public TCommandHandler {
public:
    void Execute(TCommandManager& manager, int32_t id) override;
    bool Handles(int32_t id) const override;

private:
    void InsertSpecialChar(TDoc& doc, int32_t code);
    void InsertIntoEachFragment(TDoc& doc, int32_t code, const std::vector<TFragment>& fragments);
    void InsertSpecialCharOnce(TDoc& doc, int32_t code, bool single);
    void InsertSectionBreak(TDoc& doc, int32_t kind);
    void DeleteSelection(TCommandManager& manager, TDoc& doc);
    void DeleteForward(TDoc& doc);
    void DeleteBackward(TDoc& doc);
    void DeleteRange(TDoc& doc, const TFragment& range, uint16_t flags);
    void DeleteWord(TDoc& doc, bool next);
    void DeleteLinePart(TDoc& doc, int32_t id);
    void Copy(TCommandManager& manager, TDoc& doc, bool html, bool sound);
    void Duplicate(TDoc& doc);
    bool RefuseMultipleSelection(TDoc& doc, uint8_t name);
    void ParagraphOrder(TDoc& doc, int32_t id);
    void ConvertCase(TDoc& doc, int32_t id);
    void SelectWord(TDoc& doc);
    void SelectLine(TDoc& doc);
    void InsertFiles(TDoc& doc);
};

// The date and time commands: 3520 through the Date & Time dialog, 3540 the
// language's default date, 3560 its default time, 4260 on a format by index.
void InsertDateTime(TDoc& doc, int32_t id) {
    int32_t language = LanguageAtCaret(doc);
    if (language == kUndefinedAttr || language <= 0)
        language = UserDefaultLangId();
    if (id == kCmdDateTimeDialog && !ShowDateTimeDialog(language))
        return;
    TDateTimeFormatInfo info = ReadDateTimeFormats(Options());
    const TLangDateTimeFormatInfo& lang = info.GetLangFormatInfo(language);
    const int32_t index = id == kCmdDateTimeDialog ? lang.LastUsedFormat
                          : id == 3540             ? lang.DefaultDateFormat
                          : id == 3560             ? lang.DefaultTimeFormat
                                                   : id - kCmdFirstDateTimeFormat;
    const std::vector<TDateTimeFormatRow> rows = ListDateTimeFormats(lang, kListDateFormats | kListTimeFormats, false);
    const auto row = std::find_if(rows.begin(), rows.end(), [index](const TDateTimeFormatRow& r) { return r.Index == index; });
    if (row == rows.end())
        return;
    // The inserted text takes the chosen language, whatever the caret's.
    const int32_t savedLanguage = doc.CurCharFormat[kCharLanguage];
    doc.CurCharFormat[kCharLanguage] = language;
    doc.PushFlags(kFlagNotedLanguage);
    if (info.UpdateAutomatically) {
        const uint8_t kind = index < DateFormatCount(language) ? kFieldTypeDate : kFieldTypeTime;
        ExecuteCommand(doc, TInsertFieldArgs{kind, DateTimeFieldInstruction(row->Picture, info.CaseFormat)});
    } else {
        std::string text;
        FormatLocaleDateTime(row->Picture, language, text, Now());
        if (AutocorrectManager().LangOptions(language).NonbrSpcs)
            text = ReplaceAll(text, " ", "\xC2\xA0");
        const std::u16string wide = Utf8ToWide(ApplyDateCase(text, info.CaseFormat));
        TMemory bytes;
        for (char16_t c : wide) {
            bytes.AppendByte(uint8_t(c & 0xFF));
            bytes.AppendByte(uint8_t(c >> 8));
        }
        const TTextPos before = InsertionPoint(doc);
        ExecuteCommand(doc, TInputTextArgs{&bytes, uint16_t(kFlagsText16 | (Options().WiseCutPaste ? kInsertSmartSpacing : 0))});
        // French ordinals ("1er") are AutoCorrect's to write.
        if (doc.Flag(kFlagOperationCommitted) && PrimaryLanguage(language) == 12 && before.Par == doc.Caret.Par)
            AutoCorrectRange(doc, TFragment{before, doc.Caret}, AcBit(kAcOrdinals));
    }
    if (doc.Flag(kFlagOperationCommitted))
        PlayEvent(kEventDateTime);
    doc.PopFlags();
    doc.CurCharFormat[kCharLanguage] = savedLanguage;
}

bool TEditCommandHandler::Handles(int32_t id) const {
    static const std::set<int32_t> kRows = {
        3080, 3081, 3082, 3083, 3200, 3220, 3240, 3260, 3280, 3300, 3320, 3340, 3345, 3360, 3380, 3420,
        3440, 3445, 3460, 3480, 3485, 3486, 3500, 3580, 3600, 3605, 3620, 3640, 3641, 3645, 3646, 3647, 3648, 3680, 3700, 3720, 3740, 3745, 3760, 3780, 3785, 3800, 3810, 3820, 3840, 3860, 3880, 3900,
        3920, 3925, 3930, 3931, 3935, 3936, 3940, 3960, 3980, 4000, 4020, 4025, 4030, 4120, 4500, 4530, 4531, 4532, 4533, 4534, 4535, 4536,
        5200, 5205, 5210, 5212, 5213, 5250};
    if (id == kCmdDateTimeDialog || id == 3540 || id == 3560 || InRange(id, kCmdFirstDateTimeFormat, kCmdLastDateTimeFormat))
        return true;
    if (InRange(id, 3000, 3027))
        return id != 3013 && id != 3023 && id != 3024;
    const TCommandDialogServices& dialogs = CommandDialogServices();
    if (dialogs.HasDocumentDialog && dialogs.RunDocumentDialog && dialogs.HasDocumentDialog(id))
        return true;
    if (id == 5215)
        return bool(CommandDialogServices().ShowClipLibraryOptions);
    if (id == kCmdAddressBooks)
        return bool(CommandDialogServices().ShowAddressBooks);
    if (id == kCmdInsertAddresses)
        return bool(CommandDialogServices().InsertAddresses);
    return kRows.count(id) != 0 || IsMarkCommand(id);
}

void TEditCommandHandler::Execute(TCommandManager& manager, int32_t id) {
    if (id == 3580) {
        if (CommandDialogServices().ShowInsertSymbolForm)
            CommandDialogServices().ShowInsertSymbolForm();
        return;
    }
    if (id == 5215) {
        CommandDialogServices().ShowClipLibraryOptions();
        return;
    }
    if (id == kCmdAddressBooks) {
        CommandDialogServices().ShowAddressBooks();
        return;
    }
    if (id == 3600) {
        // The picture file is chosen in the value command's open dialog.
        manager.ExecuteCommandWithParam(kCmdInsertPicturesValue, TVarCommand_Param{});
        return;
    }
    if (id == 3605) {
        // The clip library's pictures, chosen from its own folder.
        const std::string images = ClipLibraryFolder() + "Images";
        CreateFolderTree(images);
        manager.ExecuteCommandWithParam(kCmdInsertPicturesValue, TVarCommand_Param{images});
        return;
    }
    if (id == 5205 || id == 5210 || id == 5212 || id == 5213) {
        CommandShellServices().RunClipCommand(id);
        return;
    }
    TDoc* active = manager.ActiveDoc();
    if (!active)
        return;
    TDoc& doc = *active;
    if (id == 5200) {
        CommandShellServices().InsertClip(doc);
        return;
    }
    if (id == 5250) {
        AddToClipLibrary(doc);
        return;
    }
    if (id == kCmdInsertAddresses) {
        CommandDialogServices().InsertAddresses(doc);
        return;
    }
    const TCommandDialogServices& dialogs = CommandDialogServices();
    if (dialogs.HasDocumentDialog && dialogs.RunDocumentDialog && dialogs.HasDocumentDialog(id)) {
        dialogs.RunDocumentDialog(id, doc);
        return;
    }
    if (InRange(id, 3000, 3027)) {
        if (Handles(id))
            InsertSpecialChar(doc, id - 3000);
        return;
    }
    if (InRange(id, 3080, 3083)) {
        InsertSectionBreak(doc, id - 3080);
        return;
    }
    if (id == kCmdDateTimeDialog || id == 3540 || id == 3560 || InRange(id, kCmdFirstDateTimeFormat, kCmdLastDateTimeFormat)) {
        InsertDateTime(doc, id);
        return;
    }
    if (IsMarkCommand(id)) {
        RunMarkCommand(manager, doc, id);
        return;
    }
    switch (id) {
    case 3200:
        if (doc.HasSelection())
            DeleteSelection(manager, doc);
        else
            DeleteForward(doc);
        break;
    case 3220:
        if (doc.HasSelection())
            DeleteSelection(manager, doc);
        else
            DeleteBackward(doc);
        break;
    case 3240: DeleteWord(doc, false); break;
    case 3260: DeleteWord(doc, true); break;
    case 3280:
    case 3300:
    case 3320: DeleteLinePart(doc, id); break;
    case 3340: Copy(manager, doc, false, true); break;
    case 3345: Copy(manager, doc, true, true); break;
    case 3360: PasteClipboard(doc, TPastePlain::No, kClipFormatNone); break;
    case 3380: PasteClipboard(doc, TPastePlain::Yes, kClipFormatNone); break;
    case 3420:
        Copy(manager, doc, false, false);
        DeleteSelection(manager, doc);
        if (!doc.HasSelection())
            PlayEvent(kEventCut);
        break;
    case 3440:
        CommandShellServices().AppendToRezudiDude(doc);
        PlayEvent(kEventAppendToRezudiDude);
        break;
    case 3445: {
        CommandShellServices().AppendToRezudiDude(doc);
        // The cut sounds once, as a cut to the bank.
        TSoundManager* sounds = SoundManager();
        if (sounds)
            sounds->DisableSounds();
        manager.ExecuteCommand(3200);
        if (sounds)
            sounds->EnableSounds();
        if (!doc.HasSelection())
            PlayEvent(kEventCutToRezudiDude);
        break;
    }
    case 3460:
        CommandShellServices().EmptyRezudiDude();
        PlayEvent(kEventEmptyRezudiDude);
        break;
    case 3480:
        ExecuteCommand(doc, TPasteRezudiDudeArgs{});
        PlayEvent(kEventPasteRezudiDude);
        break;
    case 3485: CommandShellServices().ToggleRezudiDudeCollects(); break;
    case 3486: Options().RezudiDudeCollectsPlainText = !Options().RezudiDudeCollectsPlainText; break;
    case 3640:
    case 3641: CommandShellServices().ShowFindReplace(uint8_t(id - 3640)); break;
    case 3645:
    case 3646:
    case 3647:
    case 3648: CommandShellServices().RunFindCommand(id - 3645); break;
    case 3500: Duplicate(doc); break;
    case 3620: InsertFiles(doc); break;
    case 3680: SaveSelectionAs(doc); break;
    case 3700: {
        const std::vector<TDocObject*> pictures = CollectSelectedObjects(doc);
        if (!pictures.empty())
            SavePictureAs(doc, *pictures.front(), true);
        break;
    }
    case 3720:
        CommandShellServices().ToggleOverwriteMode();
        CommandShellServices().InvalidateUI();
        PlayEvent(kEventInsertMode);
        break;
    case 3740: doc.SelectAll(); break;
    case 3745: doc.InvertSelection(); break;
    case 3760: SelectWord(doc); break;
    case 3780: SelectLine(doc); break;
    case 3785: {
        TFragment sentence;
        doc.SentenceAt(InsertionPoint(doc), sentence);
        doc.SetSelection(sentence.Start.Par, sentence.Start.Offset, TDoc::kSelReplace, sentence.End.Offset,
                         sentence.End.Par);
        break;
    }
    case 3800: {
        const int32_t par = InsertionPoint(doc).Par;
        doc.SetSelection(par, 0, TDoc::kSelReplace, doc.Par(par).CharCount() - 1, par);
        break;
    }
    case 3810: {
        TSection& section = doc.SectionOfParagraph(InsertionPoint(doc).Par);
        const int32_t last = std::min(section.LastPar, doc.ParCount() - 1);
        doc.SetSelection(section.FirstPar, 0, TDoc::kSelReplace, doc.Par(last).CharCount() - 1, last);
        break;
    }
    case 3820: GoToLastModification(doc); break;
    case 3840:
        Undo(doc);
        PlayEvent(kEventUndo);
        break;
    case 3860:
        Redo(doc);
        PlayEvent(kEventRedo);
        break;
    case 3880:
        UndoAll(doc);
        PlayEvent(kEventUndo);
        break;
    case 3900:
        RedoAll(doc);
        PlayEvent(kEventRedo);
        break;
    case 3920:
    case 3925:
    case 3930:
    case 3931:
    case 3935:
    case 3936: ParagraphOrder(doc, id); break;
    case 3940:
    case 3960:
    case 3980:
    case 4000:
    case 4020:
    case 4025:
    case 4030: ConvertCase(doc, id); break;
    case 4120: CalculateSelection(doc); break;
    // The Go To window keeps the kind it showed last.
    case 4500: CommandShellServices().ShowGoTo(255); break;
    case 4530:
    case 4531:
    case 4532:
    case 4533:
    case 4536: CommandShellServices().RunBookmarkPanelCommand(id); break;
    case 4534:
    case 4535:
        Options().Internal.BkmkSort = uint8_t(id - 4534);
        SetBookmarkOrder(id == 4534 ? TBookmarkOrder::ByName : TBookmarkOrder::ByPosition,
                         CommandShellServices().Documents());
        CommandShellServices().UpdateUI();
        break;
    default: break;
    }
}

void TEditCommandHandler::InsertFiles(TDoc& doc) {
    TCommandShellServices& shell = CommandShellServices();
    std::vector<std::string> files;
    int32_t filterIndex = 1;
    if (!shell.ChooseDocumentsToOpen(files, filterIndex) || files.empty())
        return;
    // Each replaced range would take every file in turn: only the first goes in.
    if (NonEmptyFragments(doc).size() > 1 && Options().ReplaceSel)
        files.resize(1);
    for (const std::string& file : files) {
        if (!InsertFileIntoDocument(doc, file, filterIndex - 1))
            continue;
        if (TFileList* recent = shell.RecentList(TRecentList::InsertedFiles))
            recent->Add(file, Options().General.DocsToKeep);
    }
    shell.UpdateDocumentCaptions();
}

void TEditCommandHandler::ConvertCase(TDoc& doc, int32_t id) {
    uint8_t kind = kConvertKeyboardLayout;
    switch (id) {
    case 3980: kind = kConvertUpperCase; break;
    case 4000: kind = kConvertLowerCase; break;
    case 4020: kind = kConvertInvertCase; break;
    case 4025: kind = kConvertSentenceCase; break;
    case 4030: kind = kConvertHeadingCase; break;
    default: break;
    }
    // 3960 lets the user choose the layouts.
    const TConvertTextChoice choice{uint8_t(id == 3960 ? 1 : 0), 0, 0, 0};
    ExecuteCommand(doc, TConvertTextArgs{nullptr, nullptr, kind, kConvertRestoreSelection, &choice});
}

void TEditCommandHandler::InsertSpecialChar(TDoc& doc, int32_t code) {
    const std::vector<TFragment> fragments = NonEmptyFragments(doc);
    if (fragments.size() > 1 && Options().ReplaceSel) {
        InsertIntoEachFragment(doc, code, fragments);
        return;
    }
    InsertSpecialCharOnce(doc, code, true);
}

// Every fragment, the last first, gets the character; one undo step takes
// them all back to the selection the command began with.
void TEditCommandHandler::InsertIntoEachFragment(TDoc& doc, int32_t code, const std::vector<TFragment>& fragments) {
    TCompoundFragment before;
    before.Assign(doc.Selection);
    const TDocShellServices& status = DocShellServices();
    status.PushStatus();
    status.SetStatusText("Performing " + std::string(OperationNames[kNameInsertSymbol]) + " ...");
    status.StartProgress(int32_t(fragments.size()));
    TOperation* first = nullptr;
    int32_t done = 0;
    for (auto f = fragments.rbegin(); f != fragments.rend(); ++f) {
        doc.SetSelection(f->Start.Par, f->Start.Offset, TDoc::kSelReplace, f->End.Offset, f->End.Par);
        InsertSpecialCharOnce(doc, code, false);
        if (doc.Flag(kFlagOperationCommitted)) {
            TOperation& op = *UndoList(doc)[size_t(doc.UndoPos)];
            if (first)
                op.JoinedWithPrevious = 1;
            else
                first = &op;
        }
        status.UpdateProgress(++done);
    }
    status.PopStatus();
    doc.Selection.Assign(before);
    if (first)
        first->SelectionAfter.Assign(before);
}

void TEditCommandHandler::InsertSpecialCharOnce(TDoc& doc, int32_t code, bool single) {
    const char16_t c = kSpecialChars[code];
    const bool wide = code >= kFirstWideCode;
    const bool isBreak = code == kCodePageBreak || code == kCodeColumnBreak;
    const TTextPos at = InsertionPoint(doc);
    TMemory text;
    if (isBreak && at.Offset > 0)
        text.AppendByte(13);
    if (wide) {
        text.AppendByte(uint8_t(c & 0xFF));
        text.AppendByte(uint8_t(c >> 8));
    } else {
        text.AppendByte(uint8_t(c));
    }
    const TTextPos before = doc.Caret;
    doc.PushFlags(kFlagPlainInsert);
    ExecuteCommand(doc, TInputTextArgs{&text, uint16_t(wide ? kFlagsText16 : 0)});
    doc.PopFlags();
    const bool committed = doc.Flag(kFlagOperationCommitted);
    if (committed && single && (code <= kCodePageBreak || code == kCodeColumnBreak) && SoundManager() &&
        SoundManager()->KeystrokeSoundsEnabled())
        PlayEvent(kEventBreak);
    if (!committed || !single || !Options().AsYouType || code == kCodeOptionalHyphen || wide)
        return;
    const TTextPos position = code <= kCodePageBreak || code == kCodeColumnBreak ? before : doc.Caret;
    ExecuteCommand(doc, TAutoCorrectTypedCharArgs{uint8_t(c), &position});
    if (doc.Flag(kFlagOperationCommitted))
        PlayEvent(kEventAutocorrect);
}

void TEditCommandHandler::InsertSectionBreak(TDoc& doc, int32_t kind) {
    TMemory text;
    text.AppendByte(12);
    text.AppendByte(0);
    text.AppendByte(uint8_t(kind));
    doc.PushFlags(kFlagPlainInsert);
    ExecuteCommand(doc, TInputTextArgs{&text, 0});
    doc.PopFlags();
    if (doc.Flag(kFlagOperationCommitted) && SoundManager() && SoundManager()->KeystrokeSoundsEnabled())
        PlayEvent(kEventBreak);
}

void TEditCommandHandler::DeleteSelection(TCommandManager& manager, TDoc& doc) {
    if (SelectionHoldsLastNoteMark(doc)) {
        ShowInfo(kNoteMarkDeletion);
        return;
    }
    const std::vector<TFragment> fragments = NonEmptyFragments(doc);
    if (fragments.empty())
        return;
    const TCommandShellServices& shell = CommandShellServices();
    if (shell.IsRezudiDudeDocument(doc) && fragments.size() == 1) {
        const TFragment story = doc.CurrentStoryRange();
        if (fragments.front().Start == story.Start && fragments.front().End == story.End) {
            TSoundManager* sounds = SoundManager();
            if (sounds)
                sounds->DisableSounds();
            manager.ExecuteCommand(3460);
            if (sounds)
                sounds->EnableSounds();
            return;
        }
    }
    // Smart spacing closes the gap a cut word leaves, unless only separators
    // were selected; the last fragment within one paragraph decides.
    bool onlySeparators = false;
    for (auto f = fragments.rbegin(); f != fragments.rend(); ++f) {
        if (f->Start.Par != f->End.Par)
            continue;
        std::u16string text;
        doc.RangeText({f->Start, f->End.Offset - f->Start.Offset}, TDoc::TLineMode::Normal, text);
        onlySeparators = std::all_of(text.begin(), text.end(), IsSeparator);
        break;
    }
    uint16_t flags = kFlagsForward;
    if (Options().WiseCutPaste && !onlySeparators)
        flags |= kDeleteSmartOnWordBounds;
    const std::unique_ptr<TCompoundFragment> selection = doc.SelectionFragments();
    ExecuteCommand(doc, TDeleteTextArgs{selection.get(), nullptr, flags});
    PlayEvent(kEventDelete);
}

void TEditCommandHandler::DeleteForward(TDoc& doc) {
    const TTextPos at = doc.Caret;
    if (HoldsLastNoteMark(doc, TFragment{at, Pos(at.Par, at.Offset + 1)})) {
        ShowInfo(kNoteMarkDeletion);
        return;
    }
    TFragment range{at, at};
    if (!doc.NextCharPos(range.End.Par, range.End.Offset))
        return;
    // The paragraph mark at the end of a story is never deleted.
    if (range.End.Par != at.Par && doc.StoryOfParagraph(range.End.Par) != doc.StoryOfParagraph(at.Par))
        return;
    const char16_t deleted = doc.CharAtWide(at.Par, at.Offset);
    Delete(doc, range, kFlagsForward);
    MarkSingleCharDeletion(doc, deleted);
    PlayEvent(kEventDelete);
}

void TEditCommandHandler::DeleteBackward(TDoc& doc) {
    const TTextPos at = doc.Caret;
    const int story = doc.StoryOfParagraph(at.Par);
    if (at.Offset == 0 && at.Par == doc.StoryFirstParagraph(story))
        return;
    TFragment range{at, at};
    if (at.Offset > 0)
        range.Start.Offset = SnapToCharBoundary(doc, at.Par, at.Offset - 1, TCharSnap::Backward);
    else
        range.Start = Pos(at.Par - 1, doc.Par(at.Par - 1).CharCount() - 1);
    if (HoldsLastNoteMark(doc, range)) {
        ShowInfo(kNoteMarkDeletion);
        return;
    }
    const char16_t deleted = doc.CharAtWide(range.Start.Par, range.Start.Offset);
    Delete(doc, range, kFlagsBackward);
    MarkSingleCharDeletion(doc, at.Offset > 0 ? deleted : char16_t(13));
    PlayEvent(kEventDelete);
}

void TEditCommandHandler::DeleteRange(TDoc& doc, const TFragment& range, uint16_t flags) {
    if (range.Start == range.End)
        return;
    if (HoldsLastNoteMark(doc, range)) {
        ShowInfo(kNoteMarkDeletion);
        return;
    }
    doc.ClearSelection(0);
    Delete(doc, range, flags);
    PlayEvent(kEventDelete);
}

void TEditCommandHandler::DeleteWord(TDoc& doc, bool next) {
    const std::vector<TFragment> fragments = NonEmptyFragments(doc);
    const TTextPos from = fragments.size() == 1 ? fragments.front().Start : doc.Caret;
    TFragment range{from, from};
    if (next)
        doc.NextWordStart(from, range.End);
    else
        doc.PrevWordStart(from, range.Start);
    uint16_t flags = Options().WiseCutPaste ? uint16_t(kDeleteSmartSpacing) : uint16_t(0);
    if (next)
        flags |= kFlagsForward;
    DeleteRange(doc, range, flags);
}

void TEditCommandHandler::DeleteLinePart(TDoc& doc, int32_t id) {
    const TTextPos at = doc.Caret;
    int32_t first = 0, length = 0;
    LineAt(doc, at, first, length);
    TFragment range{Pos(at.Par, first), Pos(at.Par, first + length)};
    if (id == 3300)
        range.End = at;
    if (id == 3320) {
        range.Start = at;
        // The break that ends the line, or the paragraph's mark, stays.
        int32_t end = first + length;
        const int32_t lastChar = doc.Par(at.Par).CharCount() - 1;
        if (end > lastChar)
            end = lastChar;
        else if (end > at.Offset && doc.CharAtWide(at.Par, end - 1) == 11)
            --end;
        range.End = Pos(at.Par, end);
    }
    if (range.End.Offset > doc.Par(at.Par).CharCount() - 1 && id == 3280)
        range.End.Offset = doc.Par(at.Par).CharCount() - 1;
    uint16_t flags = kFlagsForward;
    if (Options().WiseCutPaste)
        flags |= kDeleteSmartSpacing;
    DeleteRange(doc, range, flags);
    if (id == 3280 || id == 3300)
        doc.SetCaretAt(at.Par, std::min(range.Start.Offset, doc.Par(at.Par).CharCount() - 1),
                       TDoc::kCaretClearSelection, TDoc::kNoLineHint);
}

void TEditCommandHandler::Copy(TCommandManager& manager, TDoc& doc, bool html, bool sound) {
    if (html)
        manager.SetState(kCmdStateCopyHtml, true);
    try {
        if (!CopySelectionToClipboard(doc))
            throw std::runtime_error("clipboard taken");
        if (sound && !CommandShellServices().RezudiDudeCollects())
            PlayEvent(kEventCopy);
    } catch (const std::exception&) {
        ShowError(kCopyFailed);
    }
    manager.SetState(kCmdStateCopyHtml, false);
    manager.SetState(kCmdStatePasteStale, true);
    CommandShellServices().UpdateUI();
}

bool TEditCommandHandler::RefuseMultipleSelection(TDoc& doc, uint8_t name) {
    if (NonEmptyFragments(doc).size() > 1 && !doc.IsSelectionContiguous()) {
        ShowMultipleSelectionRefusal(name);
        return true;
    }
    return false;
}

void TEditCommandHandler::Duplicate(TDoc& doc) {
    if (!doc.HasSelection()) {
        ShowInfo("The \"" + std::string(OperationNames[kNameDuplicate]) +
                 "\" operation can only be applied to a selection of text.\rMake a selection and try again.");
        return;
    }
    if (RefuseMultipleSelection(doc, kNameDuplicate))
        return;
    if (SelectionHoldsLastNoteMark(doc)) {
        ShowInfo(kNoteMarkInSelection);
        return;
    }
    TCompoundFragment merged;
    merged.Assign(doc.Selection);
    doc.MergeAdjacentFragments(merged);
    const TFragment range = merged.First();
    uint16_t flags = kFlagsDuplicate;
    if (Options().WiseCutPaste && doc.IsOnWordBounds(range))
        flags |= kInsertSmartSpacing;
    const TFragment body = doc.BodyRange();
    const bool atBodyEnd = range.End.Par == body.End.Par && range.End.Offset >= doc.Par(body.End.Par).CharCount() - 1;
    bool madeParagraph = false;
    if (atBodyEnd) {
        doc.SetCaretAt(range.End.Par, range.End.Offset, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
        const bool asYouType = Options().AsYouType;
        Options().AsYouType = false;
        InsertSpecialChar(doc, kCodeParagraphEnd);
        Options().AsYouType = asYouType;
        madeParagraph = doc.Flag(kFlagOperationCommitted);
        if (madeParagraph) {
            TOperation& op = *UndoList(doc)[size_t(doc.UndoPos)];
            op.NameIndex = kNameDuplicate;
            op.SelectionAfter.SetSingle(range.Start.Par, range.Start.Offset, range.End.Par, range.End.Offset);
        }
    }
    TTextPos target = range.End;
    if (target.Offset >= doc.Par(target.Par).CharCount() - 1 && target.Par + 1 < doc.ParCount())
        target = Pos(target.Par + 1, 0);
    ExecuteCommand(doc, TDuplicateTextArgs{nullptr, &range.Start, &range.End, &target, flags});
    if (madeParagraph && doc.Flag(kFlagOperationCommitted))
        UndoList(doc)[size_t(doc.UndoPos)]->JoinedWithPrevious = 1;
}

void TEditCommandHandler::ParagraphOrder(TDoc& doc, int32_t id) {
    const uint8_t name = id == 3920 ? kNameJoin : id == 3925 ? kNameSplit : id <= 3931 ? kNameSort : kNameMove;
    if (RefuseMultipleSelection(doc, name))
        return;
    const std::unique_ptr<TCompoundFragment> fragments = doc.SelectionFragments();
    doc.MergeAdjacentFragments(*fragments);
    const TFragment first = fragments->First();
    const auto inNotes = [&](int32_t par) {
        const int story = doc.StoryOfParagraph(par);
        return story == kStoryFootnotes || story == kStoryEndnotes;
    };
    switch (id) {
    case 3920: ExecuteCommand(doc, TJoinParagraphsArgs{first.Start.Par, first.End.Par}); break;
    case 3925: ExecuteCommand(doc, TSplitParagraphsArgs{first.Start.Par, first.End.Par}); break;
    case 3930:
    case 3931:
        if (inNotes(first.Start.Par)) {
            ShowInfo(kNotInNotes);
            return;
        }
        ExecuteCommand(doc, TSortParagraphsArgs{first.Start.Par, first.End.Par, uint8_t(id == 3931)});
        break;
    default:
        if (inNotes(doc.HasSelection() ? first.Start.Par : doc.Caret.Par)) {
            ShowInfo(kNotInNotes);
            return;
        }
        ExecuteCommand(doc, TMoveParagraphsArgs{id == 3935 ? -1 : 1});
        break;
    }
}

void TEditCommandHandler::SelectWord(TDoc& doc) {
    TTextPos at = InsertionPoint(doc);
    const int32_t lastChar = doc.Par(at.Par).CharCount() - 1;
    if (at.Offset >= lastChar && at.Offset > 0)
        --at.Offset;
    TTextSpan span;
    doc.WordAt(at, span);
    if (span.Length == 0 && span.Pos.Offset >= lastChar && span.Pos.Offset > 0)
        --span.Pos.Offset;
    doc.SetSelection(span.Pos.Par, span.Pos.Offset, TDoc::kSelReplace, span.Pos.Offset + span.Length,
                     span.Pos.Par);
    doc.UpdateSelectionFormats();
}

void TEditCommandHandler::SelectLine(TDoc& doc) {
    const TTextPos at = InsertionPoint(doc);
    int32_t first = 0, length = 0;
    LineAt(doc, at, first, length);
    doc.SetSelection(at.Par, first, TDoc::kSelReplace, std::min(first + length, doc.Par(at.Par).CharCount()),
                     at.Par);
}

} // namespace

std::unique_ptr<TCommandHandler> MakeEditCommandHandler() { return std::make_unique<TEditCommandHandler>(); }

void ShowMultipleSelectionRefusal(uint8_t operationName) {
    ShowInfo("Currently, a number of non-contiguous fragments are selected in this document. The \"" +
             std::string(OperationNames[operationName]) +
             "\" operation cannot be applied to such a multiple selection.\r\rPlease, select a single fragment "
             "and try again.");
}

bool CopySelectionToClipboard(TDoc& doc) {
    TClipboardService& clipboard = ClipboardService();
    if (!clipboard.Open(kClipboardWaitMs))
        return false;
    if (clipboard.CopySelection(doc)) {
        clipboard.Close();
        return true;
    }
    std::u16string all;
    for (const TFragment& f : NonEmptyFragments(doc)) {
        std::u16string part;
        doc.FragmentTextMulti(f, TDoc::TLineMode::Normal, part);
        if (!all.empty())
            all += u"\r\n";
        all += part;
    }
    clipboard.SetUnicodeText(all);
    clipboard.Close();
    return true;
}
