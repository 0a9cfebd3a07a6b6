#include "editing/EditingStartup.h"

#include "editing/ConvertText.h"
#include "editing/FormatCommands.h"
#include "editing/ListNumbers.h"
#include "editing/Marks.h"
#include "editing/MoveText.h"
#include "editing/OperationEntry.h"
#include "editing/PageCommands.h"
#include "editing/Primitives.h"
#include "editing/StyleCommands.h"
#include "editing/SymbolCommands.h"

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
    InstallSymbolCommands();
    InstallConvertText();
}
