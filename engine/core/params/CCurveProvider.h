#pragma once
// Something whose curve an editor display draws (a custom wave, a shaper's transfer curve). Displays poll
// the change counter from their idle handler and fetch the points again only when it moved.
//
// The counter is written by the thread that rebuilds the curve and read by the GUI thread.

#include <atomic>

class CCurveProvider
{
public:
    virtual ~CCurveProvider() = default;

    // n display points of the curve into points.
    virtual void GetCurve(float* points, int n) = 0;

    unsigned GetCurveChangeCount() const { return m_changeCount.load(std::memory_order_acquire); }

protected:
    void CountCurveChange() { m_changeCount.fetch_add(1, std::memory_order_acq_rel); }

private:
    std::atomic<unsigned> m_changeCount{0};
};
