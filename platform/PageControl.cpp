// The page control and its tab sheets.
#include "platform/Controls.h"
#include "platform/ControlWidget_p.h"

#include <QTabWidget>

namespace platform {

TPageControl::TPageControl(TComponent* owner) : TWinControl(owner, new QTabWidget) {
    auto* tabs = static_cast<QTabWidget*>(Widget());
    // QTabWidget emits currentChanged while the change is still being made, so the methods below
    // can keep their own changes from reaching OnChange by holding m_settingPage true around the
    // call.
    QObject::connect(tabs, &QTabWidget::currentChanged, tabs, [this] {
        if (!m_settingPage && OnChange)
            OnChange(this);
    });
}

int TPageControl::ActivePageIndex() const {
    if (m_pages.empty())
        return -1;
    return static_cast<QTabWidget*>(Widget())->currentIndex();
}

void TPageControl::SetActivePageIndex(int index) {
    if (index < 0 || index >= PageCount())
        return;
    m_settingPage = true;
    static_cast<QTabWidget*>(Widget())->setCurrentIndex(index);
    m_settingPage = false;
}

// Turns the page into its position in m_pages, which matches the tab index because AddPage appends
// to both lists. A page not in the list, null included, changes nothing.
void TPageControl::SetActivePage(TTabSheet* page) {
    auto it = std::find(m_pages.begin(), m_pages.end(), page);
    if (it != m_pages.end())
        SetActivePageIndex(static_cast<int>(it - m_pages.begin()));
}

void TPageControl::AddPage(TTabSheet* page) {
    m_pages.push_back(page);
    // Adding the first tab makes it current and emits currentChanged, so the flag is needed here
    // too.
    m_settingPage = true;
    static_cast<QTabWidget*>(Widget())->addTab(static_cast<QWidget*>(page->Widget()), QString());
    m_settingPage = false;
}

void TPageControl::RemovePage(TTabSheet* page) {
    // The list gives up the page first, so PageCount no longer includes it when the tab goes.
    // removeTab does not delete the page's widget.
    m_pages.erase(std::remove(m_pages.begin(), m_pages.end(), page), m_pages.end());
    auto* tabs = static_cast<QTabWidget*>(Widget());
    int index = tabs->indexOf(static_cast<QWidget*>(page->Widget()));
    if (index >= 0) {
        m_settingPage = true;
        tabs->removeTab(index);
        m_settingPage = false;
    }
}

TTabSheet::TTabSheet(TComponent* owner, TPageControl* pageControl, const std::string& caption)
    : TWinControl(owner, new QWidget), m_pageControl(pageControl) {
    if (!m_pageControl)
        return;
    m_pageControl->AddPage(this);
    SetParent(m_pageControl);
    SetText(caption);
}

// Runs before the base class is destroyed, while RemovePage can still ask for Widget() to find the
// tab.
TTabSheet::~TTabSheet() {
    if (m_pageControl)
        m_pageControl->RemovePage(this);
}

int TTabSheet::PageIndex() const {
    if (!m_pageControl)
        return -1;
    for (int i = 0; i < m_pageControl->PageCount(); ++i)
        if (m_pageControl->Page(i) == this)
            return i;
    return -1;
}

} // namespace platform
