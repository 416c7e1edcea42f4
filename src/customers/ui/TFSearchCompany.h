#pragma once

#include <QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;

// Picks an existing company name for the customer editor that owns it, so customers of one
// company carry exactly the same name.
class TFSearchCompany : public QDialog
{
    Q_OBJECT
public:
    explicit TFSearchCompany(QWidget *owner = nullptr);

    // The names like the one typed into the editor, instead of every name.
    void showSimilarTo(const QString &company);
    // The names containing the text, which stays in the search box.
    void search(const QString &company);
    QString chosenCompany() const { return m_chosen; }

signals:
    void companyChosen(const QString &company);

private:
    void btnQueryClick();
    void btnSelectClick();
    void showNames(const QStringList &names);

    QLineEdit *E_company;
    QListWidget *DBGE_list;
    QPushButton *btnQuery, *btnSelect, *btnClose;
    QString m_chosen;
};
