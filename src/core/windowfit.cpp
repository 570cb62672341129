/*
 * Pure size and position arithmetic for placing the main window on a screen. The size is derived
 * from the screen, shrunk toward that size, then centred or clamped into an area.
 */
#include "core/windowfit.h"

#include <algorithm>

namespace windowfit {

QSize targetSize(const QRect &available)
{
    // A 1920-wide area gives 1843 (1843.2 truncated); an 800-wide area gives 960, wider than the
    // area itself.
    const int width = std::max(960, static_cast<int>(available.width() * 0.96));
    const int height = std::max(600, static_cast<int>(available.height() * 0.94));
    return {width, height};
}

QSize shrunkSize(const QSize &current, const QSize &target)
{
    if (current.width() <= target.width() && current.height() <= target.height())
        return current;
    // Only the dimension over the target shrinks: 1000×900 against 1200×800 gives 1000×800.
    return {std::min(current.width(), target.width()), std::min(current.height(), target.height())};
}

QPoint centredPosition(const QRect &available, const QSize &size)
{
    // A size larger than the area gives a negative offset, placing the window left of or above the
    // area.
    return {available.x() + (available.width() - size.width()) / 2,
            available.y() + (available.height() - size.height()) / 2};
}

QRect clampedInto(const QRect &geometry, const QRect &area)
{
    const int width = std::min(geometry.width(), area.width());
    const int height = std::min(geometry.height(), area.height());
    // Width is cut first, so the right limit is never below area.x(). For an area at x 0 and 1000
    // wide, a 300-wide window at 900 moves to 700.
    const int x = std::max(area.x(), std::min(geometry.x(), area.x() + area.width() - width));
    const int y = std::max(area.y(), std::min(geometry.y(), area.y() + area.height() - height));
    return {x, y, width, height};
}

} // namespace windowfit
