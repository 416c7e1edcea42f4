/*
 * Runs the user list window and its editor against a database that is set up afresh for each test,
 * and checks both the screen and what was stored. Tests click buttons by object name, answer
 * questions through Prompt, and read back the messages it recorded. Answers and WindowDriver
 * objects must be in place before the click that needs them, since the question or the editor
 * opens within that click. The rule that runs through the tests is that at least one user able to
 * manage users must remain.
 */
#include "core/Database.h"
#include "core/Sql.h"
#include "core/TDM_ADOConn.h"
#include "core/RecordTableModel.h"
#include "core/UserAccounts.h"
#include "core/ui/GridView.h"
#include "core/ui/Prompt.h"
#include "core/ui/TFEditUserRight.h"
#include "core/ui/TFManUserRight.h"

#include "SchemaFixture.h"
#include "WindowFixture.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

class TestUserRights : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowFixture> m_folder;
    // Key of the first user found after setup, the one user present before a test adds more.
    int m_admin = 0;

    // Stores a user through UserAccounts and returns the id that save put into the record. Index
    // 10 of the flags is the right held in column L11, since the columns count from 1; true means
    // the user may not manage users.
    int addUser(const QString &name, bool barredFromUsers)
    {
        UserAccounts::UserRecord user;
        user.name = name;
        user.flags[10] = barredFromUsers;
        UserAccounts::save(user);
        return user.id;
    }
    static QTableView *grid(TFManUserRight *list) { return list->findChild<QTableView *>(QStringLiteral("DBGrid1")); }
    // Finds the row by the user's key instead of by a fixed row number. A failed QVERIFY leaves
    // only this helper, so the calling test would carry on with the old selection.
    static void selectRowOf(TFManUserRight *list, int userId)
    {
        auto *view = qobject_cast<GridView *>(grid(list));
        const int row = view->recordModel()->rowOfKey(userId);
        QVERIFY(row >= 0);
        view->selectRecordRow(row);
    }

