#pragma once

#include "core/Sql.h"

#include <QDialog>
#include <QList>

class QFormLayout;
class QLineEdit;
class QPushButton;

// The editor of one category of a library: 新增 starts a new one (startNew), the subclass's
// EditState loads a stored one. Enter moves on; leaving the name of a new category warns when
// the name is taken, without blocking the save. The window stays open after saving; the
// modal result is 1 once something was saved, else 2.
class CategoryEditorDialog : public QDialog
{
    Q_OBJECT
public:
    enum Result { Saved = 1, Unchanged = 2 };
    enum class Mode { None, Add, Edit };

    void startNew() { BB_appendClick(); }
    Mode mode() const { return m_mode; }

public slots:
    void done(int result) override;

protected:
    explicit CategoryEditorDialog(QWidget *parent);

    // The fields above the buttons: name must not stay empty; Enter moves on from each of
    // enterMovesOn, name among them.
    void setFields(QFormLayout *form, QLineEdit *name, const QList<QWidget *> &enterMovesOn);
    // A stored category is in the fields: no 新增 in this window.
    void startEditing();

    // Empties the fields for a new category.
    virtual void clearFields() = 0;
    virtual Fetched<bool> nameExists(const QString &name) = 0;
    // Writes the fields; false when the database refused.
    virtual bool saveFields() = 0;

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BB_appendClick();
    void BB_SaveClick();
    void nameExit();

    QLineEdit *m_name = nullptr;
    QPushButton *BB_append;
    QPushButton *BB_Save;
    QPushButton *BB_exit;
    Mode m_mode = Mode::None;
    int m_resultCode = Unchanged;
};
