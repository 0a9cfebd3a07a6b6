/*
 * Shows the toolkit's file dialog, set up from a spec, with up to two panels of the program in its
 * grid, and reports the user's steps through callbacks. RunFileDialog runs a dialog modally and
 * collects the result, while BuildFileDialog leaves one in g_built until it is closed or replaced.
 * Both use TDialog, which borrows the panels: its constructor moves them into the layout and its
 * destructor gives them back, so their former parents must outlive the dialog.
 */
#include "platform/FileDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

} // namespace

// "All files (*.*)" with the pattern "*" becomes "All files (*)", while "Notes (old)" keeps its
// brackets, since they hold no star.
std::string FileFilterText(const TFileFilter& filter) {
    QStringList patterns;
    for (const std::string& p : filter.Patterns)
        patterns << QString::fromStdString(p);
    // The toolkit reads the patterns from the brackets that end the text,
    // separated by spaces. A name ending in its own list of them, written
    // with ";" or "*.*", gets ours in its place: kept beside it, the
    // toolkit would take the whole text for patterns and show no file.
    QString name = QString::fromStdString(filter.Name).trimmed();
    if (name.endsWith(')')) {
        const qsizetype open = name.lastIndexOf('(');
        if (open >= 0 && name.mid(open).contains('*'))
            name = name.left(open).trimmed();
    }
    if (!patterns.isEmpty())
        name += " (" + patterns.join(' ') + ")";
    return name.toStdString();
}

namespace {

QString FilterText(const TFileFilter& f) { return Q(FileFilterText(f)); }

class TDialog final : public QFileDialog, public TFileDialogHandle {
public:
    TDialog(const TFileDialogSpec& spec, TWinControl* side, TWinControl* bottom, const TFileDialogEvents& events)
        : QFileDialog(QApplication::activeWindow(), Q(spec.Title)), m_events(events), m_spec(spec) {
        // Has to come before the layout is used: the grid and the file-name field belong to the
        // toolkit's own widgets, which a native dialog does not offer.
        setOption(QFileDialog::DontUseNativeDialog, true);
        setAcceptMode(spec.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // Save outranks MultiSelect, and MultiSelect outranks FileMustExist, so a multiple
        // selection asks for existing files whatever that flag says.
        setFileMode(spec.Save ? QFileDialog::AnyFile
                              : spec.MultiSelect ? QFileDialog::ExistingFiles
                              : spec.FileMustExist ? QFileDialog::ExistingFile
                                                   : QFileDialog::AnyFile);
        if (!spec.ConfirmOverwrite)
            setOption(QFileDialog::DontConfirmOverwrite, true);
        QStringList filters;
        for (const TFileFilter& f : spec.Filters) {
            // Kept in the spec's order, so that FilterIndex can turn the selected text back into a
            // position.
            m_filterTexts << FilterText(f);
            filters << m_filterTexts.back();
        }
        if (!filters.isEmpty()) {
            setNameFilters(filters);
            // Of three filters, index 7 selects the last and -1 the first. The list must not be
            // empty here, or the upper bound would fall below the lower.
            selectNameFilter(filters.value(std::clamp(spec.FilterIndex, 0, int(filters.size()) - 1)));
        }
        if (!spec.DefaultExt.empty())
            setDefaultSuffix(Q(spec.DefaultExt));
        if (!spec.Folder.empty())
            setDirectory(Q(spec.Folder));
        if (!spec.FileName.empty())
            selectFile(Q(spec.FileName));
        // Should the layout not be a grid, the panels stay where they are and the destructor has
        // nothing to give back.
        auto* grid = qobject_cast<QGridLayout*>(layout());
        if (grid && side) {
            m_side = static_cast<QWidget*>(side->Widget());
            // Noted before addWidget, which makes the dialog the panel's parent.
            m_sideParent = m_side->parentWidget();
            // A panel of ours has no layout of its own: it asks for its size.
            m_side->setMinimumWidth(std::max(side->Width(), 120));
            // The column count is the index of a new column at the right; the panel spans the rows
            // that exist so far.
            grid->addWidget(m_side, 0, grid->columnCount(), grid->rowCount(), 1);
            m_side->show();
        }
        if (grid && bottom) {
            m_bottom = static_cast<QWidget*>(bottom->Widget());
            m_bottomParent = m_bottom->parentWidget();
            m_bottom->setMinimumHeight(std::max(bottom->Height(), 28));
            // Adds a new row. The side panel's span was fixed before, so it ends above this one.
            grid->addWidget(m_bottom, grid->rowCount(), 0, 1, 3);
            m_bottom->show();
        }
        const TScreenRect& area = spec.Screen;
        const int aw = area.Right - area.Left, ah = area.Bottom - area.Top;
        // On an area 1920 wide, 75 percent gives a width of 1440, set 240 from the left edge. An
        // empty area leaves size and place to the toolkit.
        if (aw > 0 && ah > 0) {
            const int w = aw * std::clamp(spec.WidthPercent, 10, 95) / 100;
            const int h = ah * std::clamp(spec.HeightPercent, 10, 95) / 100;
            resize(w, h);
            move(area.Left + (aw - w) / 2, area.Top + (ah - h) / 2);
        }
        // Connected after the setup above, so the folder, file and filter chosen there are not
        // reported as the user's steps.
        connect(this, &QFileDialog::currentChanged, this, [this](const QString& path) {
            if (m_events.SelectionChanged)
                m_events.SelectionChanged(*this, path.toStdString());
        });
        connect(this, &QFileDialog::directoryEntered, this, [this](const QString& folder) {
            if (m_events.FolderChanged)
                m_events.FolderChanged(*this, folder.toStdString());
        });
        connect(this, &QFileDialog::filterSelected, this, [this](const QString&) {
            if (m_events.FilterChanged)
                m_events.FilterChanged(*this, FilterIndex());
        });
    }
    // Runs before the base class's destructor, which would delete the panels as its children. A
    // panel destroyed in the meantime has turned its QPointer null and is passed over.
    ~TDialog() override {
        // The panels go back to their owners, which free them.
        if (m_side) {
            m_side->hide();
            m_side->setParent(m_sideParent);
        }
        if (m_bottom) {
            m_bottom->hide();
            m_bottom->setParent(m_bottomParent);
        }
    }

    std::string CurrentFolder() const override { return directory().absolutePath().toStdString(); }
    std::string FileNameText() const override {
        // The toolkit's object name for its file-name field; without such a field the text is
        // empty and setting it does nothing.
        auto* edit = findChild<QLineEdit*>("fileNameEdit");
        return edit ? edit->text().toStdString() : std::string();
    }
    void SetFileNameText(const std::string& text) override {
        if (auto* edit = findChild<QLineEdit*>("fileNameEdit"))
            edit->setText(Q(text));
    }
    // Calls the handler itself, because directoryEntered answers the user's navigation and not
    // setDirectory. The handler gets the absolute path, not the text passed in.
    void GoToFolder(const std::string& folder) override {
        setDirectory(Q(folder));
        if (m_events.FolderChanged)
            m_events.FolderChanged(*this, CurrentFolder());
    }
    // A text that is not in the list gives -1, which becomes 0.
    int FilterIndex() const override { return std::max(0, int(m_filterTexts.indexOf(selectedNameFilter()))); }
    int Width() const override { return width(); }
    int Height() const override { return height(); }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QFileDialog::resizeEvent(e);
        if (m_events.Resized)
            m_events.Resized(*this);
    }

private:
    TFileDialogEvents m_events;
    TFileDialogSpec m_spec;
    QStringList m_filterTexts;
    QPointer<QWidget> m_side, m_bottom;
    QWidget* m_sideParent = nullptr;
    QWidget* m_bottomParent = nullptr;
};

// Turns null when the dialog is deleted, so closing twice deletes a null pointer, which does
// nothing.
QPointer<TDialog> g_built;

} // namespace

