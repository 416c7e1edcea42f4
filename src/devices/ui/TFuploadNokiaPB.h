#pragma once

#include "common/PhoneBookPacket.h"

#include <QDialog>
#include <QList>

class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;

// "将客户资料上传到手机": writes the customers of upnookpbxml.xml into a phone's phone book,
// leaving out those the phone already holds. The transport is the upload mode.
class TFuploadNokiaPB : public QDialog
{
    Q_OBJECT
public:
    explicit TFuploadNokiaPB(QWidget *parent = nullptr);

    // 1 Windows Mobile, 2 Android on USB, 3 Android on Wi-Fi; without a call, the suite bridge.
    void setUploadMode(int mode);
    int uploadMode() const { return m_mode; }

    QTableView *DBGridEh1;
    QLabel *lblCount;
    QLabel *lblLastDay;

private:
    void btnImportClick();
    void showRows(int count);
    int column(PhoneBookPacket::Field field) const;

    QStandardItemModel *m_model;
    QPushButton *m_upload;
    QPushButton *m_close;
    QList<PhoneBookPacket::Row> m_rows;
    int m_mode = 0;
};
