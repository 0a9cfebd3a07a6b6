#pragma once

#include "platform/Controls.h"

#include <functional>
#include <string>

namespace platform {

// Gives the tree a tooltip per node: the handler answers the text for the
// node under the mouse (0 when none); an empty text shows no tooltip.
void SetTreeNodeHint(TTreeView& tree, std::function<std::u16string(TTreeView::TNodeId node)> hint);

// The node at a client point of the tree; 0 for none.
TTreeView::TNodeId TreeNodeAt(const TTreeView& tree, int x, int y);

} // namespace platform
