#pragma once

class QWidget;

// The main window's phone-data commands: "手机号码薄" and the launcher's "下载短信息".
namespace PhoneDataCommands {

// The smartphone phone-book download window; for the generic phone then the memory question,
// the link, the read into S_MobilePB and the phone-book window.
void openPhoneBook(QWidget *mainWindow);
// The smartphone download window; for the generic phone then the delete question, the link,
// the AT download into Receive_sms and its summary.
void downloadSms(QWidget *mainWindow);

} // namespace PhoneDataCommands
