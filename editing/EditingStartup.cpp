/*
 * Hooks the editing subsystem into the document engine by running one install routine per editing
 * area. It is a straight sequence: nothing is checked or returned, so an exception in one routine
 * leaves the later ones not run. Routines after the primitives may rely on what was installed
 * before them, so a new one belongs after whatever it uses.
 */
#include "editing/EditingStartup.h"

#include "editing/Bookmarks.h"
#include "editing/ClickAndType.h"
#include "editing/ConvertText.h"
#include "editing/Envelope.h"
#include "editing/FieldUpdates.h"
#include "editing/FormatCommands.h"
#include "editing/Hyperlinks.h"
#include "editing/ListCommands.h"
#include "editing/ListNumbers.h"
#include "editing/Marks.h"
#include "editing/MoveText.h"
#include "editing/NoteCommands.h"
#include "editing/OperationEntry.h"
#include "editing/PageCommands.h"
#include "editing/PictureCommands.h"
#include "editing/Primitives.h"
#include "editing/SectionCommands.h"
#include "editing/StyleCommands.h"
#include "editing/SymbolCommands.h"
#include "editing/TableOfContents.h"

void InstallEditing() {
    // The primitives install the undo list's brackets first.
    InstallPrimitiveEditingServices();
    InstallMarkServices();
    InstallOperationEntry();
    InstallMoveTextCommands();
    InstallFormattingCommands();
    InstallStyleCommands();
    InstallPageCommands();
    InstallListNumbering();
    InstallListCommands();
    InstallListNumberCommands();
    InstallNoteCommands();
    InstallSymbolCommands();
    InstallFieldCommands();
    InstallBookmarkCommands();
    InstallHyperlinkCommands();
    InstallTableOfContentsCommands();
    InstallEnvelopeCommands();
    InstallSectionCommands();
    InstallPictureCommands();
    InstallConvertText();
    InstallClickAndType();
}
