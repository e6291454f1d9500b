#pragma once

class QLineEdit;

namespace wb {

// Lets a one-line field hold a text of any length. QLineEdit keeps at most 32,767 characters and cuts a longer
// text it is given without a word, so a form that writes back what its fields hold would save the cut text over
// the server's whole one. Call it before the field is given its text: a text already cut stays cut.
//
// While such a field holds a very long text and has the focus, its cursor stands still instead of blinking: the
// field lays out its whole text on every paint, so each blink of a megabyte's cursor would cost the interface a
// large part of a second, for as long as the form stays open.
void holdWholeText(QLineEdit* field);

// From how many characters a focused field's cursor stops blinking.
inline constexpr int kSteadyCursorFrom = 10'000;

} // namespace wb
