#include "LoginDialog.h"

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
    return nullptr;
}
