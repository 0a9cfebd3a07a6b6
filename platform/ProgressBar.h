#pragma once

#include "platform/Controls.h"

#include <cstdint>

namespace platform {

// A horizontal bar that fills from Min to Max as Position grows.
class TProgressBar : public TControl {
public:
    explicit TProgressBar(TComponent* owner);
    int64_t Min() const { return m_min; }
    int64_t Max() const { return m_max; }
    int64_t Position() const { return m_position; }
    // Keeps Min <= Max and the position inside.
    void SetRange(int64_t min, int64_t max);
    void SetPosition(int64_t position);

private:
    void Sync();
    int64_t m_min = 0, m_max = 100, m_position = 0;
};

} // namespace platform
