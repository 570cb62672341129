/*
 * Turns the --mqtt options into MqttPublisher settings. mqttSettings() first splits the URL into
 * scheme, authority and topic, then the authority into user, host and port, and then checks the
 * topic, the CA file and the password source in that order, stopping at the first problem with a
 * usage error or, for the topic, a failure. mqttSpoolPath() gives each topic a stable queue file
 * in the per-user data folder, and mqttFailureText() words the publisher's failures for standard
 * error.
 */
#include "cli/mqttoptions.h"

#include "core/diskfile.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace cli {

namespace {

// A password file is a line or two, not a log someone named by mistake.
constexpr qint64 maxPasswordFileBytes = 4096;

// scheme://authority/topic; the topic keeps its slashes and is taken as written.
bool splitUrl(const QString &url, MqttPublisher::Settings *settings, QString *authority, QString *error)
{
    static const QRegularExpression shape(QStringLiteral("^(mqtts?)://([^/]*)/(.*)$"));
    const QRegularExpressionMatch match = shape.match(url);
    if (!match.hasMatch()) {
        *error =
            CliText::tr("--mqtt takes mqtt://[USER@]HOST[:PORT]/TOPIC or mqtts://…, not \"%1\"").arg(url);
        return false;
    }
    // Only the exact scheme "mqtts" turns TLS on; the pattern admits no other spelling.
    settings->tls = match.captured(1) == QLatin1String("mqtts");
    *authority = match.captured(2);
    settings->topic = match.captured(3);
    return true;
}

bool splitAuthority(QString authority, MqttPublisher::Settings *settings, QString *error)
{
    // The last '@' splits user from host, so "a@b@host" gives user "a@b" and host "host".
    const int at = authority.lastIndexOf(QLatin1Char('@'));
    if (at >= 0) {
        settings->user = authority.left(at);
        authority = authority.mid(at + 1);
        // A colon in the user means a USER:PASSWORD form, which is refused so that no password
        // appears in the process's arguments.
        if (settings->user.contains(QLatin1Char(':'))) {
            *error = CliText::tr("the password never goes on the command line: give it in LMV_MQTT_PASSWORD "
                                 "or --mqtt-password-file");
            return false;
        }
        if (settings->user.isEmpty()) {
            *error = CliText::tr("the user before \"@\" in --mqtt is empty");
            return false;
        }
    }
    // HOST, HOST:PORT, [V6], [V6]:PORT
    static const QRegularExpression hostPort(
        QStringLiteral("^(?:\\[([0-9A-Fa-f:.]+)\\]|([A-Za-z0-9._-]+))(?::([0-9]{1,5}))?$"));
    // A bracketed IPv6 address lands in group 1 without its brackets, a name or IPv4 address in
    // group 2, and the optional port in group 3.
    const QRegularExpressionMatch match = hostPort.match(authority);
    if (!match.hasMatch()) {
        *error = CliText::tr("the broker's host in --mqtt is not a name or address: \"%1\"").arg(authority);
        return false;
    }
    settings->host = match.captured(1).isEmpty() ? match.captured(2) : match.captured(1);
    // The defaults are MQTT's usual ports, 8883 over TLS and 1883 without.
    settings->port = settings->tls ? 8883 : 1883;
    // The pattern allows up to five digits, so "0" or "99999" still match and are rejected by the
    // range check below.
    if (match.capturedLength(3) > 0) {
        settings->port = match.captured(3).toInt();
        if (settings->port < 1 || settings->port > 65535) {
            *error = CliText::tr("the broker's port in --mqtt must be from 1 to 65535, not %1")
                         .arg(match.captured(3));
            return false;
        }
    }
    return true;
}

// The first line of the file, without its line end.
bool readPasswordFile(const QString &path, QString *password, QString *error)
{
    QFile file;
    QString reason;
    if (!diskfile::openRegular(&file, path, &reason)) {
        *error = CliText::tr("the password file %1 cannot be read: %2").arg(path, reason);
        return false;
    }
    // The size is checked before reading, so an oversized file is refused outright instead of
    // being cut.
    if (file.size() > maxPasswordFileBytes) {
        *error =
            CliText::tr("the password file %1 is larger than %2 bytes").arg(path).arg(maxPasswordFileBytes);
        return false;
    }
    const QByteArray content = file.read(maxPasswordFileBytes);
    *password = QString::fromUtf8(content.left(content.indexOf('\n'))).remove(QLatin1Char('\r'));
    return true;
}

} // namespace

bool mqttSettings(const CommandLine &line, MqttPublisher::Settings *settings, Outcome *outcome)
{
    const QCommandLineParser &parser = line.parser;
    const QString url = parser.value(QStringLiteral("mqtt"));
    QString authority;
    QString error;
    if (!splitUrl(url, settings, &authority, &error) || !splitAuthority(authority, settings, &error)) {
        *outcome = usageError(error);
        return false;
    }
    // A bad topic counts as a failure (exit status 1), not a usage error (exit status 2).
    if (!MqttPublisher::isValidTopic(settings->topic)) {
        *outcome =
            deviceFailure(CliText::tr("invalid topic \"%1\": a topic to publish on is not empty, does not "
                                      "begin with $ and holds no + or #")
                              .arg(settings->topic));
        return false;
    }
    settings->caFile = parser.value(QStringLiteral("mqtt-ca"));
    if (!settings->caFile.isEmpty() && !settings->tls) {
        *outcome = usageError(CliText::tr("--mqtt-ca needs an mqtts:// broker"));
        return false;
    }
    const QString passwordFile = parser.value(QStringLiteral("mqtt-password-file"));
    // A password without a user could not be used in a login, so the file requires USER@ in the
    // URL.
    if (!passwordFile.isEmpty() && settings->user.isEmpty()) {
        *outcome = usageError(CliText::tr("--mqtt-password-file needs a user: mqtt://USER@HOST/TOPIC"));
        return false;
    }
    if (!passwordFile.isEmpty()) {
        // The password file takes precedence; the environment variable is read only when no file
        // is given.
        if (!readPasswordFile(passwordFile, &settings->password, &error)) {
            *outcome = usageError(error);
            return false;
        }
    } else if (!settings->user.isEmpty()) {
        // With the variable unset the password is empty, and the user logs in without one.
        settings->password = QString::fromUtf8(qgetenv("LMV_MQTT_PASSWORD"));
    }
    return true;
}

QString mqttSpoolPath(const QString &topic)
{
    // A topic may be longer than a file name and hold any character.
    const QByteArray key =
        QCryptographicHash::hash(topic.toUtf8(), QCryptographicHash::Sha1).toHex().left(20);
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/mqtt-queue/") + QString::fromLatin1(key) + QStringLiteral(".jsonl");
}

QString mqttFailureText(MqttPublisher::Failure failure, const MqttPublisher::Settings &settings,
                        const QString &detail)
{
    // Only these kinds get their own wording; any other kind falls through to the bare detail.
    switch (failure) {
    case MqttPublisher::Failure::LoginRefused:
        if (settings.user.isEmpty())
            return CliText::tr("the broker refused the login without a user: %1").arg(detail);
        return CliText::tr("the broker refused the login of \"%1\": %2").arg(settings.user, detail);
    case MqttPublisher::Failure::UnknownHost:
        return CliText::tr("unknown broker host \"%1\": %2").arg(settings.host, detail);
    case MqttPublisher::Failure::Tls:
        return CliText::tr("TLS failure with the broker %1:%2: %3")
            .arg(settings.host)
            .arg(settings.port)
            .arg(detail);
    }
    return detail;
}

} // namespace cli
