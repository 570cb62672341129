#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Arithmetic of fitting the main window to the screen, kept free of widgets.
namespace windowfit {

// The largest size the window may keep at start: 96 % × 94 % of the available
// area (truncated), but never less than 960 × 600.
QSize targetSize(const QRect &available);

// The window is only ever shrunk towards the target, never enlarged.
QSize shrunkSize(const QSize &current, const QSize &target);

// Top-left corner that centres a window of this size in the area.
QPoint centredPosition(const QRect &available, const QSize &size);

// The geometry moved and cut so that it lies inside the area.
QRect clampedInto(const QRect &geometry, const QRect &area);

} // namespace windowfit