private slots:
    void init()
    {
        m_folder = std::make_unique<WindowFixture>();
        QVERIFY(startDataModule(*m_folder));
        // Relies on startDataModule leaving at least one user in the database.
        m_admin = UserAccounts::list().value().first().id;
        // Comes last, so that history().at(0) and lastText() in a test refer to prompts raised by
        // that test.
        Prompt::clearHistory();
    }
    void cleanup()
    {
        m_folder.reset();
    }

    void theListShowsTheRightsInItsOrder()
    {
        addUser(QStringLiteral("clerk"), true);
        auto *list = new TFManUserRight;
        list->show();
        QAbstractItemModel *model = grid(list)->model();
        // The list has its own column order: the name comes first and L11 follows it directly. The
        // clerk added above is row 1, and the user from setup is row 0.
        QCOMPARE(model->columnCount(), 18);
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("用户名"));
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("禁止管理用户"));
        QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("禁止删除客户资料"));
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("clerk"));
        QCOMPARE(model->index(1, 1).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(model->index(0, 1).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    }

    void everyColumnTitleShowsWhole()
    {
        auto *list = new TFManUserRight;
        list->show();
        // Waits for the window to be exposed, so the widths compared are those of a header that
        // has been laid out.
        QVERIFY(QTest::qWaitForWindowExposed(list));
        QHeaderView *header = grid(list)->horizontalHeader();
        const QFontMetrics metrics(header->font());
        for (int i = 0; i < header->count(); ++i) {
            const QString title = grid(list)->model()->headerData(i, Qt::Horizontal).toString();
            // The title is passed as the message, so a failure names the column that is too
            // narrow.
            QVERIFY2(header->sectionSize(i) >= metrics.horizontalAdvance(title), qPrintable(title));
        }
    }

    // Only the user from setup exists here, so the delete must end in the refusal text with the
    // count still 1. No answer is queued for this click.
    void theLastUserIsNotDeleted()
    {
        auto *list = new TFManUserRight;
        list->show();
        clickButton(list, "BB_del");
        QCOMPARE(Prompt::lastText(), QStringLiteral("请不要删光所有用户！"));
        QCOMPARE(Prompt::pendingAnswers(), 0);
        QCOMPARE(UserAccounts::count().value(), 1);
    }

    void theOnlyManagerIsNotDeleted()
    {
        // The clerk is barred from managing users. That leaves the first user as the only manager,
        // while two users keep the last-user refusal out of play.
        const int clerk = addUser(QStringLiteral("clerk"), true);
        auto *list = new TFManUserRight;
        list->show();
        selectRowOf(list, m_admin);
        Prompt::setNextAnswer(Prompt::Yes);
        clickButton(list, "BB_del");
        // The confirmation comes first and the refusal only after the Yes, hence the check of both
        // the first and the last text.
        QCOMPARE(Prompt::history().at(0).text, QStringLiteral("确定要删除所选记录吗？"));
        QCOMPARE(Prompt::lastText(), QStringLiteral("该用户目前唯一具有管理用户权限，\n\r请不要删出！"));
        QCOMPARE(UserAccounts::count().value(), 2);

        // No leaves it; Yes on the barred user deletes it.
        selectRowOf(list, clerk);
        Prompt::clearHistory();
        Prompt::setNextAnswer(Prompt::No);
        clickButton(list, "BB_del");
        QCOMPARE(UserAccounts::count().value(), 2);
        // The row is not selected again: the selection has to survive the No for this second click
        // to delete the clerk.
        Prompt::setNextAnswer(Prompt::Yes);
        clickButton(list, "BB_del");
        QCOMPARE(UserAccounts::count().value(), 1);
        QCOMPARE(grid(list)->model()->rowCount(), 1);
        QCOMPARE(grid(list)->currentIndex().row(), 0); // the remaining user can be edited at once
        // The spy must be connected before the close button is clicked, or the finished signal
        // would be missed.
        QSignalSpy done(list, &QDialog::finished);
        clickButton(list, "BB_close");
        QCOMPARE(done.first().first().toInt(), int(QDialog::Accepted));
    }

    void closingNeedsSomeoneWhoManagesUsers()
    {
        // Sets the flag for everyone directly in the table, because the windows are there to
        // prevent this very state. It is done before the list is created.
        QVERIFY(Sql::exec(QStringLiteral("UPDATE S_User SET L11 = 1")));
        // A QPointer becomes null if the window is deleted, so a later check cannot read a
        // dangling pointer.
        QPointer<TFManUserRight> list = new TFManUserRight;
        QSignalSpy done(list.data(), &QDialog::finished);
        list->show();
        clickButton(list, "BB_close");
        QCOMPARE(Prompt::lastText(), QStringLiteral("不存在具有管理用户权限的用户，请选定\n\r一用户，取消其“禁止管理用户”！"));
        QVERIFY(list->isVisible());
        list->close(); // the title bar's close is refused as well
        QVERIFY(list->isVisible());
        QCOMPARE(done.size(), 0);

        // Untick the flag through the editor, then the list closes.
        WindowDriver<TFEditUserRight> edit([](TFEditUserRight *editor) {
            auto *flag = editor->findChild<QCheckBox *>(QStringLiteral("L11"));
            QVERIFY(flag->isChecked());
            // isVisibleTo asks whether the button would show along with its editor, so the result
            // does not depend on the editor itself being visible.
            QVERIFY(!editor->findChild<QPushButton *>(QStringLiteral("BB_new"))->isVisibleTo(editor));
            flag->click();
            clickButton(editor, "BB_save");
            clickButton(editor, "BB_close");
        });
        clickButton(list, "BB_edit");
        QCOMPARE(edit.seen(), 1);
        QCOMPARE(Prompt::lastText(), QStringLiteral("保存完成！"));
        clickButton(list, "BB_close");
        // One signal in all: the two refused attempts above must not have emitted finished.
        QCOMPARE(done.size(), 1);
        QCOMPARE(done.first().first().toInt(), int(QDialog::Accepted));
    }

    void anEditShowsInTheListOnTheSameUser()
    {
        const int clerk = addUser(QStringLiteral("clerk"), true);
        auto *list = new TFManUserRight;
        list->show();
        selectRowOf(list, clerk);
        WindowDriver<TFEditUserRight> edit([](TFEditUserRight *editor) {
            editor->findChild<QCheckBox *>(QStringLiteral("L11"))->click();
            clickButton(editor, "BB_save");
            clickButton(editor, "BB_close");
        });
        clickButton(list, "BB_edit");
        QCOMPARE(edit.seen(), 1);
        // The row is read through the current index, not searched for again, so this also proves
        // that the selection stayed on the edited user after the list took over the change.
        const QModelIndex current = grid(list)->currentIndex();
        QCOMPARE(current.siblingAtColumn(0).data().toString(), QStringLiteral("clerk"));
        QCOMPARE(current.siblingAtColumn(1).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    }

    void addingAUserThroughTheEditor()
    {
        auto *list = new TFManUserRight;
        list->show();
        WindowDriver<TFEditUserRight> add([](TFEditUserRight *editor) {
            auto *name = editor->findChild<QLineEdit *>(QStringLiteral("DBEdit1"));
            // Saving while the name is still empty must give the message and leave the editor open
            // for the steps below.
            clickButton(editor, "BB_save");
            QCOMPARE(Prompt::lastText(), QStringLiteral("请填写用户名。"));
            // A taken name is refused when the field is left (names compare without case).
            name->setFocus();
            name->setText(QStringLiteral("ADMIN"));
            // setText does not emit editingFinished, so the signal is raised by hand to stand in
            // for leaving the field.
            emit name->editingFinished();
            QCOMPARE(Prompt::lastText(), QStringLiteral("该用户名已存在。"));
            name->setText(QStringLiteral("clerk"));
            editor->findChild<QLineEdit *>(QStringLiteral("DBEdit2"))->setText(QStringLiteral("Pw"));
            clickButton(editor, "BB_all");
            editor->findChild<QCheckBox *>(QStringLiteral("L19"))->click();
            clickButton(editor, "BB_save");
            QCOMPARE(Prompt::lastText(), QStringLiteral("保存完成！"));
            // Leaving new mode is what turns the next save into an update instead of a second
            // insert.
            QVERIFY(!editor->isNewMode());
            // Saving again updates the same row.
            clickButton(editor, "BB_none");
            clickButton(editor, "BB_save");
            clickButton(editor, "BB_close");
        });
        clickButton(list, "BB_add");
        QCOMPARE(add.seen(), 1);
        const auto users = UserAccounts::records().value();
        // The user from setup plus the clerk: a third record would mean that the second save had
        // inserted again. The flags below must be those of the second save, after BB_none.
        QCOMPARE(users.size(), 2);
        QCOMPARE(users.last().name, QStringLiteral("clerk"));
        QCOMPARE(users.last().password, QStringLiteral("Pw"));
        for (bool flag : users.last().flags)
            QVERIFY(!flag);
        QCOMPARE(grid(list)->model()->rowCount(), 2);
    }

    void usersEnteredBeforeNewAreSavedTogether_data()
    {
        QTest::addColumn<bool>("refuseSecond");
        QTest::newRow("both saved") << false;
        QTest::newRow("neither saved") << true;
    }
    void usersEnteredBeforeNewAreSavedTogether()
    {
        QFETCH(bool, refuseSecond);
        // The trigger refuses only the second name, so the clerk's insert can succeed first and
        // must then be undone. A trigger refusing every insert would not show that.
        if (refuseSecond)
            QVERIFY(Sql::exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON S_User WHEN NEW.user_name = 'cashier' "
                                             "BEGIN SELECT RAISE(ABORT, 'no'); END")));
        QPointer<TFEditUserRight> editor = new TFEditUserRight;
        editor->show();
        auto *name = editor->findChild<QLineEdit *>(QStringLiteral("DBEdit1"));
        name->setText(QStringLiteral("clerk"));
        // BB_new empties the field for the next user while the editor keeps the clerk for the
        // coming save.
        clickButton(editor, "BB_new");
        QVERIFY(name->text().isEmpty());
        name->setText(QStringLiteral("cashier"));
        clickButton(editor, "BB_save");
        const int saved = Sql::scalar(QStringLiteral("SELECT count(*) FROM S_User WHERE user_name IN ('clerk', 'cashier')")).toInt();
        // Both names or neither: a count of 1 would mean that the save was split.
        QCOMPARE(saved, refuseSecond ? 0 : 2);
        QCOMPARE(Prompt::lastText(), refuseSecond ? QStringLiteral("无法保存数据信息。\n\r\n\r保存出错。")
                                                  : QStringLiteral("保存完成！"));
        // After a refused save the editor stays in new mode; after a good one it has left it.
        QCOMPARE(editor->isNewMode(), refuseSecond);
        clickButton(editor, "BB_close");
    }

    void aFailedSaveSaysSoAndGivesCancel()
    {
        QVERIFY(Sql::exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON S_User BEGIN SELECT RAISE(ABORT, 'no'); END")));
        QPointer<TFEditUserRight> editor = new TFEditUserRight;
        QSignalSpy done(editor.data(), &QDialog::finished);
        editor->show();
        editor->findChild<QLineEdit *>(QStringLiteral("DBEdit1"))->setText(QStringLiteral("clerk"));
        clickButton(editor, "BB_save");
        QCOMPARE(Prompt::lastText(), QStringLiteral("无法保存数据信息。\n\r\n\r保存出错。"));
        QCOMPARE(Prompt::history().last().kind, Prompt::Error);
        QVERIFY(editor->isNewMode());
        clickButton(editor, "BB_close");
        // Nothing was saved, so closing reports Rejected.
        QCOMPARE(done.first().first().toInt(), int(QDialog::Rejected));
    }
};

QTEST_MAIN(TestUserRights)
#include "test_user_rights.moc"
