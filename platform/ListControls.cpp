// The combo box and the list box: their items, owner-drawn cells, the combo
// box's own drop-down list and the list's drags.
#include "platform/Controls.h"
#include "platform/ComboList.h"
#include "platform/Image.h"
#include "platform/ControlWidget_p.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QIcon>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolTip>

namespace platform {

// ---------------------------------------------------------------- combo box

namespace {

// Puts the combo box and the list box on top of Qt's own widgets: each control creates its widget,
// casts it back from Widget() and keeps its items there, not in a list of its own. The combo box
// runs every drop-down through one open state in the control: opening starts in DoDropDown, the
// widget's signals and keys feed the highlighted item, and DoEndChoice alone closes, restores or
// reports. A close that Qt starts itself is settled one event-loop turn later, so that a real
// choice can arrive first. Setters that change items or the current item block the widget's
// signals, so program changes are not taken for the user's. Owner-drawn cells are painted into a
// picture by the handler and then copied to the widget.
class TQtComboBox : public TBound<QComboBox> {
public:
    explicit TQtComboBox(TComboBox* control) : TBound<QComboBox>(control) {}
    void showPopup() override;
    void hidePopup() override;
    // These two go past the overrides straight to QComboBox, so DoDropDown and DoEndChoice can
    // show and hide the list without being called again from inside their own work.
    void ShowListOnly() { QComboBox::showPopup(); }
    void HideListOnly() { QComboBox::hidePopup(); }
    bool m_accepting = false;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace

// The combo box's widget reports opening, highlighting and the end of a
// choice to the control, which decides what the choice changes.
struct TComboAccess {
    static void DropDown(TComboBox& c) { c.DoDropDown(); }
    static void EndChoice(TComboBox& c, bool accept) { c.DoEndChoice(accept); }
    static bool Dropped(const TComboBox& c) { return c.m_dropped; }
};

// Name of the dynamic property on the widget in which DoDropDown leaves the starting index for
// DoEndChoice.
constexpr const char* kIndexAtDrop = "qulIndexAtDrop";

// Qt calls this for a click or key that opens the list. The first pass hands over to the control,
// which sets its open state, runs OnDropDown and then shows the list itself; with no control, or
// when already dropped, Qt's own popup opens directly.
void TQtComboBox::showPopup() {
    if (auto* c = static_cast<TComboBox*>(m_control); c && !TComboAccess::Dropped(*c)) {
        TComboAccess::DropDown(*c); // opens the list too
        return;
    }
    QComboBox::showPopup();
}

// Qt closes the list before it emits activated(), so at this point a choice and a cancel look the
// same. The decision therefore waits in the event queue: if activated() comes first,
// DoEndChoice(true) has cleared the open state and the queued call does nothing.
void TQtComboBox::hidePopup() {
    QComboBox::hidePopup();
    auto* c = static_cast<TComboBox*>(m_control);
    if (!c || !TComboAccess::Dropped(*c))
        return;
    // The list reports a chosen item through activated() right after it
    // closes; whatever closed it without that was a cancel.
    QPointer<QComboBox> guard = this;
    // The guard covers the widget being destroyed before the queued call runs; the open state is
    // read again then, not captured now.
    QTimer::singleShot(0, this, [guard, c] {
        if (guard && TComboAccess::Dropped(*c))
            TComboAccess::EndChoice(*c, false);
    });
}

TComboBox::TComboBox(TComponent* owner, TComboStyle style)
    : TControl(owner, new TQtComboBox(this)), m_style(style) {
    auto* c = static_cast<TQtComboBox*>(Widget());
    // Must come before the lineEdit() test below, since Qt creates the line edit only for an
    // editable box.
    c->setEditable(style == TComboStyle::DropDown);
    // Without this, Enter in an editable box would make Qt add the typed text to the items.
    c->setInsertPolicy(QComboBox::NoInsert);
    QObject::connect(c, &QComboBox::highlighted, c, [this](int index) {
        if (m_dropped)
            DoHighlight(index);
    });
    // Takes the index from the signal, because the highlight last reported may differ from the
    // item really chosen. The open state is the condition, so an activation with the list closed
    // does not end a choice.
    QObject::connect(c, &QComboBox::activated, c, [this](int index) {
        if (m_dropped) {
            m_highlighted = index;
            DoEndChoice(true);
        }
    });
    // textEdited fires for the user's typing only, so the setEditText() calls in SetItems and
    // AddItem are not reported as edits.
    if (c->lineEdit())
        QObject::connect(c->lineEdit(), &QLineEdit::textEdited, c, [this] { DispatchTextChanged(); });
}

int TComboBox::ItemCount() const { return static_cast<QComboBox*>(Widget())->count(); }

std::vector<TListItem> TComboBox::Items() const {
    std::vector<TListItem> items;
    for (int i = 0; i < ItemCount(); ++i)
        items.push_back({ItemText(i), ItemData(i)});
    return items;
}

// Replaces the items and leaves none chosen. Qt makes the first item added to an empty box
// current, hence the reset to -1 after the loop; clearing also wipes the edit text, so what the
// user typed is saved first and put back last.
void TComboBox::SetItems(const std::vector<TListItem>& items) {
    auto* c = static_cast<QComboBox*>(Widget());
    QSignalBlocker block(c);
    QString text = c->currentText();
    c->clear();
    for (const TListItem& item : items)
        c->addItem(ToQt(item.Text), QVariant::fromValue<qlonglong>(item.Data));
    c->setCurrentIndex(-1);
    if (c->isEditable())
        c->setEditText(text);
}

// Adding to an empty box would make the new item current and overwrite the edit text. Restoring
// both keeps the state: an index of -1 before the call is -1 after it.
void TComboBox::AddItem(const std::u16string& text, intptr_t data) {
    auto* c = static_cast<QComboBox*>(Widget());
    QSignalBlocker block(c);
    QString current = c->currentText();
    int index = c->currentIndex();
    c->addItem(ToQt(text), QVariant::fromValue<qlonglong>(data));
    c->setCurrentIndex(index);
    if (c->isEditable())
        c->setEditText(current);
}

void TComboBox::ClearItems() { SetItems({}); }

std::u16string TComboBox::ItemText(int index) const {
    return FromQt(static_cast<QComboBox*>(Widget())->itemText(index));
}

// An index without an item gives an invalid QVariant, which converts to 0, so 0 can mean either
// missing or stored as 0.
intptr_t TComboBox::ItemData(int index) const {
    return static_cast<intptr_t>(static_cast<QComboBox*>(Widget())->itemData(index).toLongLong());
}

int TComboBox::ItemIndex() const { return static_cast<QComboBox*>(Widget())->currentIndex(); }

// An index past the end clears the choice: with 3 items, 2 selects the last one and 3 becomes -1.
void TComboBox::SetItemIndex(int index) {
    auto* c = static_cast<QComboBox*>(Widget());
    QSignalBlocker block(c);
    c->setCurrentIndex(index < ItemCount() ? index : -1);
}

bool TComboBox::DroppedDown() const { return m_dropped; }

// Closing from code counts as a cancel: the item from before the list opened comes back and no
// change is reported.
void TComboBox::SetDroppedDown(bool dropped) {
    if (dropped)
        DoDropDown();
    else
        DoEndChoice(false);
}

constexpr const char* kListPadding = "qulListPadding";

void SetComboListPadding(TComboBox& combo, int padding) {
    static_cast<QComboBox*>(combo.Widget())->setProperty(kListPadding, padding);
}

// Without a padding of 0 or more the list is as wide as the box. Otherwise it fits the longest
// text: widest text 120, padding 10, frame 1 and focus margin 2 give 120 + 10 + 2*1 + 2*(2+1) =
// 138, used if the box is narrower than that.
int TComboBox::DropDownWidth() const {
    auto* c = static_cast<QComboBox*>(Widget());
    const QVariant padding = c->property(kListPadding);
    if (!padding.isValid() || padding.toInt() < 0 || !c->view())
        return c->width();
    int widest = 0;
    const QFontMetrics metrics(c->view()->font());
    for (int i = 0; i < c->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(c->itemText(i)));
    // What the list itself takes beside the text: its frame, the items'
    // margins and, when it scrolls, the scroll bar.
    QStyle* style = c->view()->style();
    int chrome = 2 * c->view()->frameWidth() + 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
    // The scroll bar takes room only when there are more items than the list shows at once.
    if (c->count() > c->maxVisibleItems())
        chrome += style->pixelMetric(QStyle::PM_ScrollBarExtent);
    return std::max(c->width(), widest + padding.toInt() + chrome);
}

// The open state is set before OnDropDown runs, so a handler that asks for the list again returns
// at the first test instead of recursing.
void TComboBox::DoDropDown() {
    if (m_dropped)
        return;
    m_dropped = true;
    m_highlighted = ItemIndex();
    auto* c = static_cast<TQtComboBox*>(Widget());
    // The list moves the widget's current item itself before it reports the
    // choice, so the item the choice started from is kept aside.
    c->setProperty(kIndexAtDrop, m_highlighted);
    DropDown();
    // Measured when the list opens: the items may have changed since.
    if (c->view())
        c->view()->setMinimumWidth(DropDownWidth());
    // Tested again because OnDropDown may have closed the list through SetDroppedDown(false). On a
    // hidden widget the control still counts as dropped, though no list is shown.
    if (m_dropped && c->isVisible())
        c->ShowListOnly();
}

// Accepts -1 for no item and ignores indexes outside the list, so DoEndChoice can pass the stored
// value to the widget.
void TComboBox::DoHighlight(int index) {
    if (m_dropped && index >= -1 && index < ItemCount())
        m_highlighted = index;
}

// The single end of a choice. Opened on item 2 and accepted on 4, it runs CloseUp, sets 4, then
// runs SelectionChanged; accepted on 2 again, it runs CloseUp only; cancelled, it puts 2 back,
// then runs SelectionCancelled and CloseUp.
void TComboBox::DoEndChoice(bool accept) {
    if (!m_dropped)
        return;
    // Cleared first, so that hiding the list, the queued check from hidePopup or a handler that
    // closes the list again finds nothing left to end.
    m_dropped = false;
    auto* c = static_cast<TQtComboBox*>(Widget());
    if (c->view() && c->view()->isVisible())
        c->HideListOnly();
    const QVariant atDrop = c->property(kIndexAtDrop);
    // ItemIndex() cannot serve here on its own: Qt may already have moved to the chosen item, and
    // the comparison below would then see no change.
    const int before = atDrop.isValid() ? atDrop.toInt() : ItemIndex();
    if (!accept) {
        if (ItemIndex() != before) {
            QSignalBlocker block(c);
            c->setCurrentIndex(before);
        }
        SelectionCancelled();
        CloseUp();
        return;
    }
    CloseUp();
    if (m_highlighted >= 0 && m_highlighted != before) {
        {
            QSignalBlocker block(c);
            c->setCurrentIndex(m_highlighted);
        }
        SelectionChanged();
    }
}

void TComboBox::DropDown() {
    if (OnDropDown)
        OnDropDown(this);
}

void TComboBox::CloseUp() {
    if (OnCloseUp)
        OnCloseUp(this);
}

// A choice from the list raises both events, OnChange before OnSelect; typed text goes through
// TextChanged and raises OnChange alone.
void TComboBox::SelectionChanged() {
    if (OnChange)
        OnChange(this);
    if (OnSelect)
        OnSelect(this);
}

void TComboBox::TextChanged() {
    if (OnChange)
        OnChange(this);
}

// The base class, and so its handlers, see the key first and can consume it. Return accepts the
// highlighted item and Escape cancels, but only while the list is open; otherwise both keys pass
// on.
bool TComboBox::KeyDown(uint16_t& key, TShiftState shift) {
    if (TControl::KeyDown(key, shift))
        return true;
    if (m_dropped && (key == kVkReturn || key == kVkEscape)) {
        DoEndChoice(key == kVkReturn);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- list box

namespace {

QImage ToQtImage(const TImage& image) {
    QImage picture(image.Width(), image.Height(), QImage::Format_ARGB32);
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            picture.setPixel(x, y, image.Pixel(x, y));
    return picture;
}

// Forces the alpha byte to 0xFF so the cell background is opaque: red 48, green 140, blue 198
// gives 0xFF308CC6.
uint32_t ToArgb(const QColor& color) { return 0xFF000000u | (color.rgb() & 0xFFFFFFu); }

// Hands an owner-drawn list's items to its OnDrawItem, on a picture of the cell.
class TListItemPainter final : public QStyledItemDelegate {
public:
    TListItemPainter(TListBox* box, QObject* parent) : QStyledItemDelegate(parent), m_box(box) {}
    // The handler draws in cell coordinates, with (0, 0) at the cell's top left, over a background
    // already filled for the selected state. OnDrawItem is read at each paint, so it may be set or
    // cleared after the list is built; without it, or for an empty cell, Qt draws the item.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (!m_box->OnDrawItem || option.rect.width() <= 0 || option.rect.height() <= 0) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const bool selected = option.state & QStyle::State_Selected;
        TImage cell(option.rect.width(), option.rect.height(), TImageFormat::Argb32);
        cell.Fill(ToArgb(option.palette.color(selected ? QPalette::Highlight : QPalette::Base)));
        m_box->OnDrawItem(*m_box, cell, index.row(), selected);
        painter->drawImage(option.rect.topLeft(), ToQtImage(cell));
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (m_box->OnMeasureItem)
            size.setHeight(std::max(1, m_box->OnMeasureItem(*m_box, index.row())));
        // The width stays Qt's own; a measured height of 0 or less has been raised to 1, so no row
        // collapses.
        return size;
    }

private:
    TListBox* m_box;
};

// Hands an owner-drawn combo box's list items to its painter.
class TComboItemPainter final : public QStyledItemDelegate {
public:
    TComboItemPainter(TComboBox* box, QObject* parent) : QStyledItemDelegate(parent), m_box(box) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (!m_box->ItemPainter() || option.rect.width() <= 0 || option.rect.height() <= 0) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The item under the mouse counts as selected too, so the painter gets the highlight
        // background and flag for it.
        const bool selected = option.state & (QStyle::State_Selected | QStyle::State_MouseOver);
        TImage cell(option.rect.width(), option.rect.height(), TImageFormat::Argb32);
        cell.Fill(ToArgb(option.palette.color(selected ? QPalette::Highlight : QPalette::Base)));
        m_box->ItemPainter()(*m_box, cell, index.row(), selected);
        painter->drawImage(option.rect.topLeft(), ToQtImage(cell));
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (m_box->ItemHeight() > 0)
            size.setHeight(m_box->ItemHeight());
        return size;
    }

private:
    TComboBox* m_box;
};

// A fixed list with an item painter shows its chosen item the same way.
void TQtComboBox::paintEvent(QPaintEvent* event) {
    auto* c = static_cast<TComboBox*>(m_control);
    if (!c || !c->ItemPainter() || isEditable()) {
        QComboBox::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    if (currentIndex() < 0 || field.width() <= 0 || field.height() <= 0)
        return;
    TImage cell(field.width(), field.height(), TImageFormat::Argb32);
    cell.Fill(ToArgb(palette().color(QPalette::Base)));
    c->ItemPainter()(*c, cell, currentIndex(), false);
    painter.drawImage(field.topLeft(), ToQtImage(cell));
}

// A list whose items can be dragged out: with DragSource set, the left
// button's press, moves and release are reported, and moves no longer
// change the chosen item.
class TListBoxWidget final : public TBound<QListWidget> {
public:
    TListBoxWidget(TListBox* box) : TBound<QListWidget>(box), m_box(box) {
        setItemDelegate(new TListItemPainter(box, this));
    }

protected:
    // Asks OnHint at the moment the tip is due, with the position in the viewport. Returning true
    // ends the event, so Qt's own item tips do not appear while OnHint is set; an empty text hides
    // a tip that is still up.
    bool viewportEvent(QEvent* e) override {
        if (e->type() != QEvent::ToolTip || !m_box->OnHint)
            return TBound<QListWidget>::viewportEvent(e);
        auto* help = static_cast<QHelpEvent*>(e);
        const std::u16string text = m_box->OnHint(*m_box, help->pos().x(), help->pos().y());
        if (text.empty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), QString::fromStdU16String(text), this);
        return true;
    }
    // Qt handles the press first, so by the time OnMouseDown runs the pressed item is already
    // current and a drag can start from ItemIndex().
    void mousePressEvent(QMouseEvent* e) override {
        TBound<QListWidget>::mousePressEvent(e);
        if (m_box->DragSource && e->button() == Qt::LeftButton && m_box->OnMouseDown)
            m_box->OnMouseDown(*m_box, e->position().toPoint().x(), e->position().toPoint().y());
    }
    // While a drag source has the left button down, the move is kept from Qt, which would
    // otherwise carry the selection along with the mouse.
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!m_box->DragSource || !(e->buttons() & Qt::LeftButton)) {
            TBound<QListWidget>::mouseMoveEvent(e);
            return;
        }
        if (m_box->OnMouseMove)
            m_box->OnMouseMove(*m_box, e->position().toPoint().x(), e->position().toPoint().y());
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        TBound<QListWidget>::mouseReleaseEvent(e);
        if (m_box->DragSource && e->button() == Qt::LeftButton && m_box->OnMouseUp)
            m_box->OnMouseUp(*m_box, e->position().toPoint().x(), e->position().toPoint().y());
    }

private:
    TListBox* m_box;
};

} // namespace

void TComboBox::Repaint() { static_cast<QComboBox*>(Widget())->update(); }

// The delegate is installed once and asks ItemPainter() at each paint. A later painter thus needs
// only a repaint, and an empty one makes the same delegate fall back to Qt's drawing.
void TComboBox::SetItemPainter(TItemPainter painter) {
    m_itemPainter = std::move(painter);
    auto* c = static_cast<QComboBox*>(Widget());
    if (m_itemPainter && !dynamic_cast<TComboItemPainter*>(c->itemDelegate()))
        c->setItemDelegate(new TComboItemPainter(this, c));
    c->update();
}

TListBox::TListBox(TComponent* owner) : TControl(owner, new TListBoxWidget(this)) {
    auto* l = static_cast<QListWidget*>(Widget());
    // Any change of the current row counts as a click, by mouse or by keyboard; SetItemIndex and
    // SetItems block the signal to avoid it.
    QObject::connect(l, &QListWidget::currentRowChanged, l, [this] { TControl::Click(); });
    QObject::connect(l, &QListWidget::itemChanged, l, [this, l](QListWidgetItem* item) {
        CheckedIndex = l->row(item);
        if (OnItemCheck)
            OnItemCheck(this);
    });
}

// Sets the check box from code without running OnItemCheck and gives the item a check box if it
// had none. ClickItemCheck leaves signals on and so acts as the user's click does.
void TListBox::SetItemChecked(int index, bool checked) {
    auto* l = static_cast<QListWidget*>(Widget());
    QSignalBlocker block(l);
    if (QListWidgetItem* item = l->item(index)) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
}

void TListBox::ClickItemCheck(int index) {
    if (QListWidgetItem* item = static_cast<QListWidget*>(Widget())->item(index))
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

bool TListBox::ItemChecked(int index) const {
    QListWidgetItem* item = static_cast<QListWidget*>(Widget())->item(index);
    return item && item->checkState() == Qt::Checked;
}

int TListBox::ItemCount() const { return static_cast<QListWidget*>(Widget())->count(); }

std::vector<TListItem> TListBox::Items() const {
    auto* l = static_cast<QListWidget*>(Widget());
    std::vector<TListItem> items;
    for (int i = 0; i < l->count(); ++i)
        items.push_back({FromQt(l->item(i)->text()), static_cast<intptr_t>(l->item(i)->data(Qt::UserRole).toLongLong())});
    return items;
}

void TListBox::SetItems(const std::vector<TListItem>& items) {
    auto* l = static_cast<QListWidget*>(Widget());
    // The blocker spans the whole refill, since clearing the list drops the current row and would
    // otherwise run Click.
    QSignalBlocker block(l);
    l->clear();
    for (const TListItem& item : items)
        AddItem(item.Text, item.Data);
}

void TListBox::AddItem(const std::u16string& text, intptr_t data) {
    auto* l = static_cast<QListWidget*>(Widget());
    auto* item = new QListWidgetItem(ToQt(text));
    // The data is set before the item joins the list; afterwards it would raise itemChanged and be
    // taken for a check. The list owns the item once it is added.
    item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(data));
    l->addItem(item);
}

void TListBox::ClearItems() { SetItems({}); }

std::u16string TListBox::ItemText(int index) const {
    auto* l = static_cast<QListWidget*>(Widget());
    QListWidgetItem* item = l->item(index);
    return item ? FromQt(item->text()) : std::u16string();
}

int TListBox::ItemIndex() const { return static_cast<QListWidget*>(Widget())->currentRow(); }

void TListBox::SetItemIndex(int index) {
    auto* l = static_cast<QListWidget*>(Widget());
    QSignalBlocker block(l);
    l->setCurrentRow(index);
}

// Kept inside the list: a bar value of 9 with 5 items gives 4, and an empty list gives 0.
int TListBox::TopIndex() const {
    auto* l = static_cast<QListWidget*>(Widget());
    int top = l->verticalScrollBar()->value();
    return std::min(top, std::max(0, l->count() - 1));
}

void TListBox::SetTopIndex(int index) {
    auto* l = static_cast<QListWidget*>(Widget());
    // Per-item scrolling makes the bar's value a row number instead of pixels. The bar limits the
    // value to its range, so a row on the last page may not reach the top.
    l->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    l->verticalScrollBar()->setValue(index);
}

// Speaks for all rows by measuring the first; an empty list has no row to measure and gives the
// font's height.
int TListBox::ItemHeight() const {
    auto* l = static_cast<QListWidget*>(Widget());
    int h = l->sizeHintForRow(0);
    return h > 0 ? h : l->fontMetrics().height();
}

void TListBox::SetItemHeight(int height) {
    auto* l = static_cast<QListWidget*>(Widget());
    l->setUniformItemSizes(true);
    // Size hints reach only the items present now, while the style sheet rule belongs to the list.
    // Setting it replaces any style sheet the widget had.
    for (int i = 0; i < l->count(); ++i)
        l->item(i)->setSizeHint(QSize(0, height));
    l->setStyleSheet(QStringLiteral("QListView::item { height: %1px; }").arg(height));
}

intptr_t TListBox::ItemData(int index) const {
    QListWidgetItem* item = static_cast<QListWidget*>(Widget())->item(index);
    return item ? static_cast<intptr_t>(item->data(Qt::UserRole).toLongLong()) : 0;
}

bool TListBox::MultiSelect() const {
    return static_cast<QListWidget*>(Widget())->selectionMode() == QAbstractItemView::ExtendedSelection;
}

void TListBox::SetMultiSelect(bool on) {
    static_cast<QListWidget*>(Widget())->setSelectionMode(on ? QAbstractItemView::ExtendedSelection
                                                             : QAbstractItemView::SingleSelection);
}

bool TListBox::Selected(int index) const {
    QListWidgetItem* item = static_cast<QListWidget*>(Widget())->item(index);
    return item && item->isSelected();
}

void TListBox::SetSelected(int index, bool selected) {
    auto* l = static_cast<QListWidget*>(Widget());
    QSignalBlocker block(l);
    if (QListWidgetItem* item = l->item(index))
        item->setSelected(selected);
}

// Takes viewport coordinates, the same that OnHint and the mouse handlers receive; -1 where there
// is no item.
int TListBox::ItemAt(int x, int y) const {
    const QModelIndex index = static_cast<QListWidget*>(Widget())->indexAt(QPoint(x, y));
    return index.isValid() ? index.row() : -1;
}

// Judges by whether there is anything to scroll, not by whether the bar is showing.
bool TListBox::HasVerticalScrollBar() const {
    auto* l = static_cast<QListWidget*>(Widget());
    return l->count() > 0 && l->verticalScrollBar()->maximum() > 0;
}

TImage TListBox::Render() {
    auto* l = static_cast<QListWidget*>(Widget());
    const QImage grabbed = l->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // The picture is at least 1 by 1, even when the widget has no size and the grab is empty.
    TImage image(std::max(1, grabbed.width()), std::max(1, grabbed.height()), TImageFormat::Argb32);
    for (int y = 0; y < grabbed.height(); ++y)
        for (int x = 0; x < grabbed.width(); ++x)
            image.SetPixel(x, y, grabbed.pixel(x, y));
    return image;
}

// Items are painted on the viewport, so the update goes there and not to the list widget around
// it.
void TListBox::Repaint() { static_cast<QListWidget*>(Widget())->viewport()->update(); }

// Red is the low byte: 0x00FF8040 gives red 64, green 128, blue 255. The value 0x80000000 goes
// back to the application's colour. As this sets the Base role, it is also the background
// TListItemPainter fills in for unselected cells.
void TListBox::SetEmptyAreaColor(uint32_t rgb) {
    m_emptyColor = rgb;
    auto* l = static_cast<QListWidget*>(Widget());
    QPalette p = l->palette();
    if (rgb == 0x80000000u)
        p.setColor(QPalette::Base, QApplication::palette().color(QPalette::Base));
    else
        p.setColor(QPalette::Base, QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF));
    l->setPalette(p);
}

} // namespace platform
