#pragma once

// Puts the control board panels' commands behind the commands' dialog seam,
// beside the document dialogs already there.
void InstallPanelCommands();
