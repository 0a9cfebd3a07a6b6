#include "editing/ListNumbers.h"

// FIXME: the list counting is not built yet; until then paragraphs keep the
// markers their reader gave them.
void RenumberLists(TDoc&) {}
