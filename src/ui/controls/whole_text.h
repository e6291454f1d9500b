#pragma once

class QLineEdit;

namespace wb {

// Lets a one-line field hold a text of any length. QLineEdit keeps at most 32,767 characters and cuts a longer
// text it is given without a word, so a form that writes back what its fields hold would save the cut text over
// the server's whole one. Call it before the field is given its text: a text already cut stays cut.
void holdWholeText(QLineEdit* field);

} // namespace wb
