#pragma once

#include <QDialog>
#include <QStringList>

class PhoneKindChoice;
class QPushButton;

// A download window of the phone data: the phone-type choice, the start and close buttons and
// the answer to its opener. Each window downloads its data in download(); for the generic
// phone (index 0) it downloads nothing and its opener runs the AT download.
class PhoneDownloadWindow : public QDialog
{
    Q_OBJECT
public:
    // After the window closes, the integer holds -1 (closed), or the index of the phone type
    // whose download ran (0: the opener's AT download).
    void setResultVar(int *result);

    int itemIndex() const;
    void setItemIndex(int index);

protected:
    PhoneDownloadWindow(QWidget *parent, const char *choiceName, const QStringList &items, int wifiIndex,
                        const char *startName);

    virtual void download(int index) = 0;

private:
    void startClick();

    PhoneKindChoice *m_phoneTypes;
    QPushButton *m_download;
    QPushButton *m_close;
    int *m_result = nullptr;
};
