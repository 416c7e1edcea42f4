#include "LoginDialog.h"

#include "TFLogin.h"

#include <QDialog>

namespace {
LoginDialog::Factory &factory()
{
    static LoginDialog::Factory f;
    return f;
}
} // namespace

void LoginDialog::setFactory(Factory f)
{
    factory() = std::move(f);
}

QDialog *LoginDialog::create(QWidget *parent)
{
    if (factory())
        return factory()(parent);
    // No command line: the "/install" switch must never log in by itself behind a lock.
    return new TFLogin(QStringList(), parent);
}
