#pragma once

#include "core/livetext.h"

class QLabel;

// A label whose text follows a change of the interface language: the text
// shown through here is made again from its source at each change, as long
// as nothing else has been put on the label since.
namespace livelabel {

void show(QLabel *label, const LiveText &text);

// What the label shows: the text shown through here while the label still
// shows it, else the label's text as it is.
LiveText current(const QLabel *label);

} // namespace livelabel
