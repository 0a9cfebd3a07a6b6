/*
 * Answers the tree's tooltip events with text from a caller's handler, by way of an event filter
 * on the tree's viewport, and finds the node at a point. Both go from a position to an item and
 * then to the id stored in it.
 */
#include "platform/TreeHints.h"

#include <QHelpEvent>
#include <QToolTip>
#include <QTreeWidget>

namespace platform {

namespace {

// The id the tree view keeps with each item.
TTreeView::TNodeId IdOf(const QTreeWidgetItem* item) { return item ? item->data(0, Qt::UserRole + 1).toInt() : 0; }

class TTreeHintFilter final : public QObject {
public:
    TTreeHintFilter(QTreeWidget* tree, std::function<std::u16string(TTreeView::TNodeId)> hint)
        : QObject(tree), m_tree(tree), m_hint(std::move(hint)) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::ToolTip)
            return false;
        auto* help = static_cast<QHelpEvent*>(e);
        // The filter sits on the viewport, so the event's position is already in the coordinates
        // itemAt expects.
        const std::u16string text = m_hint ? m_hint(IdOf(m_tree->itemAt(help->pos()))) : std::u16string();
        if (text.empty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), QString::fromStdU16String(text), m_tree->viewport());
        // Consumes the event, so the tree's own tooltip handling does not run.
        return true;
    }

private:
    QTreeWidget* m_tree;
    std::function<std::u16string(TTreeView::TNodeId)> m_hint;
};

} // namespace

void SetTreeNodeHint(TTreeView& tree, std::function<std::u16string(TTreeView::TNodeId node)> hint) {
    auto* widget = static_cast<QTreeWidget*>(tree.Widget());
    // The tree owns the filter and deletes it. After a second call the newer filter runs first and
    // consumes the tooltip, so the older handler is no longer asked.
    widget->viewport()->installEventFilter(new TTreeHintFilter(widget, std::move(hint)));
}

TTreeView::TNodeId TreeNodeAt(const TTreeView& tree, int x, int y) {
    return IdOf(static_cast<QTreeWidget*>(tree.Widget())->itemAt(QPoint(x, y)));
}

} // namespace platform
