#pragma once

class MailService;
class TFMainFrm;

// The main window's part in a mail run: its status bar says what the run does, and its mail
// counters are read again when the run has changed them.
namespace MailStatusHook {

void follow(MailService *service, TFMainFrm *main);

} // namespace MailStatusHook
