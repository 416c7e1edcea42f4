#pragma once

#include <functional>

class QDialog;
class QWidget;

// The login dialog that the screen lock and the database switch show. Tests put their own.
namespace LoginDialog {

using Factory = std::function<QDialog *(QWidget *parent)>;

void setFactory(Factory factory);
// A new TFLogin (the caller shows and frees it); a null from a test's factory counts as a
// failed login.
QDialog *create(QWidget *parent = nullptr);

} // namespace LoginDialog
