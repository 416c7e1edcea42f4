// The yardstick for start-up: a bare Qt program that shows one small Chinese dialog, painted
// once, then ends. The program's own start is measured against it by run.sh.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

class CloseAfterFirstPaint : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, static_cast<QDialog *>(watched), &QDialog::reject);
        }
        return false;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("系统登录"));
    auto *form = new QFormLayout(&dialog);
    auto *user = new QComboBox(&dialog);
    user->addItem(QStringLiteral("管理员"));
    form->addRow(QStringLiteral("用户名："), user);
    auto *password = new QLineEdit(&dialog);
    password->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("密码："), password);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(new QPushButton(QStringLiteral("登录"), &dialog));
    buttons->addWidget(new QPushButton(QStringLiteral("退出"), &dialog));
    form->addRow(buttons);
    dialog.installEventFilter(new CloseAfterFirstPaint(&dialog));
    dialog.exec();
    return 0;
}
