#include "editing/FieldUpdates.h"

// FIXME: field results are not recomputed yet; they keep what was read.
void UpdateDependentFields(TDoc&, const TFragment&) {}
void RefreshDependentFields(TDoc&) {}
