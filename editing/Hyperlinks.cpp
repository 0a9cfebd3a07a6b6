#include "editing/Hyperlinks.h"

// FIXME: the hyperlink history is not built yet, so it names no mark and keeps no link.
bool IsInLinkHistory(const TDoc&, TObjectHandle) { return false; }

void PushLinkHistory(TDoc&, TObjectHandle) {}
