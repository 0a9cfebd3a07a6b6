/*
 * Shows the toolkit's colour chooser, or calls the function set in its place, and converts between
 * QColor and values packed with red lowest: 0x0000FF is red, 0xFF0000 blue.
 */
#include "platform/ColorDialog.h"

#include "platform/MessageDialog.h"

#include <QColor>
#include <QColorDialog>

namespace platform {

namespace {

TColorChooser& Chooser() {
    static TColorChooser chooser;
    return chooser;
}

QColor ToQt(uint32_t rgb) { return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF)); }

uint32_t FromQt(const QColor& c) {
    return uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16);
}

} // namespace

void SetColorChooser(TColorChooser chooser) { Chooser() = std::move(chooser); }

bool ChooseColor(uint32_t& color, TCustomColors& custom) {
    if (Chooser())
        return Chooser()(color, custom);
    if (!CanShowModalWindows())
        return false;
    for (int i = 0; i < int(custom.size()); ++i)
        QColorDialog::setCustomColor(i, ToQt(custom[size_t(i)]));
    const QColor chosen = QColorDialog::getColor(ToQt(color));
    // Read back before the test for cancel, because the user may have changed the slots and then
    // closed the chooser without a choice.
    for (int i = 0; i < int(custom.size()); ++i)
        custom[size_t(i)] = FromQt(QColorDialog::customColor(i));
    if (!chosen.isValid())
        return false;
    color = FromQt(chosen);
    return true;
}

} // namespace platform
