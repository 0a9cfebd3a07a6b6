#include "editing/Hyperlinks.h"

// FIXME: the hyperlink history is not built yet, so it names no mark.
bool IsInLinkHistory(const TDoc&, TObjectHandle) { return false; }
