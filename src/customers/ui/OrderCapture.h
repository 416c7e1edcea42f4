#pragma once

class QWidget;

// Ctrl+F2: the order page the user copied in the browser (Ctrl+A, Ctrl+C) becomes a prefilled
// new customer, or opens the customer it names. Another program's window can be neither
// clicked into nor copied from here, so the copying is the user's.
namespace OrderCapture {

void capturePageText(QWidget *main);

} // namespace OrderCapture
