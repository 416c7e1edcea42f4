#pragma once

class QLineEdit;

namespace PasswordEcho {

// Hides the typed text behind "*", whatever mask character the platform's style would draw.
void useStars(QLineEdit *edit);

} // namespace PasswordEcho