TFileDialogResult RunFileDialog(const TFileDialogSpec& spec, TWinControl* sidePanel, TWinControl* bottomPanel,
                                const TFileDialogEvents& events) {
    TFileDialogResult result;
    TDialog dialog(spec, sidePanel, bottomPanel, events);
    result.Ok = dialog.exec() == QDialog::Accepted;
    for (const QString& f : dialog.selectedFiles())
        result.Files.push_back(f.toStdString());
    // Files, filter and size are filled in after a cancel too, so a caller has to go by Ok.
    result.Ok = result.Ok && !result.Files.empty();
    result.FilterIndex = dialog.FilterIndex();
    const TScreenRect& area = spec.Screen;
    const int aw = area.Right - area.Left, ah = area.Bottom - area.Top;
    if (aw > 0 && ah > 0) {
        // Rounded so that the share survives being stored and used again: 75 percent of 1366 is
        // 1024 pixels, or 74.96 percent, and cutting that to 74 would shrink the dialog at each
        // use.
        result.WidthPercent = static_cast<int>(std::lround(dialog.width() * 100.0 / aw));
        result.HeightPercent = static_cast<int>(std::lround(dialog.height() * 100.0 / ah));
    }
    return result;
}

TFileDialogHandle* BuildFileDialog(const TFileDialogSpec& spec, TWinControl* sidePanel, TWinControl* bottomPanel,
                                   const TFileDialogEvents& events) {
    // Comes first so that the old dialog has handed back its panels before the new one notes their
    // parents.
    CloseBuiltFileDialog();
    g_built = new TDialog(spec, sidePanel, bottomPanel, events);
    g_built->show();
    if (events.Resized)
        events.Resized(*g_built);
    return g_built.data();
}

void CloseBuiltFileDialog() { delete g_built.data(); }

void* BuiltFileDialogWidget() { return g_built.data(); }

} // namespace platform
