#pragma once

#include <QList>
#include <QString>

#include <optional>

class QWidget;

// Every message box and question of the program. Tests switch on recording: nothing is
// shown, each text is kept, and questions take the answers queued before.
class Prompt
{
public:
    enum Answer { Ok, Cancel, Yes, No };
    enum Kind { Information, Warning, Error, Question };
    enum Buttons { OkOnly, YesNo, YesNoCancel, OkCancel };

    struct Shown {
        Kind kind;
        QString caption;
        QString text;
    };

    static void info(QWidget *parent, const QString &text, const QString &caption = defaultCaption());
    static void warn(QWidget *parent, const QString &text, const QString &caption = defaultCaption());
    static void error(QWidget *parent, const QString &text, const QString &caption = defaultCaption());
    static Answer ask(QWidget *parent, const QString &text, const QString &caption = defaultCaption(),
                      Buttons buttons = YesNo, Answer defaultAnswer = Yes);

    // A line of text, preset with `preset`; nullopt when cancelled.
    static std::optional<QString> askText(QWidget *parent, const QString &prompt, const QString &preset = {},
                                          const QString &caption = defaultCaption());
    // The same with the typed characters shown as "*" and the buttons "确定(&O)" and "取消(&C)";
    // answered from the same queue as askText.
    static std::optional<QString> askPassword(QWidget *parent, const QString &prompt, const QString &caption);

    static QString defaultCaption();

    // Test seam.
    static void setRecording(bool on);
    static bool isRecording();
    static void setNextAnswer(Answer answer);   // queued; each question takes the oldest
    static void setNextText(const QString &text); // queued for askText; none left counts as cancel
    static QString lastText();
    static QList<Shown> history();
    static void clearHistory();                 // also drops unused answers
    static int pendingAnswers();

private:
    static Answer show(QWidget *parent, Kind kind, const QString &text, const QString &caption,
                       Buttons buttons, Answer defaultAnswer);
};
