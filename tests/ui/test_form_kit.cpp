#include "core/ui/FormKit.h"

#include "WindowFixture.h"

#include <QDialog>
#include <QFormLayout>
#include <QLineEdit>
#include <QtTest>

class TestFormKit : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowFixture> m_fixture;

private slots:
    void init()
    {
        m_fixture = std::make_unique<WindowFixture>();
    }
    void cleanup()
    {
        m_fixture.reset();
    }

    void problemIsShownAndTheCursorGoesToItsField()
    {
        QDialog window;
        auto *form = new QFormLayout(&window);
        QLineEdit *name = FormKit::row(form, QStringLiteral("用户名："), FormKit::edit(&window, "E_name"));
        QLineEdit *password = FormKit::row(form, QStringLiteral("密码："), FormKit::edit(&window, "E_password"));
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        name->setFocus();

        FormKit::showProblem(&window, {QStringLiteral("E_password"), QStringLiteral("请填写新口令！")});
        QCOMPARE(Prompt::history().size(), 1);
        QCOMPARE(Prompt::history().first().kind, Prompt::Warning);
        QCOMPARE(Prompt::lastText(), QStringLiteral("请填写新口令！"));
        QVERIFY(password->hasFocus());
    }
};

QTEST_MAIN(TestFormKit)
#include "test_form_kit.moc"
