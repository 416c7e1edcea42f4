#pragma once

// The Wi-Fi phones for the customer windows: the phones online, a discovery, the calendar
// upload, a dial request and its call log entry, through the running device service.
namespace WifiPhoneOpeners {
// Sets the customer windows' phone entries; calling it again sets them again.
void registerOpeners();
}
