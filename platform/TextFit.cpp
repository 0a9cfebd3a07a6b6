/*
 * Works out how much width and height a control's text needs in its widget's own font. Both
 * functions choose the rule by the widget's Qt class and by whether its text wraps, and both give
 * 0 without a widget. They only measure and change nothing.
 */
#include "platform/TextFit.h"

#include "platform/CheckBoxCaption_p.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QWidget>

#include <algorithm>

namespace platform {
namespace {

// A doubled mark is parked as \x01 while single ones are removed, then returns as one: "Save &&
// &Exit" becomes "Save & Exit".
QString ShownText(const TControl& control, QWidget* w) {
    QString text = QString::fromStdString(control.Text());
    // Buttons take "&" as the accelerator mark; labels show text as it is.
    if (qobject_cast<QAbstractButton*>(w))
        text.replace("&&", "\x01").remove('&').replace("\x01", "&");
    return text;
}

} // namespace

int NeededTextWidth(const TControl& control) {
    auto* w = static_cast<QWidget*>(control.Widget());
    if (!w)
        return 0;
    QFontMetrics metrics(w->font());
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        // The shown text, plus what the box's frame and arrow take.
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        option.frame = combo->hasFrame();
        const QRect field =
            combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        // An edit keeps two pixels free on either side of its text.
        const int margins = combo->isEditable() ? 4 : 2;
        // Box width less field width is what frame and arrow take. A 120 wide box with a 96 wide
        // field and 80 of text needs 80 + 24 + 2 = 106 when not editable.
        return metrics.horizontalAdvance(combo->currentText()) + combo->width() - field.width() + margins;
    }
    if (auto* box = qobject_cast<QCheckBox*>(w); box && WrapsCaption(*box)) {
        // Lines break between words: the longest word must fit.
        int word = 0;
        for (const QString& part : ShownText(control, w).split(QRegularExpression("\\s+")))
            word = std::max(word, metrics.horizontalAdvance(part));
        // Adds what the box uses beside its caption: a longest word of 50 in a widget 100 wide
        // with a caption 80 wide needs 70.
        return word + w->width() - CaptionRect(*box).width();
    }
    int width = 0;
    for (const QString& line : ShownText(control, w).split('\n'))
        width = std::max(width, metrics.horizontalAdvance(line));
    if (qobject_cast<QPushButton*>(w))
        width += 8;
    else if (qobject_cast<QCheckBox*>(w))
        width += 20;
    return width;
}

int NeededTextHeight(const TControl& control) {
    auto* w = static_cast<QWidget*>(control.Widget());
    if (!w)
        return 0;
    QFontMetrics metrics(w->font());
    // Measured at the label's present width, so set the width before asking for the height.
    if (auto* label = qobject_cast<QLabel*>(w); label && label->wordWrap())
        return label->heightForWidth(label->width());
    if (auto* box = qobject_cast<QCheckBox*>(w); box && WrapsCaption(*box))
        return metrics.boundingRect(CaptionRect(*box), Qt::TextWordWrap, ShownText(control, w)).height();
    // Splitting an empty text still yields one part, so the result is at least one line high.
    return metrics.height() * static_cast<int>(ShownText(control, w).split('\n').size());
}

} // namespace platform
