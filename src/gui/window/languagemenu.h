#pragma once

class QMenuBar;

namespace languagemenu {

// Appends the language menu; choosing an entry switches at once and is
// remembered for the next start.
void addTo(QMenuBar *menuBar);

} // namespace languagemenu
