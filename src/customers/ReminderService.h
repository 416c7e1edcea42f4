#pragma once

#include <QObject>

#include <functional>

class AlarmEngine;

// The program's reminders, for as long as it runs: owns the alarm engine, starts it, follows a
// database switch and takes the program-wide pause of pop-ups. Made once by the program; the
// schedule window is only a view over the events, and closing or never opening it stops no
// reminder. What an alert shows is up to whoever listens to the engine's alerted().
class ReminderService : public QObject
{
    Q_OBJECT
public:
    explicit ReminderService(QObject *parent = nullptr);
    ~ReminderService() override;

    // The one the program made; null before that and in tests that make none.
    static ReminderService *instance();
    static void setInstance(ReminderService *service);

    AlarmEngine *engine() const { return m_engine; }

    // Prepares the schedule store on the present connection and starts the minute timer.
    void start();
    void stop();

    // Something on screen that keeps reminders away (the login, the schedule in front).
    void setObstacle(std::function<bool()> obstacle);

private:
    void databaseSwitched();

    AlarmEngine *m_engine;
};
