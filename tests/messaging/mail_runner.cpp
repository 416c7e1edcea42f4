// The mail sender without its window: one run over the queue of a database file, the way the
// service starts it, with every log line and the final title on standard output. The journal
// tests kill it mid-run and start it again, and run two of it on one file as two stations.
//
//   mail_runner DATABASE SCALE [wal|rollback]

#include "core/Database.h"
#include "devices/TimingProfile.h"
#include "messaging/MailSender.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        QTextStream(stderr) << "usage: mail_runner DATABASE SCALE [wal|rollback]\n";
        return 2;
    }
    TimingProfile::setScale(args.at(2).toDouble());
    const bool rollback = args.size() > 3 && args.at(3) == QLatin1String("rollback");
    if (!Database::open(args.at(1), rollback ? Database::Journal::Rollback : Database::Journal::Wal)) {
        QTextStream(stderr) << "cannot open " << args.at(1) << "\n";
        return 1;
    }

    QTextStream out(stdout);
    auto print = [&out](const QString &line) {
        out << line << "\n";
        out.flush();
    };
    MailSender sender;
    QString title;
    QObject::connect(&sender, &MailSender::logged, print);
    QObject::connect(&sender, &MailSender::titleChanged, [&title](const QString &text) { title = text; });
    QObject::connect(&sender, &MailSender::runFinished, &app, [&] {
        print(QStringLiteral("#title ") + title);
        print(QStringLiteral("#ended"));
        app.quit();
    }, Qt::QueuedConnection);
    QTimer::singleShot(0, &app, [&] { sender.start(); });
    return app.exec();
}
