#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QPixmap>
#include <QScreen>

// What a scroll view's viewport shows on the screen, to compare with what it
// paints afresh: a view that scrolls its old pixels or repaints too little
// shows stale rows that a fresh paint does not.
namespace viewportgrab {

inline QImage onScreen(const QAbstractScrollArea &view)
{
    const QPoint at = view.viewport()->mapTo(&view, QPoint(0, 0));
    const QPixmap window = view.screen()->grabWindow(view.winId());
    return window.copy(QRect(at, view.viewport()->size())).toImage().convertToFormat(QImage::Format_RGB32);
}

inline QImage paintedAfresh(const QAbstractScrollArea &view)
{
    return view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace viewportgrab
