#pragma once

class QLabel;

// A one-line label whose text may be longer than the room it gets (a file
// path, an explanation): the text is drawn elided in the middle, the label
// asks its layout for no more than its minimum width (none when it has no
// minimum), and the whole text shows as a tooltip while it does not fit.
// text() stays the whole text.
namespace elidedlabel {

void elideWithToolTip(QLabel *label);

} // namespace elidedlabel
