#pragma once

// The numbered state flags of a document (TDoc::Flag, SetFlag, PushFlags ...).
// Every module reads and sets them by these names only; a number has one
// name, the meaning given by whoever sets it. Where a module reads a flag
// for a purpose of its own, the comment names that reading.

// X(name, number): the flag kFlag<name>.
#define QUL_DOC_FLAGS(X)                                                                                        \
    X(UnderConstruction, 0)        /* the constructor is running */                                             \
    X(OpenedFromCopy, 1)           /* opened from a copy of the file */                                         \
    X(OpenedReadOnly, 2)                                                                                        \
    X(DeviceDrawing, 3)            /* drawn onto a printer, preview or bitmap */                                \
    X(RendersPreview, 4)           /* a file or format preview: pictures drawn as on screen */                  \
    X(NoHeadersFooters, 5)                                                                                      \
    X(ItemDrawing, 6)              /* lines drawn straight into a list item or control */                       \
    X(NoScrollApply, 8)                                                                                         \
    X(WheelScroll, 10)             /* the view scrolls by the wheel */                                          \
    X(PagesLaidOut, 11)            /* the view's RecreateCaret: the caret and interface follow changes */       \
    X(AnticipatoryScroll, 12)                                                                                   \
    X(ScrollSilently, 13)          /* ScrollTo only records the position */                                     \
    X(NoControlsLayout, 14)        /* also Probing: pushed while positions are probed for visibility */         \
    X(NoRepaintAfterZoom, 15)                                                                                   \
    X(KeepSelection, 16)           /* a selection change does not repaint */                                    \
    X(NoScrollClamp, 17)                                                                                        \
    X(FirstPageOnly, 18)           /* paint the first visible page only */                                      \
    X(NoWindow, 19)                                                                                             \
    X(PaginationComplete, 21)                                                                                   \
    X(SectionRangesStale, 23)                                                                                   \
    X(ColumnWidthsStale, 24)                                                                                    \
    X(NoProgress, 25)                                                                                           \
    X(KeepEditedHeaderFooter, 26)                                                                               \
    X(KeepPageCount, 27)           /* the status bar keeps the page count known before */                       \
    X(PendingFormatChanged, 28)    /* the caret's CharFormatStale: its character format is re-read */           \
    X(KeepCharFormat, 29)          /* the caret keeps the current character format */                           \
    X(KeyboardLayoutChanged, 30)   /* typing's NewDocument: not edited since it was made */                     \
    X(KeepCaretShape, 31)                                                                                       \
    X(KeepView, 32)                /* KeepCaretPage: the refresh does not scroll the caret into view */         \
    X(ClickAndTypeApplied, 33)                                                                                  \
    X(TypingRefresh, 34)           /* the caret's SideScrollFifth: scroll sideways by a fifth */                \
    X(WordWalkInBody, 35)          /* word moves cover main text and notes */                                   \
    X(Undoing, 36)                                                                                              \
    X(UndoOrRedo, 37)                                                                                           \
    X(LinkedUndo, 38)              /* the other half of a linked operation runs here */                         \
    X(KeepStepObjects, 39)         /* a freed step leaves the objects of its content alone */                   \
    X(FromClipboard, 40)           /* inserted text takes the clipboard's language */                           \
    X(UserLanguage, 41)            /* inserted text takes the user's default language */                        \
    X(NotedLanguage, 42)           /* inserted text takes the language a command noted */                       \
    X(PlainInsert, 43)                                                                                          \
    X(ChangingLanguage, 44)                                                                                     \
    X(Untitled, 45)                /* NeverSaved: new, never saved */                                           \
    X(OfferPropertiesOnSave, 46)                                                                                \
    X(WritingPart, 48)                                                                                          \
    X(WritingCopy, 49)                                                                                          \
    X(FormatWarningShown, 52)                                                                                   \
    X(FormatChangePending, 53)                                                                                  \
    X(AllLists, 54)                                                                                             \
    X(Headless, 56)                /* made without a window */                                                  \
    X(HasWindow, 57)               /* the open driver's EndWithParagraphMark: the text ends with a mark */      \
    X(Remeasuring, 58)                                                                                          \
    X(NeighbourDrawing, 59)        /* a neighbour line is drawn into the painted line's bitmap */               \
    X(ExtendedLastLine, 60)        /* the line is drawn 15% taller */                                           \
    X(ManualHyphenation, 61)                                                                                    \
    X(HyphenationCandidate, 62)                                                                                 \
    X(RestoredFromSafeCopy, 63)                                                                                 \
    X(HasSafeCopy, 64)             /* SafeCopyExists: its file is deleted with the document */                  \
    X(Painted, 66)                 /* set after every paint */                                                  \
    X(SafeCopyStale, 67)           /* NeedsSafeCopy: changed since the last safe copy */                        \
    X(SafeCopyInProgress, 68)                                                                                   \
    X(WritingInProgress, 69)                                                                                    \
    X(BackupInProgress, 70)                                                                                     \
    X(ForcedBackup, 71)                                                                                         \
    X(InsertKeepsMarks, 72)        /* MoveInserts: an insertion leaves the marks to its caller */               \
    X(DeleteKeepsMarks, 73)        /* MoveDeletes: the same for a deletion */                                   \
    X(DropEmptyMarksAtCut, 74)     /* a deletion's ReapplyStyle: the caret's paragraph gets its style again */  \
    X(ReplaceKeepsMarks, 75)                                                                                    \
    X(ReplaceKeepsHyperlink, 76)                                                                                \
    X(MarksGoWithText, 77)                                                                                      \
    X(KeepCollapsedMarks, 78)                                                                                   \
    X(InsertHeaderFooter, 79)      /* the mark cut's CutAllStarts: it takes start items of every kind */        \
    X(CutBookmarks, 80)                                                                                         \
    X(PlainFormats, 81)            /* formats at positions without the field-edge rule */                       \
    X(MarksStale, 83)                                                                                           \
    X(HeaderFooterLayout, 85)      /* a header or footer is laid out for editing */                             \
    X(FieldsKeepSelection, 86)                                                                                  \
    X(RestoringFields, 87)         /* undo or redo restores dependent fields */                                 \
    X(KeepMarksOnDevice, 88)       /* formatting marks and field shading in device drawing */                   \
    X(NoSpellRestart, 90)                                                                                       \
    X(IsClipStore, 95)             /* ClipStore: the internal clip store, never needs saving */                 \
    X(ClipStoreSaving, 96)                                                                                      \
    X(Silent, 97)                                                                                               \
    X(SkipFinalLayout, 98)                                                                                      \
    X(CancelOnMismatch, 99)                                                                                     \
    X(OperationCommitted, 100)     /* the last editing call committed an operation */                           \
    X(NoRefreshPaint, 101)         /* PaintDisabled: the refresh after a change does not paint */               \
    X(EditOperationRunning, 102)                                                                                \
    X(CaretFormatFollowsText, 103)                                                                              \
    X(CaretKeepsPlace, 104)        /* the caret is not moved to the selection start */                          \
    X(ScrollAroundCaret, 105)      /* one-shot: scroll with room above and below */                             \
    X(FieldsStale, 106)            /* pagination's PagesChanged: set when pages were rebuilt */                 \
    X(CaretToRecreate, 108)        /* recreate the caret when the operation ends */                             \
    X(ResizedDuringOperation, 109)                                                                              \
    X(OperationRunning, 110)       /* also pushed while a line is spell-checked on demand */                    \
    X(SpellCheckingLine, 111)      /* a line is spell-checked on demand */                                      \
    X(CommandInsert, 112)                                                                                       \
    X(StyleProgress, 113)          /* applying a style from paragraph 0 shows progress */                       \
    X(HideMainText, 114)           /* main text is not drawn while a header or footer is edited */              \
    X(HeadingsStale, 117)                                                                                       \
    X(KeepFindMark, 118)                                                                                        \
    X(FindCodeText, 119)           /* range text writes find codes ("^p") */                                    \
    X(FreeWindow, 120)             /* destruction frees the window instead of detaching it */                   \
    X(TypeAtParEnd, 121)           /* replacing text's KeepTypingFormat */                                      \
    X(ListMarkerSelection, 122)    /* the selected paragraphs' list markers show inverted */                    \
    X(ReplaceKeepsParFormats, 123)                                                                              \
    X(KeepNoteOrder, 124)                                                                                       \
    X(ReadNoContent, 125)                                                                                       \
    X(InsertingSymbol, 126)        /* new fonts keep their own character set */                                 \
    X(CharByCode, 127)                                                                                          \
    X(NoBinaryQuestion, 128)                                                                                    \
    X(KeepMisspeltTracking, 129)                                                                                \
    X(SmartSpacing, 130)           /* smart spacing is running */                                               \
    X(KeepListIndentsOnRestyle, 131)                                                                            \
    X(PasteInsideOperation, 132)                                                                                \
    X(ZoomedConversions, 133)

#define QUL_DOC_FLAG_ENUMERATOR(name, number) kFlag##name = number,
enum TDocFlag : int { QUL_DOC_FLAGS(QUL_DOC_FLAG_ENUMERATOR) };
#undef QUL_DOC_FLAG_ENUMERATOR

constexpr int kDocFlagCount = 136; // flags 0 to 135

struct TDocFlagName {
    int Number;
    const char* Name;
};

#define QUL_DOC_FLAG_NAME(name, number) {number, "kFlag" #name},
inline constexpr TDocFlagName kDocFlagNames[] = {QUL_DOC_FLAGS(QUL_DOC_FLAG_NAME)};
#undef QUL_DOC_FLAG_NAME
