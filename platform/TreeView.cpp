// The tree view: nodes by id, and a left-button drag of its own.
#include "platform/Controls.h"
#include "platform/ControlWidget_p.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTreeWidget>

namespace platform {

// Finds the Qt item for an id; the items themselves belong to the tree widget. Ids start at 1
// because 0 stands for "no node" and, as a parent, for the top level.
struct TTreeView::TNodes {
    std::map<TNodeId, QTreeWidgetItem*> Items;
    TNodeId Next = 1;
};

namespace {

// Tracks a left-button drag itself rather than through the toolkit's drag and
// drop, which would move the items: the control's owner decides what a drop
// means.
class TTreeWidget : public TBound<QTreeWidget> {
public:
    TTreeWidget(TTreeView* tree) : TBound<QTreeWidget>(tree), m_tree(tree) {}

protected:
    // The normal press runs first, so selection works as usual. A press on empty space leaves
    // m_source null, and later moves then go to the base class.
    void mousePressEvent(QMouseEvent* event) override {
        TBound<QTreeWidget>::mousePressEvent(event);
        m_dragging = false;
        m_source = nullptr;
        if (event->button() == Qt::LeftButton) {
            m_source = itemAt(event->position().toPoint());
            m_start = event->position().toPoint();
        }
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        // Without a pressed item or a held left button this is an ordinary move.
        if (!m_source || !(event->buttons() & Qt::LeftButton)) {
            TBound<QTreeWidget>::mouseMoveEvent(event);
            return;
        }
        // Until the mouse has gone far enough this may still be a click. With a start distance of
        // 10, moving 4 across and 5 down makes 9 and does nothing. Once the drag has begun, coming
        // back near the start does not end it.
        if (!m_dragging &&
            (event->position().toPoint() - m_start).manhattanLength() < QApplication::startDragDistance())
            return;
        m_dragging = true;
        // Decided afresh at each move, so leaving an accepted node also withdraws it as the
        // target.
        m_target = nullptr;
        QTreeWidgetItem* over = itemAt(event->position().toPoint());
        if (over && m_tree->OnDragOver && m_tree->OnDragOver(Id(m_source), Id(over))) {
            m_target = over;
            // Making the node current highlights it, but also fires OnChange while the drag is
            // still going on.
            setCurrentItem(over);
        }
        viewport()->setCursor(m_target ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
    }
    // The drag state is copied and cleared before anything else is called, so the handlers find no
    // drag in progress. Releasing another button ends the drag without a drop.
    void mouseReleaseEvent(QMouseEvent* event) override {
        const bool dropped = m_dragging && m_target && event->button() == Qt::LeftButton;
        QTreeWidgetItem* source = m_source;
        QTreeWidgetItem* target = m_target;
        m_dragging = false;
        m_source = m_target = nullptr;
        viewport()->unsetCursor();
        TBound<QTreeWidget>::mouseReleaseEvent(event);
        // Both ids are read before the handler starts, so it gets plain numbers and may rebuild
        // the tree.
        if (dropped && m_tree->OnDragDrop)
            m_tree->OnDragDrop(Id(source), Id(target));
    }

private:
    static TTreeView::TNodeId Id(QTreeWidgetItem* item) { return item->data(0, Qt::UserRole + 1).toInt(); }

    TTreeView* m_tree;
    QTreeWidgetItem* m_source = nullptr;
    QTreeWidgetItem* m_target = nullptr;
    QPoint m_start;
    bool m_dragging = false;
};

} // namespace

TTreeView::TTreeView(TComponent* owner)
    : TControl(owner, new TTreeWidget(this)), m_nodes(std::make_unique<TNodes>()) {
    auto* t = static_cast<QTreeWidget*>(Widget());
    t->setHeaderHidden(true);
    // Fires for changes made by code, such as SetSelected, as well as for the user's. The widget
    // is the connection's context, so the connection ends with it.
    QObject::connect(t, &QTreeWidget::currentItemChanged, t, [this] {
        if (OnChange)
            OnChange(this);
    });
}

// Defined here because unique_ptr needs the full TNodes type to delete it.
TTreeView::~TTreeView() = default;

// Adds the node as the last child of its parent. An unknown parent adds nothing and returns 0. The
// item carries the caller's data in UserRole and its id in UserRole + 1, where the other methods
// and the drag code read it.
TTreeView::TNodeId TTreeView::AddNode(TNodeId parent, const std::u16string& text, intptr_t data) {
    auto* t = static_cast<QTreeWidget*>(Widget());
    QTreeWidgetItem* item = nullptr;
    auto it = m_nodes->Items.find(parent);
    if (parent != 0 && it == m_nodes->Items.end())
        return 0;
    item = parent == 0 ? new QTreeWidgetItem(t) : new QTreeWidgetItem(it->second);
    item->setText(0, ToQt(text));
    TNodeId id = m_nodes->Next++;
    item->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(data));
    item->setData(0, Qt::UserRole + 1, id);
    m_nodes->Items[id] = item;
    return id;
}

// The widget deletes its items, so the pointers in the map must go as well. Next is not reset: an
// id from before never names a later node.
void TTreeView::Clear() {
    static_cast<QTreeWidget*>(Widget())->clear();
    m_nodes->Items.clear();
}

int TTreeView::NodeCount() const { return static_cast<int>(m_nodes->Items.size()); }

std::u16string TTreeView::NodeText(TNodeId node) const {
    auto it = m_nodes->Items.find(node);
    return it == m_nodes->Items.end() ? std::u16string() : FromQt(it->second->text(0));
}

// An unknown node gives 0, the same as a node whose data is 0.
intptr_t TTreeView::NodeData(TNodeId node) const {
    auto it = m_nodes->Items.find(node);
    return it == m_nodes->Items.end() ? 0 : static_cast<intptr_t>(it->second->data(0, Qt::UserRole).toLongLong());
}

TTreeView::TNodeId TTreeView::Selected() const {
    QTreeWidgetItem* item = static_cast<QTreeWidget*>(Widget())->currentItem();
    return item ? item->data(0, Qt::UserRole + 1).toInt() : 0;
}

// An unknown id, 0 included, leaves no node current.
void TTreeView::SetSelected(TNodeId node) {
    auto it = m_nodes->Items.find(node);
    static_cast<QTreeWidget*>(Widget())->setCurrentItem(it == m_nodes->Items.end() ? nullptr : it->second);
}

// Gives 0 both for a top-level node and for an unknown one.
TTreeView::TNodeId TTreeView::ParentNode(TNodeId node) const {
    auto it = m_nodes->Items.find(node);
    if (it == m_nodes->Items.end() || !it->second->parent())
        return 0;
    return it->second->parent()->data(0, Qt::UserRole + 1).toInt();
}

void TTreeView::FullExpand() { static_cast<QTreeWidget*>(Widget())->expandAll(); }

// Switches the expand marks of the top-level nodes; deeper nodes keep theirs.
void TTreeView::SetShowLines(bool on) { static_cast<QTreeWidget*>(Widget())->setRootIsDecorated(on); }

void TTreeView::SetIndent(int pixels) { static_cast<QTreeWidget*>(Widget())->setIndentation(pixels); }

} // namespace platform
