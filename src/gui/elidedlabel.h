#pragma once

class QLabel;
class QString;

// A one-line label whose text may be longer than the room it gets: the text
// is drawn shortened, the label asks its layout for no more than its minimum
// width (none when it has no minimum), and the whole text shows as a tooltip
// while it does not fit. text() stays the whole text.
namespace elidedlabel {

enum class Elide {
    // Both ends stay: a file path, an explanation.
    Middle,
    // The items that fit whole stay, from the start, then "…": a row of
    // figures separated by wide gaps (an ideographic space or two spaces),
    // where a cut number would read as another number.
    AtGaps,
};

void elideWithToolTip(QLabel *label, Elide elide = Elide::Middle);

// The text as the label draws it at its present width.
QString shownText(const QLabel *label);

} // namespace elidedlabel
