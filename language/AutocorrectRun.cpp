#include "language/AutocorrectRun.h"

void BeginDecisionRun() {}
void EndDecisionRun() {}
void InstallAutocorrectRuns() {}
