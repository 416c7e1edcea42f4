#pragma once

// Waits and time-outs of device and network dialogues. The program runs at scale 1; tests
// scale every wait down so a silent peer costs milliseconds, not seconds.
namespace TimingProfile {

// `ms` at the current scale, never below 1 ms for a positive wait.
int scaled(int ms);

double scale();
void setScale(double factor);

// The limit of a wait for a peer's answer, at a scale of its own when one is set, else at the
// scale of the pauses: a test keeps its pauses short and still lets a peer on a busy machine
// answer late, and a test of a silent peer sets it back to wait the silence out quickly.
int scaledLimit(int ms);
void setLimitScale(double factor); // 0: the scale of the pauses

// One AT wait: poll the receive buffer every stepMs until limitMs have passed (unscaled).
struct Wait {
    int stepMs;
    int limitMs;
};

// Phone port.
inline constexpr Wait isOKMobile{20, 6000};
inline constexpr Wait csca{100, 16000};
inline constexpr Wait atCommandStep{20, 0}; // the caller gives the limit
inline constexpr Wait queryCurrentCall{100, 10000};
// Reading the phone's messages and phone book.
inline constexpr Wait smsListing{50, 90000};
inline constexpr Wait pbQuery{20, 6000};
inline constexpr Wait pbWrite{500, 9500}; // three pumps of 500 ms, then 8 s for the answer
inline constexpr int beforeListing = 200;
inline constexpr int lineQuiet = 300;       // a line this long without a byte has said all it had
inline constexpr int listingSettle = 2000;  // after the AT that completes a cut listing
inline constexpr int pbPump = 200;          // four pumps of 50 ms between the set-up queries
inline constexpr int pbEntryGap = 200;      // before each AT+CPBR=n
inline constexpr int smsDownloadStart = 1000;
// Caller-ID modem port.
inline constexpr Wait probeCidModem{80, 5000};
inline constexpr Wait cidCommand{80, 2000};
inline constexpr Wait isOKCallId{20, 0};    // the caller gives the limit

// Card reader: a reply is polled every 15 ms for up to a second.
inline constexpr Wait cardReply{15, 1000};

// SMS submit: the ">" prompt after AT+CMGS and the final answer after the message.
inline constexpr Wait cmgsPrompt{80, 10000};
inline constexpr Wait cmgsAnswer{100, 25000};
// Before the next submit after one that timed out: late answers are waited out this long at most.
inline constexpr int lateAnswerDrain = 30000;
inline constexpr int lateAnswerQuiet = 2000;
// A device answers a message within this many answer times of it, or not at all.
inline constexpr int lateAnswerSpan = 4;
inline constexpr int wakeUpAttempts = 3;

// Pauses between steps of opening and probing, in unscaled milliseconds.
inline constexpr int comInitClose = 2000;   // ten pumps of 200 ms after closing the port
inline constexpr int afterOpen = 500;
inline constexpr int afterCscs = 500;       // ten pumps of 50 ms
inline constexpr int linkSettle = 1000;     // ten pumps of 100 ms
inline constexpr int testPortClose = 1000;  // five pumps of 200 ms
inline constexpr int testPortOpen = 3000;   // ten pumps of 300 ms
inline constexpr int probeStart = 1000;     // fifty steps of 20 ms
inline constexpr int cidSettle = 1000;      // five steps of 200 ms
inline constexpr int restartClose = 10;     // five pumps of 2 ms
inline constexpr int beforeSubmit = 200;     // before each AT+CMGS
inline constexpr int afterPrompt = 100;      // between ">" and the PDU
inline constexpr int afterTextPrompt = 200;  // between ">" and a text-mode body
inline constexpr int partGap = 1000;         // between the parts of a long text
inline constexpr int runSettle = 1000;       // after linking, before the PDU-mode question
inline constexpr int intervalStep = 1000;    // one second of the interval between rows
inline constexpr int beepGap = 200;          // between the four beeps of a failed row
inline constexpr int cardOpenSettle = 90;   // ten pumps of 9 ms after opening the card port
inline constexpr int cardStep = 100;         // after the opening beep, and between error beeps
inline constexpr int idleReopen = 600000;   // the idle port is reopened every ten minutes

// Wi-Fi phones.
inline constexpr int wifiDiscovery = 8000;   // tmr_Hand: a discovery pass while no phone answered
inline constexpr int wifiBeep = 1000;        // TmtBeep: the beep after a phone came or went
inline constexpr int wifiCommandGap = 20;    // between the datagrams of a broadcast or goodbye
inline constexpr int wifiByeSettle = 200;    // after the goodbyes, before the port closes
inline constexpr Wait wifiDial{50, 5000};    // a phone's answer to a dial request
inline constexpr int wifiDiscoveryPump = 1000;  // ten pumps of 100 ms after a discovery
inline constexpr Wait wifiDiscoveryWait{100, 3000}; // then until a phone answered
inline constexpr int phoneConnect = 10000;   // a TCP session to a phone
inline constexpr int phoneReply = 60000;     // a reply line on a phone session

// Fixed wireless terminal: a pause before each submit and after writing it, then its answer.
inline constexpr int fwtSubmitPause = 100;
inline constexpr Wait fwtAnswer{100, 25000};

// Phones on USB and through desktop suites.
inline constexpr int usbSettle = 5000;       // fifty pumps of 100 ms: after setInstallLocation, before connecting
inline constexpr int usbConnect = 10000;     // a hundred steps of 100 ms for the forwarded port
inline constexpr int usbConnected = 1000;    // ten pumps of 100 ms once connected
inline constexpr int usbAfterWrite = 60;     // six pumps of 10 ms before the answer is read
inline constexpr int usbQuitReply = 3000;    // the goodbye's answer, which nothing waits on
inline constexpr int remoteInit = 5000;      // the desktop suite's connection event
inline constexpr int agentStart = 3000;      // before looking for the agent's result
inline constexpr Wait agentResult{1000, 15000}; // fifteen looks a second apart
inline constexpr int agentResultSettle = 1000;
inline constexpr int bridgeStep = 100;       // before each bridge call of a message
inline constexpr int sentIdFirstWait = 6000; // before the first look for a committed message
inline constexpr int sentIdLookGap = 3000;
inline constexpr int sentIdLooks = 6;

// Phone exchanges (downloads from and uploads to phones).
inline constexpr int linkBeforeConnect = 4000;  // forty pumps of 100 ms before connecting to a forwarded port
inline constexpr int linkConnect = 10100;       // 101 steps of 100 ms for the connected event
inline constexpr int linkAfterLine = 60;        // ten pumps of 6 ms before a reply is read
inline constexpr int linkRead = 30000;          // the connection's read time-out
inline constexpr int linkQuitPause = 200;       // before and after the goodbye of a cancelled download
inline constexpr int uninstallPause = 60;       // ten pumps of 6 ms before the app is removed
inline constexpr int wifiLinkPump = 1000;       // ten pumps of 100 ms after the discovery
inline constexpr Wait wifiLinkWait{100, 3000};  // then until a phone answered
inline constexpr Wait wifiUploadLinkWait{100, 5000};
inline constexpr Wait wifiReadyWait{100, 20000}; // the phone's ready or refused answer
inline constexpr int agentPollGap = 6000;       // between the looks for an agent's result file
inline constexpr int uploadAgentStart = 30000;
inline constexpr int uploadAgentPoll = 4000;

} // namespace TimingProfile
