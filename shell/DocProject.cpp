#include "shell/DocProject.h"

// FIXME: projects are neither opened nor written yet: there is never a
// current one.
bool TDocProject::SaveToFile() { return true; }

TDocProject* CurrentDocProject() { return nullptr; }
