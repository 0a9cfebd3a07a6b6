/*
 * Shows a 64-bit range and position on a QProgressBar, which counts in int. Both setters clamp the
 * stored position and then push the state to the widget through Sync.
 */
#include "platform/ProgressBar.h"

#include <QProgressBar>

#include <algorithm>

namespace platform {

TProgressBar::TProgressBar(TComponent* owner) : TControl(owner, new QProgressBar) {
    static_cast<QProgressBar*>(Widget())->setTextVisible(false);
    Sync();
}

void TProgressBar::SetRange(int64_t min, int64_t max) {
    m_min = min;
    m_max = std::max(min, max);
    m_position = std::clamp(m_position, m_min, m_max);
    Sync();
}

void TProgressBar::SetPosition(int64_t position) {
    m_position = std::clamp(position, m_min, m_max);
    Sync();
}

// The widget counts in int: large ranges are shown in proportion.
void TProgressBar::Sync() {
    constexpr int64_t kSteps = 1'000'000;
    const int64_t span = m_max - m_min;
    auto* bar = static_cast<QProgressBar*>(Widget());
    bar->setRange(0, static_cast<int>(std::min(span, kSteps)));
    const int64_t done = m_position - m_min;
    // With a span of 4,000,000, a done of 1,000,000 gives step 250,000 of 1,000,000. A zero span
    // takes the first branch, so it never becomes a divisor.
    bar->setValue(static_cast<int>(span <= kSteps ? done : done * kSteps / span));
}

} // namespace platform
