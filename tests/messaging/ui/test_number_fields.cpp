/*
 * Sends raw key events to each listed number field and compares the text after every step. A data
 * table pairs a window factory with a field name and one character the field must refuse. The test
 * builds the window, finds the field by object name, and runs editing keys, typing and clipboard
 * shortcuts as one chain, so each expected text depends on the steps before it. Helpers hide
 * whether the field is a line edit or a plain text edit.
 */
#include "customers/ui/TFManPerson.h"
#include "customers/ui/TFSearchField.h"
#include "customers/ui/TFSearchPerson.h"
#include "messaging/ui/TFAutoGen.h"
#include "messaging/ui/TFSendOneSms.h"

#include "SchemaFixture.h"
#include "WindowFixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using Opener = std::function<QWidget *()>;

// Each call builds a new window with its default constructor arguments; the caller owns it.
template<typename Window>
Opener opener()
{
    return [] { return static_cast<QWidget *>(new Window); };
}

QString textOf(QWidget *field)
{
    if (auto *line = qobject_cast<QLineEdit *>(field))
        return line->text();
    // The cast is unchecked, so a row may name only a QLineEdit or a QPlainTextEdit.
    return static_cast<QPlainTextEdit *>(field)->toPlainText();
}

void setText(QWidget *field, const QString &text, int cursor)
{
    if (auto *line = qobject_cast<QLineEdit *>(field)) {
        line->setText(text);
        line->setCursorPosition(cursor);
        return;
    }
    auto *memo = static_cast<QPlainTextEdit *>(field);
    memo->setPlainText(text);
    // textCursor() returns a copy, so the moved cursor must be set back to take effect.
    QTextCursor at = memo->textCursor();
    at.setPosition(cursor);
    memo->setTextCursor(at);
}

// A key as the X server delivers it: Delete and Backspace carry their control characters as text.
void press(QWidget *field, int key, const QString &text, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    // sendEvent delivers synchronously, so the text can be compared right after the call.
    QCoreApplication::sendEvent(field, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(field, &up);
}

} // namespace

// The macro specialises a Qt template and so stands outside the unnamed namespace; addColumn and
// QFETCH need it.
Q_DECLARE_METATYPE(Opener)

// Every number field with a key filter: the editing keys and the shortcuts work in each, and
// only the characters it refuses stay out.
class TestNumberFields : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowFixture> m_folder;

private slots:
    void init()
    {
        m_folder = std::make_unique<WindowFixture>();
        QVERIFY(startDataModule(*m_folder));
    }
    void cleanup() { m_folder.reset(); }

    void editingKeysAndShortcutsWork_data()
    {
        QTest::addColumn<Opener>("open");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("refused");
        QTest::newRow("number generator, head") << opener<TFAutoGen>() << QStringLiteral("E_head") << QStringLiteral("x");
        QTest::newRow("number generator, numbers") << opener<TFAutoGen>() << QStringLiteral("M_gen") << QStringLiteral(".");
        QTest::newRow("single SMS, numbers") << opener<TFSendOneSms>() << QStringLiteral("E_num") << QStringLiteral("a");
        QTest::newRow("field search, age from") << opener<TFSearchField>() << QStringLiteral("edtBegin") << QStringLiteral("-");
        QTest::newRow("field search, age to") << opener<TFSearchField>() << QStringLiteral("edtEnd") << QStringLiteral("岁");
        QTest::newRow("customer list, days") << opener<TFManPerson>() << QStringLiteral("cxTE_MaxDays") << QStringLiteral("d");
        QTest::newRow("customer search, days") << opener<TFSearchPerson>() << QStringLiteral("cxTE_MaxDays")
                                               << QStringLiteral(" ");
    }
    void editingKeysAndShortcutsWork()
    {
        QFETCH(Opener, open);
        QFETCH(QString, field);
        QFETCH(QString, refused);
        // Owning the window here deletes it even when a failed check returns early.
        std::unique_ptr<QWidget> window(open());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        auto *box = window->findChild<QWidget *>(field);
        QVERIFY(box);
        box->setFocus();

        // With the cursor after the 1, Delete removes the 2 and leaves 13; Backspace then removes
        // the 1 and leaves 3.
        setText(box, QStringLiteral("123"), 1);
        press(box, Qt::Key_Delete, QStringLiteral("\x7f"));
        QCOMPARE(textOf(box), QStringLiteral("13"));
        press(box, Qt::Key_Backspace, QStringLiteral("\b"));
        QCOMPARE(textOf(box), QStringLiteral("3"));
        // Without End the 4 would land before the 3 and give 43.
        press(box, Qt::Key_End, QString());
        press(box, Qt::Key_4, QStringLiteral("4"));
        // ASCII characters have the key code of their capital, so x is sent as Key_X; 岁 lies above
        // 0x80 and goes as Key_unknown.
        press(box, refused.at(0).unicode() < 0x80 ? int(refused.at(0).toUpper().unicode()) : int(Qt::Key_unknown), refused);
        QCOMPARE(textOf(box), QStringLiteral("34"));

        // Select all, copy, cut, paste and undo, by their keys.
        QGuiApplication::clipboard()->clear();
        press(box, Qt::Key_A, QStringLiteral("\x01"), Qt::ControlModifier);
        press(box, Qt::Key_C, QStringLiteral("\x03"), Qt::ControlModifier);
        // The clipboard was emptied first, so 34 can only come from this copy.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("34"));
        press(box, Qt::Key_X, QStringLiteral("\x18"), Qt::ControlModifier);
        QCOMPARE(textOf(box), QString());
        press(box, Qt::Key_V, QStringLiteral("\x16"), Qt::ControlModifier);
        QCOMPARE(textOf(box), QStringLiteral("34"));
        // Undo takes back the paste alone, which leaves the field as the cut left it: empty.
        press(box, Qt::Key_Z, QStringLiteral("\x1a"), Qt::ControlModifier);
        QCOMPARE(textOf(box), QString());
    }
};

QTEST_MAIN(TestNumberFields)
#include "test_number_fields.moc"
