#pragma once

#include <QWidget>

class QComboBox;
class QPushButton;

// The sale editor's bill style: the style box cbbRPStyle and 打印设置. The style the user picks
// is remembered for the next sale; the price modes may preselect one.
class BillStyleBox : public QWidget
{
    Q_OBJECT
public:
    explicit BillStyleBox(QWidget *parent = nullptr);

    // Reads BillStyle.ini again and keeps the selected position.
    void loadPrintStyles();
    // The report of the selected style.
    QString selectedTemplate() const;
    // A position in the style box; ignored when out of range.
    void selectStyle(int index);
    int selectedIndex() const;

private:
    QComboBox *cbbRPStyle;
    QPushButton *btnReportSetup;
};
