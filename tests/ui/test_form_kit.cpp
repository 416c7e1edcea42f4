#include "core/ui/FormKit.h"

#include "WindowFixture.h"

#include <QDialog>
#include <QFormLayout>
#include <QLineEdit>
#include <QSet>
#include <QtTest>

namespace {

// A window that remembers each box it left, in a member that its destructor frees. slotCalls
// counts every call, lateCalls those made once the destructor had begun (which then touch
// nothing of the window, so the row without the kit shows the late call and nothing worse).
class Remembering : public QDialog
{
public:
    explicit Remembering(bool detach)
        : m_detach(detach)
    {
        box = FormKit::edit(this, "E_name");
        connect(box, &QLineEdit::editingFinished, this, [this] {
            ++slotCalls;
            if (destroying) {
                ++lateCalls;
                return;
            }
            m_left.insert(box->text());
        });
    }
    ~Remembering() override
    {
        destroying = true;
        if (m_detach)
            FormKit::detachChildren(this);
    }

    QLineEdit *box;
    static inline int slotCalls = 0;
    static inline int lateCalls = 0;
    static inline bool destroying = false;

private:
    bool m_detach;
    QSet<QString> m_left;
};

} // namespace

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

    // Deleted while shown with the cursor in a box: the box's editingFinished comes from
    // QWidget's destructor, after the window's own members are gone.
    void aWindowDeletedWhileShownHearsNothingFromItsBoxes_data()
    {
        QTest::addColumn<bool>("detach");
        QTest::addColumn<int>("lateCalls");
        QTest::newRow("as the windows do") << true << 0;
        QTest::newRow("without, the fault it prevents") << false << 1;
    }
    void aWindowDeletedWhileShownHearsNothingFromItsBoxes()
    {
        QFETCH(bool, detach);
        QFETCH(int, lateCalls);
        Remembering::slotCalls = Remembering::lateCalls = 0;
        Remembering::destroying = false;
        auto *window = new Remembering(detach);
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window));
        window->box->setFocus();
        QTest::keyClicks(window->box, QStringLiteral("Zhang"));
        delete window;
        QCOMPARE(Remembering::lateCalls, lateCalls);
        QCOMPARE(Remembering::slotCalls, lateCalls);
    }
};

QTEST_MAIN(TestFormKit)
#include "test_form_kit.moc"
